#include "util/ArchiveLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace velm {

namespace {

ArchiveLibrary loadOnce()
{
    // Kept for the life of the process, like a linked library.
    void* handle = dlopen(VELM_ARCHIVE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        qFatal("The archive library could not be loaded: %s", dlerror());
    ArchiveLibrary library;
#define VELM_ARCHIVE_RESOLVE(name)                                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (!library.name)                                                                                                 \
        qFatal("The archive library %s lacks %s", VELM_ARCHIVE_LIBRARY, #name);
    VELM_ARCHIVE_FUNCTIONS(VELM_ARCHIVE_RESOLVE)
#undef VELM_ARCHIVE_RESOLVE
    return library;
}

} // namespace

const ArchiveLibrary& ArchiveLibrary::get()
{
    static const ArchiveLibrary library = loadOnce();
    return library;
}

} // namespace velm
