# What we ship is the optimised build, stripped. zandrel_ship(target) makes,
# after every link of target, a stripped copy in ship/ under the build folder
# for the install rules and the release archive, and keeps the debug
# information as <built file>.debug beside the built file. The copy names that
# file in its .gnu_debuglink, so a debugger given both finds it. The built file
# itself stays whole: tests, sanitizers and profilers run it.
#
# DIRECTORY puts the copy elsewhere, in a bundle's folder for instance.
# zandrel_shipped_file(var target) gives the copy's path as a generator
# expression, for install rules and tests, before or after target is defined.
set(ZANDREL_SHIP_DIR ${PROJECT_BINARY_DIR}/ship)

function(zandrel_ship target)
  cmake_parse_arguments(PARSE_ARGV 1 ship "" "DIRECTORY" "")
  if(NOT ship_DIRECTORY)
    set(ship_DIRECTORY ${ZANDREL_SHIP_DIR})
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "zandrel_ship(${target}): no objcopy found for this toolchain")
  endif()
  set(built $<TARGET_FILE:${target}>)
  set(shipped ${ship_DIRECTORY}/$<TARGET_FILE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ship_DIRECTORY}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${built} ${built}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${built}.debug ${built} ${shipped}
    COMMENT "Stripped copy of ${target} to ship"
    VERBATIM)
  set_property(TARGET ${target} PROPERTY ZANDREL_SHIP_DIRECTORY ${ship_DIRECTORY})
endfunction()

function(zandrel_shipped_file var target)
  set(${var} "$<TARGET_PROPERTY:${target},ZANDREL_SHIP_DIRECTORY>/$<TARGET_FILE_NAME:${target}>" PARENT_SCOPE)
endfunction()
