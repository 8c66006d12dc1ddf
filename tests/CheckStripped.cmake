# Fails unless FILE, a binary we ship, carries no debug information: no debug
# section, no symbol table beyond its exports, and a link to its debug file.
function(fail message)
  message(FATAL_ERROR "${FILE}: ${message}")
endfunction()

execute_process(COMMAND ${OBJDUMP} -h ${FILE} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[ \t]\\.z?debug[^ \t\n]*" debug_sections "${sections}")
if(debug_sections)
  string(STRIP "${debug_sections}" debug_sections)
  fail("carries debug sections: ${debug_sections}")
endif()
if(NOT sections MATCHES "[ \t]\\.gnu_debuglink[ \t]")
  fail("does not name its debug file")
endif()

execute_process(COMMAND ${NM} ${FILE} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols STREQUAL "" OR NOT errors MATCHES "no symbols")
  fail("keeps its symbol table")
endif()
