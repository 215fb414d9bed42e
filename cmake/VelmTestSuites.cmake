# velm_discover_test_suites(<target> [TEST_FILTER <gtest filter>] [PROPERTIES <name> <value>...])
# Registers each GoogleTest suite of <target> as one CTest test named
# "<target>:<suite>" that runs the suite's cases in one process. Listed
# when CTest runs, as gtest_discover_tests(DISCOVERY_MODE PRE_TEST) does.
#
# Starting a test program costs 35-50 ms of CPU (the dynamic loader's
# symbol lookups into Qt, the page faults of mapping it, QApplication), and
# CTest adds some 25 ms per test: with a process per case that was about a
# third of the unit tests' CPU. Real-time tests, whose cases each start
# their own desktop or sound server and are weighed one by one, keep a test
# per case (gtest_discover_tests).
#
# A suite's TIMEOUT is the per-case TIMEOUT given times its cases, at most
# max(TIMEOUT, 900 s); its other properties are the ones given, and its
# ENVIRONMENT names the test (VELM_TEST_NAME) for scripts/test-cpu-launcher.
include_guard(GLOBAL)

set(VELM_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VelmTestSuitesAtTestTime.cmake)

function(velm_discover_test_suites target)
  cmake_parse_arguments(ARG "" "TEST_FILTER" "PROPERTIES" ${ARGN})
  set(timeout 120)
  set(properties "")
  set(environment "")
  set(pairs ${ARG_PROPERTIES})
  # ENVIRONMENT's value is itself a list: its items are rejoined below.
  while(pairs)
    list(POP_FRONT pairs key value)
    if(key STREQUAL "TIMEOUT")
      set(timeout ${value})
    elseif(key STREQUAL "ENVIRONMENT")
      set(environment ${value})
      while(pairs)
        list(GET pairs 0 next)
        if(next MATCHES "^[A-Z_]+$" AND NOT next MATCHES "=")
          break()
        endif()
        list(POP_FRONT pairs next)
        if(NOT next STREQUAL "")
          list(APPEND environment ${next})
        endif()
      endwhile()
    else()
      string(APPEND properties " ${key} [=[${value}]=]")
    endif()
  endwhile()
  set(name ${target})
  if(ARG_TEST_FILTER)
    # Two registrations of one program (its X11 suites apart) need two names
    # for their files; the tests' names stay apart by their suites.
    string(MAKE_C_IDENTIFIER "${ARG_TEST_FILTER}" filter_id)
    string(APPEND name "_${filter_id}")
  endif()
  # A launcher (scripts/test-cpu-launcher) goes before each command, as
  # gtest_discover_tests puts it.
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(velm_suites_target [==[${target}]==])
set(velm_suites_executable [==[$<TARGET_FILE:${target}>]==])
set(velm_suites_launcher [==[${emulator}]==])
set(velm_suites_filter [==[${ARG_TEST_FILTER}]==])
set(velm_suites_timeout ${timeout})
set(velm_suites_properties [==[${properties}]==])
set(velm_suites_environment [==[${environment}]==])
set(velm_suites_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(velm_suites_tests_file [==[${tests_file}]==])
set(velm_suites_include_file [==[${include_file}]==])
include([==[${VELM_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
