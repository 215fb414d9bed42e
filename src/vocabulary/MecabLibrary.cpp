/*
 * Fills the table of function pointers inside a function-local static's initialiser, so concurrent
 * first callers wait for one load and then share the same table.
 */
#include "vocabulary/MecabLibrary.h"

#include "util/RequiredLibrary.h"

namespace velm {

const MecabLibrary& MecabLibrary::get()
{
    static const MecabLibrary library = [] {
        const RequiredLibrary from(VELM_MECAB_LIBRARY);
        MecabLibrary loaded;
#define VELM_MECAB_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, from, name)
        VELM_MECAB_FUNCTIONS(VELM_MECAB_RESOLVE)
#undef VELM_MECAB_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace velm
