# cmake -P check_exports.cmake with NM, READELF, LIBRARY, UNDEFINED (the
# platform symbols, comma separated) and SANITIZED (ON for instrumented
# builds). Fails unless LIBRARY exports only createCryptoFactory and members
# of android::PRCryptoPlugin, leaves every platform symbol undefined and
# needs none of the host stand-ins.
cmake_minimum_required(VERSION 3.25)

function(run_tool out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Symbol names (last column, version suffix dropped) of nm output lines.
function(symbol_names out text)
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "([^ \t@]+)(@[^ \t]*)?[ \t]*$")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(problems "")

run_tool(defined ${NM} -D --defined-only ${LIBRARY})
symbol_names(defined_names "${defined}")
set(entry_found FALSE)
foreach(name IN LISTS defined_names)
  if(name STREQUAL "createCryptoFactory")
    set(entry_found TRUE)
  # Members, vtable, typeinfo and its name: _ZN / _ZNK / _ZTV / _ZTI / _ZTS.
  elseif(name MATCHES "^_Z(NK?|TVN|TIN|TSN)7android14PRCryptoPlugin")
  # What sanitizer instrumentation adds: its own globals, and the type
  # info of function types that the undefined-behaviour checks compare.
  elseif(SANITIZED AND name MATCHES "^(__asan|__odr_asan|__ubsan|__tsan|__sanitizer|_ZT[IS]F)")
  else()
    list(APPEND problems "unexpected export: ${name}")
  endif()
endforeach()
if(NOT entry_found)
  list(APPEND problems "createCryptoFactory is not exported with C linkage")
endif()

run_tool(undefined ${NM} -D --undefined-only ${LIBRARY})
symbol_names(undefined_names "${undefined}")
string(REPLACE "," ";" platform_symbols "${UNDEFINED}")
foreach(name IN LISTS platform_symbols)
  if(NOT name IN_LIST undefined_names)
    list(APPEND problems "platform symbol not undefined: ${name}")
  endif()
endforeach()

run_tool(dynamic ${READELF} -d ${LIBRARY})
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "prhost")
    list(APPEND problems "needs a host stand-in: ${entry}")
  endif()
endforeach()

if(problems)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "${LIBRARY}:\n  ${text}")
endif()
list(LENGTH defined_names count)
message(STATUS "${LIBRARY}: ${count} exports, platform symbols undefined, no host stand-in needed")
