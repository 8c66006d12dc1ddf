# Where `cmake --install` puts the LV2 bundle, beside the VST 2 library (see
# Install.cmake): LV2 hosts look in ~/.lv2 and in a prefix's lib/lv2. Left at
# CMake's default prefix, the bundle goes to ~/.lv2/Zandrel.lv2; a chosen
# prefix P, at configure or at install time, gives P/lib/lv2/Zandrel.lv2.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(default_lv2_dir "$ENV{HOME}/.lv2")
else()
  set(default_lv2_dir "lib/lv2")
endif()
set(ZANDREL_LV2_INSTALL_DIR "${default_lv2_dir}" CACHE STRING
    "Folder for the LV2 bundle; relative to the install prefix unless absolute")

zandrel_shipped_file(shipped_lv2 zandrel_lv2)
zandrel_install_folder_code(resolve_lv2_dir lv2_dir "${ZANDREL_LV2_INSTALL_DIR}" lib/lv2)
install(CODE "${resolve_lv2_dir}
  file(INSTALL DESTINATION \"\${lv2_dir}/Zandrel.lv2\" TYPE MODULE FILES \"${shipped_lv2}\")
  file(INSTALL DESTINATION \"\${lv2_dir}/Zandrel.lv2\" TYPE FILE FILES
       [[${ZANDREL_LV2_BUNDLE}/manifest.ttl]] [[${ZANDREL_LV2_BUNDLE}/zandrel.ttl]] [[${ZANDREL_LV2_BUNDLE}/presets.ttl]])
")
