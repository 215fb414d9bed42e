/*
 * Fills a table of Enchant function pointers from the shared library on the first call of get;
 * later calls return the same table.
 */
#include "vocabulary/EnchantLibrary.h"

#include "util/RequiredLibrary.h"

namespace velm {

const EnchantLibrary& EnchantLibrary::get()
{
    static const EnchantLibrary library = [] {
        const RequiredLibrary from(VELM_ENCHANT_LIBRARY);
        EnchantLibrary loaded;
#define VELM_ENCHANT_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, from, name)
        VELM_ENCHANT_FUNCTIONS(VELM_ENCHANT_RESOLVE)
#undef VELM_ENCHANT_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace velm
