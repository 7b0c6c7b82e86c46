# Windows tests run under Wine, in one private session per test run: a Wine
# prefix and an Xvfb of their own (tests/windows/wine-session.sh).
#
# The session is a CTest fixture, "spectrine_wine": windows.wine_session_start
# (FIXTURES_SETUP) makes it before the first test that requires it, and
# windows.wine_session_stop (FIXTURES_CLEANUP) removes it after the last,
# also when tests fail.
#
#   spectrine_add_wine_test(<target> [NAME <test name>] [SHARDS <n>] [ARGS <args>...]
#                           [IMAGES <dll>...])
#
# registers a test that runs the target's .exe in the session (with DISPLAY
# set to the session's Xvfb, for window tests). A GoogleTest program may be
# split into SHARDS tests (GoogleTest's own sharding), which then run in
# parallel. A run that outlasts its time prints its threads' stacks
# (wine-session.sh); IMAGES names the DLLs it loads whose frames should be
# named there too. Any other test can join the session with
#   COMMAND bash ${SPECTRINE_WINE_SESSION} run ${SPECTRINE_WINE_SESSION_DIR} <exe> ...
#   FIXTURES_REQUIRED spectrine_wine
set(SPECTRINE_WINE_SESSION ${CMAKE_CURRENT_LIST_DIR}/wine-session.sh CACHE INTERNAL "")
set(SPECTRINE_WINE_SESSION_DIR ${PROJECT_BINARY_DIR}/wine-session CACHE INTERNAL "")

add_test(NAME windows.wine_session_start
  COMMAND bash ${SPECTRINE_WINE_SESSION} start ${SPECTRINE_WINE_SESSION_DIR})
add_test(NAME windows.wine_session_stop
  COMMAND bash ${SPECTRINE_WINE_SESSION} stop ${SPECTRINE_WINE_SESSION_DIR})
set_tests_properties(windows.wine_session_start PROPERTIES FIXTURES_SETUP spectrine_wine TIMEOUT 300)
set_tests_properties(windows.wine_session_stop PROPERTIES FIXTURES_CLEANUP spectrine_wine TIMEOUT 120)

# A path as the Windows program sees it (Wine maps / to drive Z:).
function(spectrine_wine_path out path)
  string(REPLACE "/" "\\" windows "${path}")
  set(${out} "Z:${windows}" PARENT_SCOPE)
endfunction()

function(spectrine_add_wine_test target)
  cmake_parse_arguments(PARSE_ARGV 1 wine "" "NAME;SHARDS" "ARGS;IMAGES")
  if(NOT wine_NAME)
    set(wine_NAME "windows.${target}")
  endif()
  if(NOT wine_SHARDS)
    set(wine_SHARDS 1)
  endif()
  math(EXPR last "${wine_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name ${wine_NAME})
    if(wine_SHARDS GREATER 1)
      set(name "${wine_NAME}.${shard}")
    endif()
    add_test(NAME ${name}
      COMMAND bash ${SPECTRINE_WINE_SESSION} run ${SPECTRINE_WINE_SESSION_DIR} $<TARGET_FILE:${target}> ${wine_ARGS})
    # CTest's time-out is the backstop; wine-session.sh stops a hung
    # program first (600 s), with its stacks.
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED spectrine_wine TIMEOUT 900)
    set(environment "")
    if(wine_IMAGES)
      string(REPLACE ";" ":" images "${wine_IMAGES}")
      list(APPEND environment "SPECTRINE_WINE_SYMBOL_IMAGES=${images}")
    endif()
    if(wine_SHARDS GREATER 1)
      # Wine passes the environment on to the Windows program.
      list(APPEND environment "GTEST_TOTAL_SHARDS=${wine_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
    endif()
    if(environment)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endforeach()
endfunction()
