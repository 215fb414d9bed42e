# What the suites' discovery adds for a program's listing: cmake -P this
# file (add_test and set_tests_properties are recorded, not run).
set(root ${CMAKE_CURRENT_LIST_DIR}/../..)
set(work ${CMAKE_CURRENT_BINARY_DIR}/test-suites-discovery)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# A program's listing with what GoogleTest prints: parameters and types
# with comments (one holding a list separator), disabled suites and cases.
file(WRITE ${work}/listing.txt
"Plain.
  First
  Second
Params/Table.
  Row/0  # GetParam() = 1; two
  Row/1  # GetParam() = \"x\"
Typed/0.  # TypeParam = int
  Works
DISABLED_Off.
  Never
Mixed.
  DISABLED_Child
  Runs
OnlyDisabled.
  DISABLED_A
")
file(WRITE ${work}/program "#!/bin/sh\necho \"$@\" > '${work}/arguments.txt'\ncat '${work}/listing.txt'\n")
file(CHMOD ${work}/program PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(failures 0)
function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}: '${actual}', expected '${expected}'")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

function(add_test name)
  set_property(GLOBAL APPEND PROPERTY added "${name}")
  set_property(GLOBAL PROPERTY command_${name} "${ARGN}")
endfunction()
function(set_tests_properties name)
  cmake_parse_arguments(P "" "WORKING_DIRECTORY;TIMEOUT;LABELS;PROCESSORS;FAIL_REGULAR_EXPRESSION" "ENVIRONMENT"
                        ${ARGN})
  set_property(GLOBAL PROPERTY fails_${name} "${P_FAIL_REGULAR_EXPRESSION}")
  set_property(GLOBAL PROPERTY timeout_${name} "${P_TIMEOUT}")
  set_property(GLOBAL PROPERTY environment_${name} "${P_ENVIRONMENT}")
  set_property(GLOBAL PROPERTY labels_${name} "${P_LABELS}")
endfunction()

function(discover filter timeout)
  set_property(GLOBAL PROPERTY added "")
  set(velm_suites_target prog)
  set(velm_suites_executable ${work}/program)
  set(velm_suites_launcher "")
  set(velm_suites_filter "${filter}")
  set(velm_suites_timeout ${timeout})
  set(velm_suites_properties " LABELS [=[unit]=] PROCESSORS [=[2]=]")
  set(velm_suites_environment "QT_QPA_PLATFORM=offscreen;A=1")
  set(velm_suites_directory ${work})
  set(velm_suites_tests_file ${work}/tests-${timeout}.cmake)
  set(velm_suites_include_file ${work}/listing.txt)
  file(REMOVE ${velm_suites_tests_file})
  include(${root}/cmake/VelmTestSuitesAtTestTime.cmake)
endfunction()

# No filter: a test per suite with cases that run, each running its suite.
discover("" 120)
get_property(added GLOBAL PROPERTY added)
expect_equal("suites added" "${added}" "prog:Plain;prog:Params/Table;prog:Typed/0;prog:Mixed")
get_property(command GLOBAL PROPERTY command_prog:Params/Table)
expect_equal("the table's command" "${command}" "${work}/program;--gtest_filter=Params/Table.*")
get_property(timeout GLOBAL PROPERTY timeout_prog:Plain)
expect_equal("two cases of 120 s" "${timeout}" "240")
get_property(environment GLOBAL PROPERTY environment_prog:Mixed)
expect_equal("the environment" "${environment}" "QT_QPA_PLATFORM=offscreen;A=1;VELM_TEST_NAME=prog:Mixed")
get_property(fails GLOBAL PROPERTY fails_prog:Mixed)
expect_equal("an empty run fails" "${fails}" "Running 0 tests from")
get_property(labels GLOBAL PROPERTY labels_prog:Mixed)
expect_equal("the labels" "${labels}" "unit")
file(READ ${work}/arguments.txt arguments)
expect_equal("listed with" "${arguments}" "--gtest_list_tests\n")

# A filter: the exact cases listed (the program lists what the filter keeps;
# this one lists everything), and a long suite's time capped.
discover("-X11*" 500)
get_property(command GLOBAL PROPERTY command_prog:Mixed)
expect_equal("the exact case" "${command}" "${work}/program;--gtest_filter=Mixed.Runs")
get_property(command GLOBAL PROPERTY command_prog:Params/Table)
expect_equal("the exact cases" "${command}" "${work}/program;--gtest_filter=Params/Table.Row/0:Params/Table.Row/1")
get_property(timeout GLOBAL PROPERTY timeout_prog:Plain)
expect_equal("two cases of 500 s capped" "${timeout}" "900")
file(READ ${work}/arguments.txt arguments)
expect_equal("listed with" "${arguments}" "--gtest_list_tests --gtest_filter=-X11*\n")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failed")
endif()
