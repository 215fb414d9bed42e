#pragma once

#include <mecab.h>

namespace velm {

// The Japanese tokenizer library's functions this build calls.
#define VELM_MECAB_FUNCTIONS(X)                                                                                        \
    X(mecab_destroy)                                                                                                   \
    X(mecab_new2)                                                                                                      \
    X(mecab_sparse_tonode2)                                                                                            \
    X(mecab_strerror)

/// The Japanese tokenizer library, loaded at its first use rather than linked (RequiredLibrary):
/// the idle program tokenizes nothing until the user's corrections are watched.
/// Any thread.
struct MecabLibrary {
#define VELM_MECAB_MEMBER(name) decltype(&::name) name = nullptr;
    VELM_MECAB_FUNCTIONS(VELM_MECAB_MEMBER)
#undef VELM_MECAB_MEMBER

    /// Loads the library once for the life of the process.
    static const MecabLibrary& get();
};

} // namespace velm
