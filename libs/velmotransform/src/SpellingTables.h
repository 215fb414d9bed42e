#pragma once

#include "WordTable.h"

#include <string_view>

namespace velmotransform {

/// The word tables of the spelling formatters, built once and shared read-only.
struct SpellingTables {
    /// British form to American form.
    static const WordTable& american();
    /// American form to British form, for words that take it everywhere.
    static const WordTable& british();
    /// American to British where the tagger says noun (check, tire, draft and,
    /// because "curb" and "meter" have other meanings, those two as well).
    static const WordTable& britishNouns();
    /// American to British where the tagger says verb (practice).
    static const WordTable& britishVerbs();
    /// American to British where the tagger says noun (license).
    static const WordTable& britishLicence();

    /// Number of pairs behind each table, for checks.
    static size_t americanPairCount();
    static size_t britishPairCount();
};

} // namespace velmotransform
