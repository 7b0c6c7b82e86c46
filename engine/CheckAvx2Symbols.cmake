# Lists the code symbols (text, weak, indirect) the AVX2 object defines with
# external linkage and fails unless the only one is Cqt::simd::forwardAvx2.
# Data symbols (such as the exception personality reference) run nothing.
execute_process(COMMAND ${NM} --defined-only --extern-only -C ${OBJECTS}
                RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed: ${errors}")
endif()
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]* [TWi] ")
    continue()
  endif()
  if(NOT line MATCHES " T Cqt::simd::forwardAvx2\\(")
    message(FATAL_ERROR "unexpected external symbol in the AVX2 object: ${line}")
  endif()
endforeach()
if(NOT symbols MATCHES "Cqt::simd::forwardAvx2")
  message(FATAL_ERROR "the AVX2 entry point is missing:\n${symbols}")
endif()
