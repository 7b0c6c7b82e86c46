# cmake -DCXX=<compiler> -DDIR=<case folder> -DFORBIDDEN=<header> -P ExpectIncludeFails.cmake
# Passes when DIR/allowed.cpp compiles with DIR/includes.rsp and
# DIR/forbidden.cpp fails because FORBIDDEN is not found.
set(flags -std=c++20 -fsyntax-only @${DIR}/includes.rsp)

execute_process(COMMAND ${CXX} ${flags} ${DIR}/allowed.cpp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the layer's own header does not compile with its include paths:\n${out}")
endif()

execute_process(COMMAND ${CXX} ${flags} ${DIR}/forbidden.cpp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "${FORBIDDEN} compiled: the layer reaches a folder it must not depend on")
endif()
string(FIND "${out}" "${FORBIDDEN}: No such file or directory" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FORBIDDEN} failed for another reason than a missing file:\n${out}")
endif()
message(STATUS "${FORBIDDEN} is out of reach, as it should be:\n${out}")
