# The LV2 C header the plug-in's LV2 face includes. It is the same on every
# architecture, so a cross build may take it from the build machine; only that
# header is copied into the build tree, which keeps the build machine's
# /usr/include off a cross compiler's search path.
find_path(ZANDREL_LV2_INCLUDE_ROOT NAMES lv2/core/lv2.h CMAKE_FIND_ROOT_PATH_BOTH
          DOC "Folder holding lv2/core/lv2.h (Debian: lv2-dev)")
if(NOT ZANDREL_LV2_INCLUDE_ROOT)
  message(FATAL_ERROR "lv2/core/lv2.h not found: install lv2-dev, or configure with -DZANDREL_BUILD_LV2=OFF")
endif()

set(lv2_headers ${CMAKE_BINARY_DIR}/lv2-headers)
configure_file(${ZANDREL_LV2_INCLUDE_ROOT}/lv2/core/lv2.h ${lv2_headers}/lv2/core/lv2.h COPYONLY)
add_library(zandrel_lv2_headers INTERFACE)
add_library(zandrel::lv2_headers ALIAS zandrel_lv2_headers)
target_include_directories(zandrel_lv2_headers SYSTEM INTERFACE ${lv2_headers})
