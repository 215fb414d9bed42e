#pragma once

#include <QtGlobal>

namespace velmomarkdown {

/// A range of UTF-16 code units of a text: the offsets that QString,
/// QTextCursor and the stored ranges of a note use.
struct TextRange {
    int location = 0;
    int length = 0;

    constexpr int end() const { return location + length; }
    constexpr bool contains(int position) const { return position >= location && position < end(); }
    constexpr TextRange offset(int by) const { return {location + by, length}; }
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

} // namespace velmomarkdown
