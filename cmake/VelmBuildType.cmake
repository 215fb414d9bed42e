# This tree's build type when none is given: RelWithDebInfo, the developers'
# build. Called by the top-level CMakeLists before anything reads
# CMAKE_BUILD_TYPE, so no later step of the tree sees an empty type.
set(VELM_DEFAULT_BUILD_TYPE RelWithDebInfo)
macro(velm_default_build_type)
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE ${VELM_DEFAULT_BUILD_TYPE} CACHE STRING "Build type" FORCE)
  endif()
endmacro()
