cmake_minimum_required(VERSION 3.25)
# No Windows image of ours waits through libstdc++'s pool of mutexes and
# condition variables, the path std::atomic::wait, std::latch, std::barrier
# and the std semaphores take where there is no futex (MinGW-w64's GCC 12).
# That pool reads the value before it locks and is notified without the
# lock, so a waiter can sleep through its wake-up for ever: it hung the
# Windows host tests in std::latch. The pool is a function-local static;
# its symbol shows whether anything in the image was built on it.
#   cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DIMAGES=<dll;exe...> -P CheckNoPooledAtomicWait.cmake
foreach(image IN LISTS IMAGES)
  execute_process(COMMAND ${OBJDUMP} -t ${image} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump -t ${image} failed")
  endif()
  # A stripped image would pass for the wrong reason.
  if(NOT symbols MATCHES "\\(sec +[0-9]+\\)")
    message(FATAL_ERROR "${image} has no symbol table to check")
  endif()
  if(symbols MATCHES "_ZZNSt8__detail18__waiter_pool_base6_S_forEPKvE3__w")
    message(FATAL_ERROR "${image} waits through libstdc++'s mutex pool (std::atomic::wait, std::latch, "
      "std::barrier or a std semaphore), which can miss a wake-up on Windows: use a mutex and "
      "condition variable with a predicate, or iplug::WaitWhileEqual (platform/framework/AddressWake.h)")
  endif()
  message(STATUS "${image}: no pooled atomic wait")
endforeach()
