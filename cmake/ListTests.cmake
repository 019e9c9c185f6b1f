# Run after a test program is linked (cmake -P): asks the program for its
# tests and writes the CTest file that registers them.
#
# Each test suite runs in one process (the suite's entry, named "<Suite>.*"),
# which saves the Qt start-up of every test after the first; every test of the
# suite still has an entry of its own, named "<Suite>.<Test>", that reports the
# test's own outcome and output from that run (and runs the test alone when the
# suite's run did not get to its end, e.g. after a crash).
#
# Expects PROGRAM, OUT (the CTest file), RUN_SUITE and REPORT_TEST (the two
# shell scripts), RESULTS (where the suites' logs go) and ENVIRONMENT (a list).

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()

function(quoted out text)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

quoted(program_q "${PROGRAM}")
quoted(run_q "${RUN_SUITE}")
quoted(report_q "${REPORT_TEST}")
quoted(results_q "${RESULTS}")
# The environment goes in as one quoted list (its paths hold no quotes).
string(REPLACE "|" ";" env_q "${ENVIRONMENT}")

set(script "")
set(suite "")
set(suite_tests "")

# Writes the entries of the suite read so far.
macro(flush_suite)
  if(suite AND suite_tests)
    list(LENGTH suite_tests count)
    quoted(suite_q "${suite}")
    quoted(runner_q "${suite}.*")
    # The suite's process has each test's old time limit; its cost lets CTest
    # start the long suites first.
    math(EXPR timeout "300 * ${count}")
    string(APPEND script
      "add_test(${runner_q} /bin/sh ${run_q} ${results_q} ${program_q} ${suite_q})\n"
      "set_tests_properties(${runner_q} PROPERTIES FIXTURES_SETUP ${runner_q} COST ${count} "
      "TIMEOUT ${timeout} ENVIRONMENT \"${env_q}\")\n")
    foreach(test IN LISTS suite_tests)
      quoted(test_q "${suite}.${test}")
      string(APPEND script
        "add_test(${test_q} /bin/sh ${report_q} ${results_q} ${program_q} ${suite_q} ${test_q})\n"
        "set_tests_properties(${test_q} PROPERTIES FIXTURES_REQUIRED ${runner_q} "
        "SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\" TIMEOUT 300 ENVIRONMENT \"${env_q}\")\n")
    endforeach()
  endif()
  set(suite_tests "")
endmacro()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Comments name a parameter or type: "  Test/0  # GetParam() = 3".
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" name)
  if(name STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^ ")
    list(APPEND suite_tests "${name}")
  elseif(name MATCHES "\\.$")
    flush_suite()
    string(REGEX REPLACE "\\.$" "" suite "${name}")
  endif()
endforeach()
flush_suite()

file(WRITE "${OUT}" "${script}")
