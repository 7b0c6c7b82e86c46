# Sanitizer and fuzzer instrumentation for the whole build, pulled in through
# CMAKE_PROJECT_INCLUDE (see CMakePresets.json) so that every area's targets
# are compiled the same way without each area knowing about it.
#
#   SPECTRINE_SANITIZE  list of sanitizers: address, undefined, thread
#   SPECTRINE_FUZZ      ON: clang's libFuzzer instrumentation on all code
#                       (fuzzer-no-link); only the targets in tests/fuzz link
#                       the fuzzer's main.
#
# Sanitizer builds define SPECTRINE_SANITIZED so tests that replace the
# allocation or lock functions can skip cleanly (the compilers' own
# __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__ cover gcc only).

set(SPECTRINE_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address;undefined or thread")
option(SPECTRINE_FUZZ "Instrument all code for libFuzzer and build the fuzz targets (clang only)" OFF)

set(_spectrine_sanitizers ${SPECTRINE_SANITIZE})
if(SPECTRINE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SPECTRINE_FUZZ needs clang (libFuzzer); configure with the 'fuzz' preset")
  endif()
  list(APPEND _spectrine_sanitizers address undefined)
endif()
list(REMOVE_DUPLICATES _spectrine_sanitizers)

if("thread" IN_LIST _spectrine_sanitizers AND "address" IN_LIST _spectrine_sanitizers)
  message(FATAL_ERROR "The thread and address sanitizers cannot be combined")
endif()

if(_spectrine_sanitizers)
  list(JOIN _spectrine_sanitizers "," _spectrine_sanitize_list)
  set(_spectrine_flags -fsanitize=${_spectrine_sanitize_list} -fno-omit-frame-pointer -g)
  if("undefined" IN_LIST _spectrine_sanitizers)
    # A report is a failure, not a line in a log nobody reads.
    list(APPEND _spectrine_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_spectrine_flags})
  add_link_options(-fsanitize=${_spectrine_sanitize_list})
  add_compile_definitions(SPECTRINE_SANITIZED=1)
  if("address" IN_LIST _spectrine_sanitizers)
    # The leak checker cannot see pointers held by a library that has been
    # unloaded: when a test host closes the module, Cairo and pixman (which
    # keep one-time tables in their globals) go with it and their tables
    # read as leaks from an unknown module. Every executable keeps Cairo and
    # its dependencies loaded for the life of the process instead.
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(_spectrine_keep_cairo QUIET cairo)
    endif()
    if(_spectrine_keep_cairo_FOUND)
      string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--push-state,--no-as-needed -lcairo -Wl,--pop-state")
    endif()
  endif()
  message(STATUS "Spectrine: sanitizers ${_spectrine_sanitize_list}")
endif()

if(SPECTRINE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(SPECTRINE_FUZZING=1)
  message(STATUS "Spectrine: libFuzzer instrumentation")
endif()
