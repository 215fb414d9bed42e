# Build cost: precompiled headers, linker and debug information for every
# target of the tree, set here once so that a new folder gets them without
# touching its own CMakeLists.txt. scripts/build-cost measures the effect.
include_guard(GLOBAL)
include(CheckLinkerFlag)

# Linker: mold, else lld, else the system default. Linking the test
# executables is the longest step of an incremental build.
set(VELM_LINKER "" CACHE STRING "Linker for -fuse-ld= (mold, lld, gold, bfd); empty picks mold or lld when found")
if(NOT VELM_LINKER)
  find_program(VELM_MOLD mold)
  find_program(VELM_LLD ld.lld)
  if(VELM_MOLD)
    set(velm_linker_found mold)
  elseif(VELM_LLD)
    set(velm_linker_found lld)
  endif()
else()
  set(velm_linker_found ${VELM_LINKER})
endif()
if(velm_linker_found)
  check_linker_flag(CXX -fuse-ld=${velm_linker_found} VELM_HAVE_LINKER_${velm_linker_found})
  if(VELM_HAVE_LINKER_${velm_linker_found})
    add_link_options(-fuse-ld=${velm_linker_found})
    message(STATUS "Linker: ${velm_linker_found}")
  endif()
endif()

# Debug information: line tables only in the default RelWithDebInfo build,
# enough for backtraces, sanitizer reports and profilers at a fraction of the
# cost of full -g. Debug keeps full information; -DVELM_DEBUG_INFO=-g restores
# it for RelWithDebInfo.
set(VELM_DEBUG_INFO "-g1" CACHE STRING "Debug information flags added to RelWithDebInfo builds")
if(VELM_DEBUG_INFO)
  add_compile_options("$<$<CONFIG:RelWithDebInfo>:${VELM_DEBUG_INFO}>")
endif()

# GCC collects garbage from a heap size that depends on the machine's memory;
# our translation units stay well under 1 GB, and collecting below that costs
# about a tenth of their compile time for no gain.
add_compile_options("$<$<COMPILE_LANG_AND_ID:CXX,GNU>:--param=ggc-min-heapsize=1048576>")

# Test executables: their own sources (test bodies, fixtures, GoogleTest's
# templates) are compiled with light optimisation; the libraries they test keep
# the build type's. Most of a test file's compile time is spent optimising
# code that runs once. -DVELM_TEST_OPTIMIZATION= keeps the build type's level.
set(VELM_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation of test sources in RelWithDebInfo builds")
set(velm_test_options "$<$<CONFIG:RelWithDebInfo>:${VELM_TEST_OPTIMIZATION}>")

# Unity batches: each library compiles its .cpp files a few at a time in one
# translation unit, which spares parsing the same headers and instantiating
# the same templates once per file (the libraries compile in about half the
# CPU time). A batch of four keeps an incremental build after touching one
# file under 15 s even in the heaviest folder (history: 14 s on a busy
# machine, 19 s with six). The files of a library therefore share one
# namespace scope: private helpers (anonymous namespaces, statics) need names
# of their own per library, and a file that cannot share (GLib headers,
# Q_OBJECT in a .cpp) gets SKIP_UNITY_BUILD_INCLUSION in its folder's
# CMakeLists.txt. -DVELM_UNITY_BATCH_SIZE=0 puts each library into a single
# batch: the check that no two files of a library clash, whatever the batches.
# -DVELM_UNITY_BUILD=OFF compiles file by file, which also checks that every
# file includes what it uses.
option(VELM_UNITY_BUILD "Compile the files of each library in unity batches" ON)
set(VELM_UNITY_BATCH_SIZE 4 CACHE STRING "Source files per unity batch")
# The test programs are batched as well: their files parse the same Qt,
# GoogleTest and QCoro headers and instantiate the same GoogleTest templates,
# which took over a third of a clean build file by file. A test file costs
# more than a library file, hence smaller batches, so that touching one test
# file still rebuilds its program in under 15 s. Their private helpers and
# fixtures follow the same rule as the libraries': names of their own per
# test program.
# -DVELM_UNITY_BATCH_SIZE=0 leaves them in these batches: the single-batch
# check is the libraries' (their batches change with the optional files
# found), and a test program's files are the same on every machine.
option(VELM_UNITY_TESTS "Compile the test programs in unity batches" ON)
set(VELM_UNITY_TEST_BATCH_SIZE 3 CACHE STRING "Source files per unity batch of a test program")
# Test programs (a regular expression of target names) that still compile
# file by file; empty when every program shares its batches cleanly.
set(VELM_UNITY_TESTS_UNBATCHED "" CACHE STRING "Test programs compiled file by file (regular expression)")
# Light targets take larger batches, sized from their measured cost.
option(VELM_UNITY_MEASURED_BATCHES "Give light targets the batch sizes of cmake/VelmUnityBatches.cmake" ON)
include(${CMAKE_CURRENT_LIST_DIR}/VelmUnityBatches.cmake)
if(VELM_UNITY_MEASURED_BATCHES)
  while(velm_unity_measured_batches)
    list(POP_FRONT velm_unity_measured_batches velm_name velm_size)
    set(VELM_UNITY_BATCH_OF_${velm_name} ${velm_size})
  endwhile()
endif()

# velm_unity_target(<target> [<batch size>]): compiles the target in unity
# batches when VELM_UNITY_BUILD is on (velm_add_library does it for src/*,
# velm_test_target for test programs).
function(velm_unity_target target)
  set(batch ${VELM_UNITY_BATCH_SIZE})
  if(ARGC GREATER 1)
    set(batch ${ARGV1})
  endif()
  # A light target's measured size, except in the one-batch check of the
  # libraries.
  if(VELM_UNITY_BATCH_OF_${target} AND NOT (ARGC EQUAL 1 AND VELM_UNITY_BATCH_SIZE EQUAL 0))
    set(batch ${VELM_UNITY_BATCH_OF_${target}})
  endif()
  if(VELM_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC takes a .cpp included by the batch file for a header and warns that a
    # coroutine frame holds a type of the file's anonymous namespace; that
    # warning is about headers shared between files, which these are not.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # CMake 4 puts AUTOMOC's mocs_compilation.cpp at the head of the first
    # batch, where older CMake compiles it alone; that shifts every batch by
    # one file. Alone on every CMake, the batches are the same everywhere.
    get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
      get_target_property(binary_dir ${target} BINARY_DIR)
      set(autogen_dir ${binary_dir}/${target}_autogen)
    endif()
    set_source_files_properties(${autogen_dir}/mocs_compilation.cpp TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    set_property(GLOBAL APPEND PROPERTY VELM_UNITY_TARGETS ${target})
  endif()
endfunction()

# velm_unity_test_target(<target>): compiles a test program, or a library
# only tests use (the gallery, the end-to-end harness, the test support), in
# the test programs' batches when VELM_UNITY_TESTS is on. Files that cannot
# share a batch stay out of it, found by what they include: a Q_OBJECT class
# of their own (the .moc AUTOMOC writes for that file alone), GLib's headers
# (members named `signals`, which Qt defines as a macro) and Xlib's (macros
# such as None, Bool and Status that break the Qt headers of later files).
function(velm_unity_test_target target)
  if(NOT VELM_UNITY_TESTS)
    return()
  endif()
  velm_unity_target(${target} ${VELM_UNITY_TEST_BATCH_SIZE})
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      if(NOT IS_ABSOLUTE "${source}")
        set(source ${dir}/${source})
      endif()
      file(STRINGS "${source}" unfit REGEX "^#include (\"[^\"]*\\.moc\"|<(gio|glib|libecal|libsecret|X11)[/.-])")
      if(unfit)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# velm_optional_sources(<target> <sources...>): sources only some machines
# compile (the whisper.cpp shim or its stand-in, one of two webrtc series, the
# llama.cpp backend). They stay out of the batches, so the batches of the
# other files are the same whichever libraries a machine has: two files that
# happen to share a batch on one machine share it on every machine.
function(velm_optional_sources target)
  target_sources(${target} PRIVATE ${ARGN})
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# velm_unity_libraries: builds every library (and test program) compiled
# in batches and nothing else; with -DVELM_UNITY_BATCH_SIZE=0 that is the
# clash check:
#   cmake -S . -B build-onebatch -G Ninja -DVELM_UNITY_BATCH_SIZE=0
#   cmake --build build-onebatch --target velm_unity_libraries
function(_velm_unity_libraries_target)
  get_property(targets GLOBAL PROPERTY VELM_UNITY_TARGETS)
  if(targets AND NOT TARGET velm_unity_libraries)
    add_custom_target(velm_unity_libraries)
    add_dependencies(velm_unity_libraries ${targets})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velm_unity_libraries_target)

# Precompiled headers. One shared precompiled header per kind of target, built
# once by a small object library and reused by every target of that kind:
#   qt      targets linking all that velm_util links (src/*, the app, benches)
#   qttest  their test executables (velm_add_test)
#   uitest  those of tests/ui: the Widgets headers as well
#   std     plain C++ targets without Qt (libs/*)
#   json    plain C++ targets linking nlohmann_json (brontel)
#   stdtest, jsontest  their test executables
# The headers are those most of our translation units include, counted from
# the build's dependency lists. A target with its own precompile headers, or
# with DISABLE_PRECOMPILE_HEADERS set, is left alone, and so is a target with
# only part of Qt (its macros differ) or with C sources;
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON switches them off everywhere (useful
# to check that every file includes what it uses).
set(velm_pch_std_library
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstring> <functional>
  <map> <memory> <mutex> <optional> <set> <span> <sstream> <string> <string_view>
  <unordered_map> <utility> <variant> <vector>)
# Plain targets: ICU strings (the text formatters) are in most of their files.
set(VELM_PCH_STD_HEADERS ${velm_pch_std_library} <unicode/uchar.h> <unicode/unistr.h>)
# Plain targets using the JSON library (brontel) get it precompiled as well.
# It has a kind of its own because GCC redoes the template instantiations a
# precompiled header leaves pending in every file that uses the header: about
# a second per file for nlohmann/json, wasted on files that never use it.
set(VELM_PCH_JSON_HEADERS ${VELM_PCH_STD_HEADERS} <nlohmann/json.hpp>)
set(VELM_PCH_QT_HEADERS
  ${velm_pch_std_library}
  <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QEventLoop> <QFile>
  <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
  <QLocale> <QMap> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QUrlQuery> <QUuid> <QVariant> <QCoroTask>)
set(VELM_PCH_QTTEST_HEADERS ${VELM_PCH_QT_HEADERS} <gtest/gtest.h> <QTemporaryDir> <QThread>)
# The view test programs (tests/ui, and the gallery they share) add the
# Widgets headers nearly all of their files include, directly or through the
# views they test, and QTest, which two thirds of their files include and
# which costs each of them most of a second of CPU. QTest reads
# QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR, which Qt sets per target:
# _velm_apply_pch sets them once for the whole tree (only QFINDTESTDATA and
# QTEST_MAIN read them, and no file of ours uses either). The other test
# programs leave QTest out: few of their files include it.
set(VELM_PCH_UITEST_HEADERS ${VELM_PCH_QTTEST_HEADERS}
  <QAbstractButton> <QAccessible> <QApplication> <QElapsedTimer> <QImage> <QLabel> <QLineEdit>
  <QPainter> <QPlainTextEdit> <QPushButton> <QScrollBar> <QVBoxLayout> <QWidget> <QCoroTimer>
  <QCoroSignal> <QTest>)
set(VELM_PCH_STDTEST_HEADERS ${VELM_PCH_STD_HEADERS} <gtest/gtest.h>)
set(VELM_PCH_JSONTEST_HEADERS ${VELM_PCH_JSON_HEADERS} <gtest/gtest.h>)

# GCC uses a precompiled header only where the command-line macros match.
# libpulse's pkg-config flags define _REENTRANT (a no-op for glibc) for every
# target above the platform library; defining it everywhere keeps all targets
# of a kind compatible with one header.
add_compile_definitions(_REENTRANT)

# Libraries the shared precompiled header of each kind is compiled against;
# they give it the same definitions and options as the targets reusing it.
set(VELM_PCH_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
set(VELM_PCH_QTTEST_LIBS ${VELM_PCH_QT_LIBS} GTest::gtest)
set(VELM_PCH_UITEST_LIBS ${VELM_PCH_QTTEST_LIBS} Qt6::Test)
set(VELM_PCH_STD_LIBS "")
set(VELM_PCH_STDTEST_LIBS GTest::gtest)
set(VELM_PCH_JSON_LIBS nlohmann_json::nlohmann_json)
set(VELM_PCH_JSONTEST_LIBS ${VELM_PCH_JSON_LIBS} GTest::gtest)

# Every library `target` links, directly or through our own libraries.
function(_velm_linked_libraries target out)
  set(seen "")
  set(queue ${target})
  list(LENGTH queue left)
  while(left GREATER 0)
    list(POP_FRONT queue current)
    list(LENGTH queue left)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET "${current}")
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(libs ${current} LINK_LIBRARIES)
    get_target_property(ilibs ${current} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs ilibs)
      # $<LINK_ONLY:x> and the like: keep the name inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" lib "${lib}")
      if(lib AND NOT lib IN_LIST seen)
        list(APPEND queue ${lib})
      endif()
    endforeach()
    list(LENGTH queue left)
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# velm_test_target(<target>): marks a GoogleTest executable (velm_add_test
# does it), or a library only tests use (the gallery, the end-to-end harness,
# the test support), for the test precompiled header, optimisation and unity
# batches. Such a library's code runs once per test, as the test bodies'
# does: at the build type's -O2 the gallery alone took a third more CPU.
function(velm_test_target target)
  set_target_properties(${target} PROPERTIES VELM_TEST TRUE)
  get_target_property(dir ${target} SOURCE_DIR)
  if(dir MATCHES "^${PROJECT_SOURCE_DIR}/tests/(ui|gallery)(/|$)")
    set_target_properties(${target} PROPERTIES VELM_VIEW_TEST TRUE)
  endif()
  if(NOT (VELM_UNITY_TESTS_UNBATCHED AND target MATCHES "^(${VELM_UNITY_TESTS_UNBATCHED})$"))
    velm_unity_test_target(${target})
  endif()
  if(VELM_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${velm_test_options})
  endif()
endfunction()

function(_velm_pch_target kind out)
  string(TOUPPER ${kind} upper)
  set(name velm_pch_${kind})
  if(NOT TARGET ${name})
    set(source ${CMAKE_BINARY_DIR}/velm_pch/${kind}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the shared precompiled header.\n")
    add_library(${name} OBJECT ${source})
    target_link_libraries(${name} PRIVATE ${VELM_PCH_${upper}_LIBS} velm_warnings)
    target_precompile_headers(${name} PRIVATE ${VELM_PCH_${upper}_HEADERS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    if(kind MATCHES "test$" AND VELM_TEST_OPTIMIZATION)
      target_compile_options(${name} PRIVATE ${velm_test_options})
    endif()
    # GCC writes a different .gch on every run, so ccache, which hashes the
    # .gch a file is compiled with, would miss in every other clone. With
    # CCACHE_PCH_EXTSUM (VelmCcache.cmake) it hashes this .sum instead: what
    # the header is made of. The compile options are hashed from each
    # command line anyway.
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx.gch.sum
      CONTENT "${VELM_PCH_${upper}_HEADERS}
${VELM_PCH_${upper}_LIBS}
GCC ${CMAKE_CXX_COMPILER_VERSION} Qt ${Qt6Core_VERSION} QCoro ${QCoro6Core_VERSION}
GTest ${GTest_VERSION} json ${nlohmann_json_VERSION} ICU ${ICU_VERSION}
$<CONFIG> ${VELM_SANITIZE}
")
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(_velm_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _velm_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Runs once the whole tree is configured, so that every target, whichever
# folder made it, is known with all its libraries.
function(_velm_apply_pch)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  # One value of Qt Test's folder macros for every target, so that the view
  # tests' precompiled header, which includes QTest, fits all of them. A Qt
  # that sets them elsewhere keeps QTest out of that header, which would
  # otherwise be refused (with a warning) by every file.
  set(qtest_macros_set FALSE)
  if(TARGET Qt6::Test)
    get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    if(definitions MATCHES "(^|;)QT_TESTCASE_BUILDDIR=")
      list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILDDIR|SOURCEDIR)=")
      list(APPEND definitions "QT_TESTCASE_BUILDDIR=\"${PROJECT_BINARY_DIR}\""
           "QT_TESTCASE_SOURCEDIR=\"${PROJECT_SOURCE_DIR}\"")
      set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
      set(qtest_macros_set TRUE)
    endif()
  endif()
  if(NOT qtest_macros_set)
    list(REMOVE_ITEM VELM_PCH_UITEST_HEADERS <QTest>)
  endif()
  _velm_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^velm_pch_")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(own OR reuse OR disabled)
      continue()
    endif()
    # Only pure C++ targets: a C source would look for a C header the shared
    # target does not make.
    get_target_property(sources ${target} SOURCES)
    set(cxx FALSE)
    set(c FALSE)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|cc|cxx)$")
        set(cxx TRUE)
      elseif(source MATCHES "\\.c$")
        set(c TRUE)
      endif()
    endforeach()
    if(NOT cxx OR c)
      continue()
    endif()
    # The qt kind fits targets that link all of its libraries (everything
    # on top of velm_util); a target with only part of Qt compiles with other
    # macros and is left without a shared header.
    _velm_linked_libraries(${target} linked)
    set(all_qt TRUE)
    foreach(lib IN LISTS VELM_PCH_QT_LIBS)
      if(NOT lib IN_LIST linked)
        set(all_qt FALSE)
      endif()
    endforeach()
    set(json FALSE)
    if(nlohmann_json::nlohmann_json IN_LIST linked)
      set(json TRUE)
    endif()
    list(FILTER linked INCLUDE REGEX "^(Qt6|QCoro6)::")
    if(all_qt)
      set(kind qt)
    elseif(NOT linked AND json)
      set(kind json)
    elseif(NOT linked)
      set(kind std)
    else()
      continue()
    endif()
    get_target_property(test ${target} VELM_TEST)
    get_target_property(view_test ${target} VELM_VIEW_TEST)
    # The view tests' header holds QTest: a view test without Qt Test (and
    # its macros) takes the other test programs' header.
    if(test AND view_test AND kind STREQUAL "qt" AND Qt6::Test IN_LIST linked)
      set(kind uitest)
    elseif(test)
      string(APPEND kind test)
    endif()
    _velm_pch_target(${kind} pch)
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velm_apply_pch)

# AUTOMOC runs moc over a target's files that need it, and then compiles its
# mocs_compilation.cpp with the target's precompiled header, even when no file
# needs moc: most benchmark programs, many test programs. Loading the header
# alone costs about half a second of CPU per target, and the moc step a
# scan of every file. A target none of whose files moc would read gets
# AUTOMOC switched off. moc reads the files listed in the target and, for
# each .cpp, the header of the same name beside it (as AUTOMOC does); a file
# needs it when it holds one of moc's macros or includes a moc output.
set(VELM_MOC_REGEX "(Q_OBJECT|Q_GADGET|Q_GADGET_EXPORT|Q_NAMESPACE|Q_NAMESPACE_EXPORT|Q_PLUGIN_METADATA|Q_INTERFACES)|#include [\"<]([^\">]*\\.moc|moc_[^\">]*)[\">]")
function(_velm_needs_moc target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx|h|hpp|hh|hxx)$")
      # A generator expression (or a generated file) decides at build time.
      if(source MATCHES "^\\$<")
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source ${dir}/${source})
    endif()
    if(NOT EXISTS "${source}")
      # Generated during the build: moc may have to read it.
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    list(APPEND files ${source})
    if(source MATCHES "^(.*)\\.(cpp|cc|cxx)$")
      foreach(ext h hpp hh hxx)
        foreach(suffix "" _p)
          if(EXISTS "${CMAKE_MATCH_1}${suffix}.${ext}")
            list(APPEND files "${CMAKE_MATCH_1}${suffix}.${ext}")
          endif()
        endforeach()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" found REGEX "${VELM_MOC_REGEX}" LIMIT_COUNT 1)
    if(found)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(_velm_trim_automoc)
  _velm_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    _velm_needs_moc(${target} needs)
    if(NOT needs)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velm_trim_automoc)


# The benchmark programs (a target name with "bench" in it: some ninety
# programs, about a tenth of a clean build's compile time and as many links)
# are run by hand or by scripts/bench, never by `make test`: they stay out of
# the default build and are built by their own names, or all together by the
# velm_benchmarks target (scripts/bench, scripts/tree-check and
# scripts/build-cost build it). -DVELM_BENCHMARKS_IN_ALL=ON puts them back.
# The other programs run by hand, never by a test, go with them: the view
# galleries (velm_gallery_tests renders the gallery library itself), the
# capture soak, the desktop checks scripts/desktop-check builds by name, and
# the start-up benchmark's empty Qt program.
set(VELM_BY_HAND_PROGRAMS velm_view_gallery velm_paper_drag_gallery velm_capture_soak
  velm_desktop_dictation_check velm_portal_desktop_check velm_startup_reference)
option(VELM_BENCHMARKS_IN_ALL "Build the benchmark programs with the default target" OFF)
function(_velm_set_benchmarks_aside)
  _velm_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(benchmarks "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    string(TOLOWER "${target}" name)
    if(type STREQUAL "EXECUTABLE" AND (name MATCHES "bench" OR target IN_LIST VELM_BY_HAND_PROGRAMS))
      list(APPEND benchmarks ${target})
      if(NOT VELM_BENCHMARKS_IN_ALL)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      endif()
    endif()
  endforeach()
  add_custom_target(velm_benchmarks)
  if(benchmarks)
    add_dependencies(velm_benchmarks ${benchmarks})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velm_set_benchmarks_aside)
