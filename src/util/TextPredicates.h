#pragma once

#include <QString>
#include <QStringView>

namespace velm {

/// A character (one grapheme) that shows nothing: white space, a line break
/// first, or any no-break space, zero-width space or byte-order mark in it.
bool isBlankLike(QStringView character);

/// A non-empty text holding only white space, line breaks, U+200B, U+FEFF
/// and U+00A0. The empty text is not "effectively" empty: nothing was typed.
bool isEffectivelyEmpty(QStringView text);

/// The words the Unicode word rules find (runs of letters, numbers and
/// ideographs; punctuation and spaces are not words).
int wordCount(QStringView text);

/// The text without its leading white space; trailing white space stays.
QString trimmingLeadingWhitespace(QStringView text);

} // namespace velm
