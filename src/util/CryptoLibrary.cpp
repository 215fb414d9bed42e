/*
 * Resolves the functions listed in VELM_CRYPTO_FUNCTIONS on the first get(); the static local
 * makes threads that arrive together wait for one load.
 */
#include "util/CryptoLibrary.h"

#include "util/RequiredLibrary.h"

namespace velm {

const CryptoLibrary& CryptoLibrary::get()
{
    static const CryptoLibrary library = [] {
        const RequiredLibrary from(VELM_CRYPTO_LIBRARY);
        CryptoLibrary loaded;
#define VELM_CRYPTO_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, from, name)
        VELM_CRYPTO_FUNCTIONS(VELM_CRYPTO_RESOLVE)
#undef VELM_CRYPTO_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace velm
