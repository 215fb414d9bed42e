#pragma once

#include <libevdev/libevdev.h>

namespace velm {

// The input device library's functions this build calls.
#define VELM_EVDEV_FUNCTIONS(X)                                                                                        \
    X(libevdev_free)                                                                                                   \
    X(libevdev_has_event_code)                                                                                         \
    X(libevdev_new_from_fd)                                                                                            \
    X(libevdev_next_event)

/// The input device library, loaded when keyboards are first opened rather
/// than linked (RequiredLibrary): the idle program reads no input device.
/// Any thread.
struct EvdevLibrary {
#define VELM_EVDEV_MEMBER(name) decltype(&::name) name = nullptr;
    VELM_EVDEV_FUNCTIONS(VELM_EVDEV_MEMBER)
#undef VELM_EVDEV_MEMBER

    /// Loads the library once for the life of the process.
    static const EvdevLibrary& get();
};

} // namespace velm
