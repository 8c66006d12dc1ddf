cmake_minimum_required(VERSION 3.25)
# The walls between the rooms: what each folder's sources may include of the
# project, named from the source root. The core knows no plug-in interface and
# no face; the faces know the core and their own interface; the host knows the
# interface record and nothing of the plug-in.
# -DROOT=<source root>
set(walls
  "core: core"
  "framework: framework core/numeric"
  "effect: effect framework core"
  "lv2: lv2 core"
  "web: web core"
  "host: host framework/interface")

foreach(wall IN LISTS walls)
  string(REGEX MATCH "^([a-z0-9]+): (.*)$" _ "${wall}")
  set(folder "${CMAKE_MATCH_1}")
  set(allowed_text "${CMAKE_MATCH_2}")
  string(REPLACE " " ";" allowed "${allowed_text}")
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.c")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
      set(header "${CMAKE_MATCH_1}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        if(header MATCHES "^${prefix}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH where "${ROOT}" "${source}")
        message(FATAL_ERROR "${where} includes ${header}: ${folder}/ may include only ${allowed_text}")
      endif()
    endforeach()
  endforeach()
endforeach()
