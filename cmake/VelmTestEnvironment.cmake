# The environment CTest gives every test: a pinned locale and a fontconfig
# file of the tests' own (tests/support/environment). CTest reads the
# script before it runs any test, so the tests of every folder, and the
# programs they start, get it without a property of their own.
include_guard(GLOBAL)

set(velm_test_environment_dir ${PROJECT_BINARY_DIR}/tests/environment)
set(VELM_TEST_FONT_CACHE ${velm_test_environment_dir}/fontconfig-cache)
set(VELM_TEST_FONTCONFIG_FILE ${velm_test_environment_dir}/fonts.conf)
configure_file(${PROJECT_SOURCE_DIR}/tests/support/environment/fonts.conf.in ${VELM_TEST_FONTCONFIG_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/tests/support/environment/TestEnvironment.cmake.in
               ${velm_test_environment_dir}/TestEnvironment.cmake @ONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${velm_test_environment_dir}/TestEnvironment.cmake)

# Tests that need an X server run under this: a server of their own on the
# display it claims (xvfb-run -a lets two tests started together race for one).
find_program(VELM_XVFB Xvfb)
if(VELM_XVFB)
  set(VELM_XVFB_RUN ${PROJECT_SOURCE_DIR}/tests/support/environment/run-on-xvfb)
endif()

# Real-time tests that use more than half a core: each takes a core
# (velm_add_test gives the others of a desktop or sound slot half a core).
# The list is read by CTest, after each program's tests are listed.
set(VELM_REAL_TIME_HEAVY_TESTS ${PROJECT_SOURCE_DIR}/tests/support/environment/real-time-heavy.txt)

# Real-time tests with a desktop or a sound server of their own (display,
# buses, sound server, home and runtime folders all private) ask for one slot
# of that kind: two run at once, so that their waiting overlaps, not more, so
# that they keep the CPU they wait on. Every ctest call in this build reads it.
set(CTEST_RESOURCE_SPEC_FILE ${PROJECT_SOURCE_DIR}/tests/support/environment/resources.json)
