#pragma once

#include "velmomarkdown/TextRange.h"

#include <QString>
#include <QStringView>

namespace velmomarkdown::utf16 {

/// Line terminators: LF, CR (CR LF counts as one), U+0085, U+2028, U+2029.
bool isLineTerminator(char16_t unit);
/// Paragraph terminators: the line terminators without U+2028 (a line
/// separator breaks a line inside a paragraph).
bool isParagraphTerminator(char16_t unit);

/// The whole lines that `range` touches, terminators included: from the start
/// of the line holding the range's start to the end of the line holding its
/// last unit (for an empty range, the line holding the location). Locations
/// outside the text are clamped to it.
TextRange lineRange(QStringView text, TextRange range);
inline TextRange lineRangeAt(QStringView text, int location)
{
    return lineRange(text, {location, 0});
}
/// The same end of the line's content: the line range without its terminator.
int lineContentsEnd(QStringView text, TextRange line);
/// The same with paragraph terminators.
TextRange paragraphRange(QStringView text, TextRange range);

/// The most UTF-16 units in a row that hold no white space or line break
/// (the places where words wrap).
int longestUnbrokenRun(QStringView text);

/// The longest run `breaksInEverySixteenUnits` leaves possible.
inline constexpr int kLongestRunBetweenBreaks = 30;
/// Whether every sixteen units of `text` from its start (all but a shorter
/// rest) hold an ASCII space or control break: then no run of it is longer
/// than kLongestRunBetweenBreaks. Sixteen units are looked at together, so
/// a text of megabytes of words is answered without counting its runs.
bool breaksInEverySixteenUnits(QStringView text);

/// The white-space-and-newline set: the separators (Zs, Zl, Zp), U+0009 to
/// U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
/// The white-space set without line breaks: Zs and tab.
bool isWhitespace(char32_t c);
/// The newline set: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t c);
/// Letters, marks and numbers (L*, M*, N*): a word with combining marks stays
/// one word.
bool isAlphanumeric(char32_t c);
/// The Unicode numeric property (Numeric_Type other than None): ASCII digits,
/// other scripts' digits, fractions, Roman numerals, Han numerals.
bool hasNumericProperty(char32_t c);

/// The text without white space and newlines at either end.
QStringView trimmed(QStringView text);
/// The text without white space (no newlines) at either end.
QStringView trimmedWhitespace(QStringView text);

/// The lengths of the common prefix and of the common suffix of two texts;
/// the suffix never overlaps the prefix in the shorter text. Compared in
/// chunks, since a keystroke in a long note compares the whole note twice.
struct CommonEnds {
    int prefix = 0;
    int suffix = 0;
};
CommonEnds commonEnds(QStringView previous, QStringView current);

/// `text` with `range` replaced, its storage never more than a few pages
/// over its length: Qt grows a string it reallocates by half again, which
/// for a note of megabytes is megabytes held for as long as it is open.
void replaceWithLittleSpare(QString& text, TextRange range, QStringView replacement);

/// The code point at `index` (a lone surrogate is itself) and the number of
/// units it takes.
char32_t codePointAt(QStringView text, qsizetype index, int* units = nullptr);

} // namespace velmomarkdown::utf16
