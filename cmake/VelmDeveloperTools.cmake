# Whether the developer tools (the debug window, its velmorandine-debug://
# link, the forced regional host) are built when VELM_DEVELOPER_TOOLS is not
# given: only in the developers' build types, Debug and RelWithDebInfo. A
# configure without a type gets RelWithDebInfo (velm_default_build_type runs
# first), so it has them. A distribution build names its type ("None",
# Release, MinSizeRel or its own) and ships without them.
function(velm_developer_tools_default build_type out)
  if(build_type STREQUAL "Debug" OR build_type STREQUAL "RelWithDebInfo")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()
