cmake_minimum_required(VERSION 3.25)
# Fails if a face's library holds any symbol of the VST 2 framework or face:
# every function and object those archives define themselves (strong symbols;
# weak ones are copies of inline code from headers, the core's among them) must
# be absent from the unstripped library.
# -DNM=... -DLIBRARY=... -DFORBIDDEN=a.a|b.a -DSHARED=c.a|d.a -DPRESENT=<a symbol the library must hold>
function(defined_names archives types out)
  set(names "")
  string(REPLACE "|" ";" archives "${archives}")
  foreach(archive IN LISTS archives)
    execute_process(COMMAND ${NM} -C --defined-only ${archive} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[0-9a-f]+ [${types}] [^\n]+" lines "${symbols}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[0-9a-f]+ . " "" name "${line}")
      # Our own names only: the standard library's instantiations may be anyone's.
      if(name MATCHES "^zandrel::" OR name MATCHES "^[A-Za-z]+Thunk$" OR name STREQUAL "VSTPluginMain")
        list(APPEND names "${name}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

defined_names("${FORBIDDEN}" "TtDdRrBb" forbidden)
defined_names("${SHARED}" "TtWwDdRrBbVv" shared)
list(REMOVE_ITEM forbidden ${shared})
list(LENGTH forbidden count)
if(count LESS 10)
  message(FATAL_ERROR "found only ${count} framework symbols to look for: the archives are not the framework's")
endif()

execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(FIND "${symbols}" "${PRESENT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${LIBRARY} does not list ${PRESENT}: is it stripped?")
endif()
string(REGEX MATCHALL "[0-9a-f]* *[A-Za-z] [^\n]+" lines "${symbols}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" name "${line}")
  if(name IN_LIST forbidden)
    message(FATAL_ERROR "${LIBRARY} holds ${name}, a symbol of the VST 2 framework")
  endif()
endforeach()
