# Where `cmake --install` puts things, which are the stripped copies that
# zandrel_ship makes. Linux hosts look for VST 2 plug-ins in ~/.vst and in a
# prefix's lib/vst. Left at CMake's default, the prefix becomes the user's
# ~/.local (plughost in ~/.local/bin) and the plug-in goes to ~/.vst, so a
# plain install needs no root; a chosen prefix P gives P/bin and P/lib/vst.
include(GNUInstallDirs)

# Install-time code that sets `out_var` to the absolute folder for `folder`:
# relative to the prefix unless absolute, and at install time, `--prefix P`
# other than the configured prefix also moves an absolute folder to
# P/`fallback`, so that what is installed stays together.
function(zandrel_install_folder_code code_var out_var folder fallback)
  set(${code_var} "
    set(${out_var} [[${folder}]])
    if(IS_ABSOLUTE \"\${${out_var}}\" AND NOT CMAKE_INSTALL_PREFIX STREQUAL [[${CMAKE_INSTALL_PREFIX}]])
      set(${out_var} ${fallback})
    endif()
    if(NOT IS_ABSOLUTE \"\${${out_var}}\")
      set(${out_var} \"\${CMAKE_INSTALL_PREFIX}/\${${out_var}}\")
    endif()" PARENT_SCOPE)
endfunction()

if(NOT WIN32)
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
    set(default_vst_dir "$ENV{HOME}/.vst")
  else()
    set(default_vst_dir "lib/vst")
  endif()
  set(ZANDREL_VST_INSTALL_DIR "${default_vst_dir}" CACHE STRING
      "Folder for the plug-in; relative to the install prefix unless absolute")

  zandrel_shipped_file(shipped_plugin Zandrel)
  zandrel_install_folder_code(resolve_vst_dir vst_dir "${ZANDREL_VST_INSTALL_DIR}" lib/vst)
  install(CODE "${resolve_vst_dir}
    file(INSTALL DESTINATION \"\${vst_dir}\" TYPE MODULE FILES \"${shipped_plugin}\")
  ")
endif()
