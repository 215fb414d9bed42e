#pragma once

#include <unicode/unistr.h>

#include <cstdint>

namespace velmotransform {

/// Guards British forms of American words that have further meanings in
/// British English too: "check" (a verification) stays unless it is plainly a
/// payment, "draft" (of writing, conscription) unless it is plainly air or beer,
/// "curb" (to restrain) unless it is plainly the edge of a road, "meter" (a
/// device) unless it is plainly a length.
class BritishSenseRules {
public:
    /// Whether the word at [start, end) of `text` may take its British form.
    /// Words without a rule always may.
    static bool britishFormFits(const icu::UnicodeString& text, int32_t start, int32_t end);
};

} // namespace velmotransform
