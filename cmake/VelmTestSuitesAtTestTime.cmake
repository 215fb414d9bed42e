# Read by CTest through the include file velm_discover_test_suites writes:
# lists the program's suites (again only when the program is newer than the
# last list) and adds one test per suite. The include file sets
# velm_suites_target, _executable, _launcher, _filter, _timeout,
# _properties, _environment, _directory, _include_file and _tests_file.
if(NOT EXISTS "${velm_suites_executable}")
  # As a program that failed to build shows: a test that cannot run.
  add_test("${velm_suites_target}_NOT_BUILT" "${velm_suites_target}_NOT_BUILT")
  return()
endif()

# Listed again when the program, its properties (the include file) or this
# script changed since.
if(NOT EXISTS "${velm_suites_tests_file}" OR "${velm_suites_executable}" IS_NEWER_THAN "${velm_suites_tests_file}"
   OR "${velm_suites_include_file}" IS_NEWER_THAN "${velm_suites_tests_file}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${velm_suites_tests_file}")
  set(velm_list_arguments --gtest_list_tests)
  if(velm_suites_filter)
    list(APPEND velm_list_arguments "--gtest_filter=${velm_suites_filter}")
  endif()
  execute_process(COMMAND ${velm_suites_launcher} "${velm_suites_executable}" ${velm_list_arguments}
                  WORKING_DIRECTORY "${velm_suites_directory}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE velm_listing
                  ERROR_VARIABLE velm_listing_errors
                  RESULT_VARIABLE velm_listing_result)
  if(NOT velm_listing_result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${velm_suites_executable} failed (${velm_listing_result}):\n"
                        "${velm_listing}\n${velm_listing_errors}")
  endif()
  # A parameter's or type's comment can hold anything, list separators
  # included: only names are kept.
  string(REGEX REPLACE "  #[^\n]*" "" velm_listing "${velm_listing}")
  string(REPLACE ";" "" velm_listing "${velm_listing}")
  string(REPLACE "\n" ";" velm_lines "${velm_listing}")
  set(velm_suites "")
  set(velm_suite "")
  foreach(velm_line IN LISTS velm_lines)
    if(velm_line MATCHES "^([^ ].*)\\.$")
      set(velm_suite "${CMAKE_MATCH_1}")
      set(velm_cases_${velm_suite} 0)
    elseif(velm_line MATCHES "^  ([^ ]+)" AND velm_suite)
      set(velm_case "${CMAKE_MATCH_1}")
      # Disabled cases run only when another test starts them.
      if(NOT velm_suite MATCHES "(^|/)DISABLED_" AND NOT velm_case MATCHES "^DISABLED_")
        if(velm_cases_${velm_suite} EQUAL 0)
          list(APPEND velm_suites "${velm_suite}")
        endif()
        math(EXPR velm_cases_${velm_suite} "${velm_cases_${velm_suite}} + 1")
        list(APPEND velm_names_${velm_suite} "${velm_suite}.${velm_case}")
      endif()
    endif()
  endforeach()

  set(velm_script "")
  foreach(velm_suite IN LISTS velm_suites)
    # A program with a filter runs exactly the cases it listed; otherwise the
    # suite's pattern (the same cases, and a short command).
    if(velm_suites_filter)
      list(JOIN velm_names_${velm_suite} ":" velm_run)
    else()
      set(velm_run "${velm_suite}.*")
    endif()
    math(EXPR velm_timeout "${velm_suites_timeout} * ${velm_cases_${velm_suite}}")
    set(velm_cap 900)
    if(velm_suites_timeout GREATER velm_cap)
      set(velm_cap ${velm_suites_timeout})
    endif()
    if(velm_timeout GREATER velm_cap)
      set(velm_timeout ${velm_cap})
    endif()
    set(velm_test "${velm_suites_target}:${velm_suite}")
    set(velm_command "")
    foreach(velm_word IN LISTS velm_suites_launcher)
      string(APPEND velm_command " [==[${velm_word}]==]")
    endforeach()
    string(APPEND velm_script
      "add_test([==[${velm_test}]==]${velm_command} [==[${velm_suites_executable}]==]"
      " [==[--gtest_filter=${velm_run}]==])\n"
      "set_tests_properties([==[${velm_test}]==] PROPERTIES WORKING_DIRECTORY [==[${velm_suites_directory}]==]"
      " TIMEOUT ${velm_timeout}${velm_suites_properties}"
      # A filter that selects nothing passes in GoogleTest: here it fails.
      " FAIL_REGULAR_EXPRESSION [==[Running 0 tests from]==]"
      " ENVIRONMENT [==[${velm_suites_environment};VELM_TEST_NAME=${velm_test}]==])\n")
  endforeach()
  file(WRITE "${velm_suites_tests_file}" "${velm_script}")
endif()
include("${velm_suites_tests_file}")
