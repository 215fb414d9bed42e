#pragma once

#include <enchant.h>

namespace velm {

// The spell checker library's functions this build calls.
#define VELM_ENCHANT_FUNCTIONS(X)                                                                                      \
    X(enchant_broker_free)                                                                                             \
    X(enchant_broker_free_dict)                                                                                        \
    X(enchant_broker_init)                                                                                             \
    X(enchant_broker_list_dicts)                                                                                       \
    X(enchant_broker_request_dict)                                                                                     \
    X(enchant_dict_check)                                                                                              \
    X(enchant_dict_is_added)

/// The spell checker library, loaded at its first use rather than linked (RequiredLibrary):
/// the idle program checks no spelling until the user's corrections are watched.
/// Any thread.
struct EnchantLibrary {
#define VELM_ENCHANT_MEMBER(name) decltype(&::name) name = nullptr;
    VELM_ENCHANT_FUNCTIONS(VELM_ENCHANT_MEMBER)
#undef VELM_ENCHANT_MEMBER

    /// Loads the library once for the life of the process.
    static const EnchantLibrary& get();
};

} // namespace velm
