# CTest entries with a time limit: a test that never returns (a unit test
# whose memo is lost loops) fails as a timeout instead of stalling CI.
#
#   tolvern_add_test(NAME <name> TIMEOUT <seconds> COMMAND <command> [arg...])
#
# adds the test with the limit TIMEOUT times VELKIR_TEST_TIMEOUT_SCALE (4 in
# the sanitizer build, whose code runs several times slower). The limit is
# for the whole entry: the lit suite also ends each of its tests on its own
# limit (test/Inputs/lit_timeout.py). test/lit/ctest-timeouts.py checks
# that every entry has a limit.
if(NOT DEFINED VELKIR_TEST_TIMEOUT_SCALE)
  if(VELKIR_SANITIZE)
    set(VELKIR_TEST_TIMEOUT_SCALE 4)
  else()
    set(VELKIR_TEST_TIMEOUT_SCALE 1)
  endif()
endif()

function(tolvern_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_COMMAND OR NOT ARG_TIMEOUT MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "tolvern_add_test(${ARGN}): NAME, COMMAND and a "
      "TIMEOUT in whole seconds are required")
  endif()
  math(EXPR seconds "${ARG_TIMEOUT} * ${VELKIR_TEST_TIMEOUT_SCALE}")
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND})
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${seconds})
endfunction()
