/*
 * Fills the function table from the two cmark libraries on the first call; the static's
 * initialiser runs once even when threads race, and later calls return the same table.
 */
#include "ui/content/CmarkLibrary.h"

#include "util/RequiredLibrary.h"

namespace velm {

const CmarkLibrary& CmarkLibrary::get()
{
    static const CmarkLibrary library = [] {
        const RequiredLibrary core(VELM_CMARK_LIBRARY);
        const RequiredLibrary extensions(VELM_CMARK_EXTENSIONS_LIBRARY);
        CmarkLibrary loaded;
#define VELM_CMARK_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, core, name)
        VELM_CMARK_FUNCTIONS(VELM_CMARK_RESOLVE)
#undef VELM_CMARK_RESOLVE
#define VELM_CMARK_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, extensions, name)
        VELM_CMARK_EXTENSION_FUNCTIONS(VELM_CMARK_RESOLVE)
#undef VELM_CMARK_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace velm
