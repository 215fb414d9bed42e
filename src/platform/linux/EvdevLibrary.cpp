/*
 * Resolves the libevdev functions by name on the first call of get() and hands the same filled
 * table to every later caller.
 */
#include "platform/linux/EvdevLibrary.h"

#include "util/RequiredLibrary.h"

namespace velm {

const EvdevLibrary& EvdevLibrary::get()
{
    static const EvdevLibrary library = [] {
        const RequiredLibrary from(VELM_EVDEV_LIBRARY);
        EvdevLibrary loaded;
#define VELM_EVDEV_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, from, name)
        VELM_EVDEV_FUNCTIONS(VELM_EVDEV_RESOLVE)
#undef VELM_EVDEV_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace velm
