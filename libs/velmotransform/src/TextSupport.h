#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmotransform {

icu::UnicodeString fromUtf8(std::string_view text);
std::string toUtf8(const icu::UnicodeString& text);

/// Locale-independent Unicode case mappings.
icu::UnicodeString lowerCased(const icu::UnicodeString& text);
icu::UnicodeString upperCased(const icu::UnicodeString& text);

/// Spaces, tabs and the other space separators; not line breaks.
bool isHorizontalWhitespace(UChar32 c);
icu::UnicodeString trimHorizontal(const icu::UnicodeString& text);
/// Trims horizontal white space and `extra` at both ends.
icu::UnicodeString trimHorizontalAnd(const icu::UnicodeString& text, UChar extra);
std::vector<icu::UnicodeString> splitHorizontal(const icu::UnicodeString& text);

bool startsWith(const icu::UnicodeString& text, const icu::UnicodeString& prefix);
bool contains(const icu::UnicodeString& text, const icu::UnicodeString& part);
icu::UnicodeString replacingAll(const icu::UnicodeString& text, const icu::UnicodeString& from,
                                const icu::UnicodeString& to);

/// Number of user-perceived characters (grapheme clusters).
int32_t graphemeCount(const icu::UnicodeString& text);
/// The text with its first grapheme cluster upper-cased.
icu::UnicodeString capitalisedFirst(const icu::UnicodeString& text);

/// Decimal number, zero-padded to at least `width` digits.
icu::UnicodeString decimal(long long value, int width = 0);

struct UnicodeStringHash {
    size_t operator()(const icu::UnicodeString& s) const { return static_cast<size_t>(s.hashCode()); }
};

} // namespace velmotransform
