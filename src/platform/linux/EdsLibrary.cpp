/*
 * Loads the calendar client library at run time and fills a table of function pointers by name.
 * The outcome of the first load, success or failure, is what later callers get.
 */
#include "platform/linux/EdsLibrary.h"

#include "util/Logger.h"

#include <dlfcn.h>

namespace velm {

namespace {

const EdsLibrary* loadOnce()
{
    // RTLD_NOW makes unresolved symbols fail here, not at some later call.
    void* handle = dlopen(VELM_ECAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        logMessage("Calendar server library not loaded:", dlerror());
        return nullptr;
    }
    // Kept for the life of the process, like a linked library.
    static EdsLibrary library;
    bool complete = true;
// Looking up continues after a missing name, so one run logs them all.
#define VELM_EDS_RESOLVE(name)                                                                                         \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (!library.name) {                                                                                               \
        logMessage("Calendar server library lacks", #name);                                                            \
        complete = false;                                                                                              \
    }
    VELM_EDS_FUNCTIONS(VELM_EDS_RESOLVE)
#undef VELM_EDS_RESOLVE
    return complete ? &library : nullptr;
}

} // namespace

const EdsLibrary* EdsLibrary::load()
{
    // Initialisation of a local static is thread-safe; a null result is kept too, without another
    // try.
    static const EdsLibrary* const library = loadOnce();
    return library;
}

} // namespace velm
