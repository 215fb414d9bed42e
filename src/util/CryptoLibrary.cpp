#include "util/CryptoLibrary.h"

#include <QtGlobal>

#include <atomic>

#include <dlfcn.h>

namespace velm {

namespace {

std::atomic<bool> g_loaded{false};

CryptoLibrary loadOnce()
{
    void* handle = dlopen(VELM_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        qFatal("The cryptography library could not be loaded: %s", dlerror());
    CryptoLibrary library;
#define VELM_CRYPTO_RESOLVE(name)                                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (!library.name)                                                                                                 \
        qFatal("The cryptography library %s lacks %s", VELM_CRYPTO_LIBRARY, #name);
    VELM_CRYPTO_FUNCTIONS(VELM_CRYPTO_RESOLVE)
#undef VELM_CRYPTO_RESOLVE
    // Kept for the life of the process, like a linked library.
    g_loaded = true;
    return library;
}

} // namespace

const CryptoLibrary& CryptoLibrary::get()
{
    static const CryptoLibrary library = loadOnce();
    return library;
}

bool CryptoLibrary::isLoaded()
{
    return g_loaded;
}

} // namespace velm
