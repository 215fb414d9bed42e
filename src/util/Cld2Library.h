#pragma once

#include <cld2/public/compact_lang_det.h>

namespace velm {

/// The language detector's library, loaded at the first detection rather
/// than linked (RequiredLibrary): the idle program detects no language.
/// Any thread.
struct Cld2Library {
    decltype(&CLD2::ExtDetectLanguageSummaryCheckUTF8) ExtDetectLanguageSummaryCheckUTF8 = nullptr;
    decltype(&CLD2::LanguageCode) LanguageCode = nullptr;

    /// Loads the library once for the life of the process.
    static const Cld2Library& get();
};

} // namespace velm
