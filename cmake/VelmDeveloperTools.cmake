# Whether the developer tools (the debug window, its velmorandine-debug://
# link, the forced regional host) are built when VELM_DEVELOPER_TOOLS is not
# given: only in the developers' own build types. A distribution build (an
# empty type, "None", Release, MinSizeRel or its own) ships without them.
function(velm_developer_tools_default build_type out)
  if(build_type STREQUAL "Debug" OR build_type STREQUAL "RelWithDebInfo")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()
