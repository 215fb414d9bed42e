# whisper.cpp, when this machine has it: its CMake package, else pkg-config.
# VELM_WHISPER_FOUND says which shim the transcription library builds and
# whether the catalogue offers local whisper models.
set(VELM_WHISPER_FOUND FALSE)
find_package(whisper CONFIG QUIET)
if(TARGET whisper)
  set(VELM_WHISPER_FOUND TRUE)
  set(VELM_WHISPER_TARGET whisper)
else()
  pkg_check_modules(WHISPER QUIET IMPORTED_TARGET GLOBAL whisper)
  if(WHISPER_FOUND)
    set(VELM_WHISPER_FOUND TRUE)
    set(VELM_WHISPER_TARGET PkgConfig::WHISPER)
  endif()
endif()
message(STATUS "whisper.cpp: ${VELM_WHISPER_FOUND}")
