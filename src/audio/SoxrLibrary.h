#pragma once

#include <soxr.h>

namespace velm {

// The resampler library's functions this build calls.
#define VELM_SOXR_FUNCTIONS(X)                                                                                         \
    X(soxr_create)                                                                                                     \
    X(soxr_delay)                                                                                                      \
    X(soxr_delete)                                                                                                     \
    X(soxr_io_spec)                                                                                                    \
    X(soxr_process)                                                                                                    \
    X(soxr_quality_spec)

/// The resampler library, loaded at its first use rather than linked (RequiredLibrary):
/// the idle program resamples nothing until system audio or a diarization pass needs it.
/// Any thread.
struct SoxrLibrary {
#define VELM_SOXR_MEMBER(name) decltype(&::name) name = nullptr;
    VELM_SOXR_FUNCTIONS(VELM_SOXR_MEMBER)
#undef VELM_SOXR_MEMBER

    /// Loads the library once for the life of the process.
    static const SoxrLibrary& get();
};

} // namespace velm
