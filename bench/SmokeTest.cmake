# Runs spectrine-bench with a tiny minimum time and checks that it exits 0
# and prints every ratio line with a number.
# EXTRA_RATIOS: further expected lines, separated by "|". The instance_cpu
# benchmarks run for a fifth of a second instead of ten, render_frames on one
# second of audio instead of sixty.
string(REPLACE "|" ";" EXTRA_RATIOS "${EXTRA_RATIOS}")
execute_process(COMMAND ${BENCH} --benchmark_min_time=0.001 --instance_seconds=0.2 --render_seconds=1
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "spectrine-bench exited with ${status}\n${output}\n${errors}")
endif()
foreach(line
    "ratio fft_real_512 spectrine/fftw "
    "ratio fft_real_512 spectrine/kissfft "
    "ratio fft_complex_512 spectrine/fftw "
    "ratio fft_complex_512 spectrine/kissfft "
    "ratio decimate_cascade spectrine/plain "
    "ratio decimate_cascade silence_after_tone/spectrine "
    ${EXTRA_RATIOS})
  string(STRIP "${line}" line)
  string(FIND "${output}" "${line} " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing '${line}' in the output:\n${output}")
  endif()
  string(REGEX MATCH "${line} [0-9]+\\.[0-9]+" value "${output}")
  if(value STREQUAL "")
    message(FATAL_ERROR "'${line}' has no value:\n${output}")
  endif()
endforeach()
