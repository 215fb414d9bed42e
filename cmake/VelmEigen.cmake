# Eigen 3.3 or newer. Eigen 5's package version file only accepts requests
# for its own major version, so the minimum is checked here instead of in
# find_package.
if(NOT TARGET Eigen3::Eigen)
  find_package(Eigen3 REQUIRED NO_MODULE)
  if(Eigen3_VERSION VERSION_LESS 3.3)
    message(FATAL_ERROR "Eigen 3.3 or newer is needed, found ${Eigen3_VERSION}")
  endif()
endif()
