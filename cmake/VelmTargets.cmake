include(VelmBuildSpeed)
include(VelmTestSuites)
# The same for test executables that call gtest_discover_tests themselves.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Warnings and sanitizers for our own code come from one INTERFACE target.
add_library(velm_warnings INTERFACE)
target_compile_options(velm_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(VELM_SANITIZE)
  target_compile_options(velm_warnings INTERFACE -fsanitize=${VELM_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(velm_warnings INTERFACE -fsanitize=${VELM_SANITIZE})
endif()

# velm_add_library(<folder> DEPS <targets...>)
# One static library per source folder, named velm_<folder>, built from every
# .cpp/.h in the folder (subfolders listed in SUBDIRS are included too).
function(velm_add_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS;PCH;EXCLUDE" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  # EXCLUDE: regular expressions of files that another target of the folder builds.
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(NOT cpp_sources)
    # Headers only, for now: an interface target keeps the name stable.
    add_library(velm_${folder} INTERFACE ${sources})
    target_include_directories(velm_${folder} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velm_${folder} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(velm_${folder} STATIC ${sources})
  target_include_directories(velm_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velm_${folder} PUBLIC ${ARG_DEPS} PRIVATE velm_warnings)
  velm_unity_target(velm_${folder})
  if(ARG_PCH)
    target_precompile_headers(velm_${folder} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# velm_add_test(<name> SOURCES... LIBS... LABELS... [ENV...] [FILTER <gtest filter>] [RESOURCE <kind>]
#               [PROCESSORS <n>])
# One test executable per library target, run off screen: each GoogleTest
# suite of a unit test program becomes a CTest test, each case of the
# others. RESOURCE takes one slot of a kind of the resource file
# (tests/support/environment/resources.json: desktop, sound), so that only
# as many real-time tests of one kind (a sound server of their own, a whole
# desktop) run at once as it has slots; they still share the machine with
# other tests, as with a build, and wait for what they check rather than for
# time. FILTER leaves out cases that another CTest entry runs elsewhere
# (under Xvfb, say).
# PROCESSORS counts half cores, as `make test` runs `ctest -j` with twice the
# cores: a test that computes takes 2 (a core), a real-time test (RESOURCE)
# mostly waits on its desktop or sound server and takes 1, so that two of
# them share a core beside the computing ones. A real-time test that
# measured more CPU than half a core is listed in
# tests/support/environment/real-time-heavy.txt and takes 2.
function(velm_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;FILTER;RESOURCE;PROCESSORS" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock velm_warnings)
  velm_test_target(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(resource)
  if(ARG_RESOURCE)
    set(resource RESOURCE_GROUPS ${ARG_RESOURCE}:1)
  endif()
  if(NOT ARG_PROCESSORS)
    if(ARG_RESOURCE)
      set(ARG_PROCESSORS 1)
    else()
      set(ARG_PROCESSORS 2)
    endif()
  endif()
  # Tests are listed when CTest runs, not after every link: a rebuilt test
  # executable is not started at build time.
  set(filter)
  if(ARG_FILTER)
    set(filter TEST_FILTER "${ARG_FILTER}")
  endif()
  # Unit tests run a process per suite (VelmTestSuites.cmake); the others a
  # process per case, each weighed on its own below.
  if(ARG_LABELS STREQUAL "unit" AND NOT ARG_RESOURCE)
    velm_discover_test_suites(${name}
      ${filter}
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} PROCESSORS ${ARG_PROCESSORS}
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
    return()
  endif()
  gtest_discover_tests(${name}
    ${filter}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} PROCESSORS ${ARG_PROCESSORS} ${resource}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
  if(ARG_RESOURCE)
    # After the listing above: the program's heavy tests take a core. The
    # list names a test by its filter (a parameter's bytes vary by build).
    set(weights ${CMAKE_CURRENT_BINARY_DIR}/${name}_weights.cmake)
    file(WRITE ${weights}
      "file(STRINGS \"${VELM_REAL_TIME_HEAVY_TESTS}\" velm_heavy_tests REGEX \"^[^#]\")\n"
      "foreach(velm_test IN LISTS ${name}_TESTS)\n"
      "  string(REGEX REPLACE \"  # .*\" \"\" velm_filter \"\${velm_test}\")\n"
      "  list(FIND velm_heavy_tests \"\${velm_filter}\" velm_at)\n"
      "  if(NOT velm_at EQUAL -1)\n"
      "    set_tests_properties(\"\${velm_test}\" PROPERTIES PROCESSORS 2)\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${weights})
  endif()
endfunction()

# velm_required_library(<source> <definition> <library file>): compiles
# <source> with <definition> naming <library file>'s versioned name
# (libfoo.so.N, the development link's target cut to its major version), for
# a library loaded at its first use (util/RequiredLibrary.h). Call it in the
# folder that builds <source>.
function(velm_required_library source definition library)
  get_filename_component(real ${library} REALPATH)
  get_filename_component(real ${real} NAME)
  get_filename_component(folder ${library} DIRECTORY)
  string(REGEX MATCH "^lib[^/]*\\.so\\.[0-9]+" versioned "${real}")
  if(NOT versioned)
    message(FATAL_ERROR "No versioned name for ${library} (${real})")
  endif()
  # A library versioned by its whole release (libcmark-gfm.so.0.29.0.gfm.6)
  # has no link of the major version: its file's own name is the one.
  if(NOT EXISTS ${folder}/${versioned})
    set(versioned ${real})
  endif()
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS ${definition}="${versioned}")
endfunction()

# velm_add_resources(<target> <name> ...): qt_add_resources, with each
# resource file's tree, names and data in sections of their own. A lookup of
# any resource reads the trees and names of them all, and the link places
# what the idle program reads first in the data (StartupOrder.txt): the
# data of the resources it does not open stays apart, unread.
function(velm_add_resources target name)
  qt_add_resources(${target} ${name} ${ARGN} OUTPUT_TARGETS objects)
  foreach(object IN LISTS objects)
    target_compile_options(${object} PRIVATE -fdata-sections)
  endforeach()
endfunction()
