/*
 * Fills the table of archive function pointers on the first call of get; the function-local static
 * makes concurrent first calls wait for one load.
 */
#include "util/ArchiveLibrary.h"

#include "util/RequiredLibrary.h"

namespace velm {

const ArchiveLibrary& ArchiveLibrary::get()
{
    static const ArchiveLibrary library = [] {
        const RequiredLibrary from(VELM_ARCHIVE_LIBRARY);
        ArchiveLibrary loaded;
#define VELM_ARCHIVE_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, from, name)
        VELM_ARCHIVE_FUNCTIONS(VELM_ARCHIVE_RESOLVE)
#undef VELM_ARCHIVE_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace velm
