# The drawn desktops' wallpaper, painted at build time from the aurora
# palette by a small generator of ours and compiled into the tour's resources.
set(velm_tour_wallpaper_dir ${CMAKE_CURRENT_BINARY_DIR}/wallpaper)
set(velm_tour_wallpaper ${velm_tour_wallpaper_dir}/TourWallpaper.png)
add_executable(velm_tour_wallpaper_generator ${CMAKE_CURRENT_LIST_DIR}/TourWallpaperGenerator.cpp
  ${PROJECT_SOURCE_DIR}/src/ui/aurora/AuroraPalette.cpp)
target_include_directories(velm_tour_wallpaper_generator PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velm_tour_wallpaper_generator PRIVATE Qt6::Gui velm_warnings)
add_custom_command(OUTPUT ${velm_tour_wallpaper}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${velm_tour_wallpaper_dir}
  COMMAND velm_tour_wallpaper_generator ${velm_tour_wallpaper}
  DEPENDS velm_tour_wallpaper_generator
  COMMENT "Painting the tour's wallpaper")
set_source_files_properties(${velm_tour_wallpaper} PROPERTIES GENERATED TRUE)
velm_add_resources(velm_ui_tour velm_ui_tour_wallpaper PREFIX /velm/tour BASE ${velm_tour_wallpaper_dir}
  FILES ${velm_tour_wallpaper})
