/*
 * Declares a table of function pointers into the cryptography library, built from one list of
 * names. VELM_CRYPTO_FUNCTIONS applies the macro it is given to each name: the struct uses it to
 * declare the pointers and get() uses it to resolve them, so members and lookups cannot drift
 * apart. Callers take the filled table from get() and call through its members. The OpenSSL
 * headers supply the types at compile time, while the functions themselves are found at run time.
 * To call one more function, add its name to the list and include the header that declares it.
 */
#pragma once

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace velm {

// The cryptography library's functions this build calls.
#define VELM_CRYPTO_FUNCTIONS(X)                                                                                       \
    X(ERR_clear_error)                                                                                                 \
    X(ERR_error_string_n)                                                                                              \
    X(ERR_get_error)                                                                                                   \
    X(EVP_CIPHER_CTX_ctrl)                                                                                             \
    X(EVP_CIPHER_CTX_free)                                                                                             \
    X(EVP_CIPHER_CTX_new)                                                                                              \
    X(EVP_DecryptFinal_ex)                                                                                             \
    X(EVP_DecryptInit_ex)                                                                                              \
    X(EVP_DecryptUpdate)                                                                                               \
    X(EVP_Digest)                                                                                                      \
    X(EVP_EncryptFinal_ex)                                                                                             \
    X(EVP_EncryptInit_ex)                                                                                              \
    X(EVP_EncryptUpdate)                                                                                               \
    X(EVP_KDF_CTX_free)                                                                                                \
    X(EVP_KDF_CTX_new)                                                                                                 \
    X(EVP_KDF_derive)                                                                                                  \
    X(EVP_KDF_fetch)                                                                                                   \
    X(EVP_KDF_free)                                                                                                    \
    X(EVP_aes_256_gcm)                                                                                                 \
    X(EVP_sha256)                                                                                                      \
    X(HMAC)                                                                                                            \
    X(OSSL_PARAM_construct_end)                                                                                        \
    X(OSSL_PARAM_construct_octet_string)                                                                               \
    X(OSSL_PARAM_construct_utf8_string)                                                                                \
    X(RAND_bytes)

/// The cryptography library, loaded at the first digest, signature or
/// cipher rather than linked: the idle program signs and seals nothing, and
/// a linked copy costs some 400 kB of relocated tables from launch on.
/// Any thread.
struct CryptoLibrary {
// decltype takes each pointer's type from the OpenSSL declaration, so arguments are checked as in
// a direct call. Its operand is not evaluated, so naming the function here asks nothing of the
// linker. For RAND_bytes the line becomes decltype(&::RAND_bytes) RAND_bytes = nullptr, where the
// leading :: picks the global function and not the member of the same name.
#define VELM_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
    // A CryptoLibrary that is constructed directly holds only null pointers; use the one that
    // get() returns.
    VELM_CRYPTO_FUNCTIONS(VELM_CRYPTO_MEMBER)
#undef VELM_CRYPTO_MEMBER

    /// Loads the library once for the life of the process (RequiredLibrary).
    static const CryptoLibrary& get();
};

} // namespace velm
