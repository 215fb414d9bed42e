# The developer tools' default for each build type a configure of this tree
# can end up with: cmake -P this file.
set(root ${CMAKE_CURRENT_LIST_DIR}/../../..)
include(${root}/cmake/VelmBuildType.cmake)
include(${root}/cmake/VelmDeveloperTools.cmake)
set(failures 0)
function(expect what type expected)
  velm_developer_tools_default("${type}" actual)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}: developer tools ${actual}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# No type given: the top-level CMakeLists' own steps, in its order, give the
# default type and so that type's answer.
unset(CMAKE_BUILD_TYPE)
unset(CMAKE_BUILD_TYPE CACHE)
velm_default_build_type()
if(NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  message(SEND_ERROR "no build type became '${CMAKE_BUILD_TYPE}', expected RelWithDebInfo")
  math(EXPR failures "${failures} + 1")
endif()
expect("no build type (configured as '${CMAKE_BUILD_TYPE}')" "${CMAKE_BUILD_TYPE}" ON)

# A type given is kept as it is.
foreach(case "Debug=ON" "RelWithDebInfo=ON" "Release=OFF" "MinSizeRel=OFF" "None=OFF" "Distribution=OFF")
  string(REPLACE "=" ";" parts "${case}")
  list(GET parts 0 type)
  list(GET parts 1 expected)
  set(CMAKE_BUILD_TYPE ${type})
  velm_default_build_type()
  if(NOT CMAKE_BUILD_TYPE STREQUAL type)
    message(SEND_ERROR "build type '${type}' became '${CMAKE_BUILD_TYPE}'")
    math(EXPR failures "${failures} + 1")
  endif()
  expect("build type '${type}'" "${CMAKE_BUILD_TYPE}" ${expected})
endforeach()

if(failures EQUAL 0)
  message(STATUS "developer tools default: all build types as expected")
endif()
