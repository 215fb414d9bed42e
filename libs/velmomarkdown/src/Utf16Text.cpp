/*
 * Finds lines, paragraphs, whitespace and the differing middle of two texts, with positions and
 * lengths counted in UTF-16 units. Line and paragraph lookups share one template and differ only
 * in the terminator test they pass in. Both walk in steps of sixteen units for as long as a step
 * can hold no line end, and look at single units only near a possible one.
 */
#include "velmomarkdown/Utf16Text.h"

#include <QChar>

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

namespace velmomarkdown::utf16 {

bool isLineTerminator(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

bool isParagraphTerminator(char16_t unit)
{
    // U+2028 ends a line but not its paragraph; the other line terminators end both.
    return unit != 0x2028 && isLineTerminator(unit);
}

namespace {

constexpr int kRunUnits = 16;

/// No unit of the kRunUnits from `units` may end a line: every terminator
/// is LF, CR, NEL, LS or PS. Flags and no early way out, so the compiler
/// tests them all at once.
bool runEndsNoLine(const char16_t* units)
{
    unsigned maybe = 0;
    for (int k = 0; k < kRunUnits; ++k) {
        const unsigned unit = units[k];
        // Masking the lowest bit matches U+2028 and U+2029 with one comparison.
        maybe |= unsigned(unit == 0x000A) | unsigned(unit == 0x000D) | unsigned(unit == 0x0085) |
                 unsigned((unit & 0xFFFE) == 0x2028);
    }
    return maybe == 0;
}

/// The first terminator at or after `i`, else `n`.
template <typename Terminator> int terminatorFrom(const char16_t* units, int n, int i, Terminator terminator)
{
    // A run may be flagged without holding a terminator for this caller, such as U+2028 in a
    // paragraph search. Its units are then tested one by one, and the loop returns to whole runs
    // behind it.
    for (;;) {
        while (i + kRunUnits <= n && runEndsNoLine(units + i)) {
            i += kRunUnits;
        }
        const int stop = std::min(n, i + kRunUnits);
        for (; i < stop; ++i) {
            if (terminator(units[i])) {
                return i;
            }
        }
        if (i >= n) {
            return n;
        }
    }
}

/// Just after the last terminator before `start`, else 0.
template <typename Terminator> int lineStartBefore(const char16_t* units, int start, Terminator terminator)
{
    for (;;) {
        while (start >= kRunUnits && runEndsNoLine(units + start - kRunUnits)) {
            start -= kRunUnits;
        }
        // Limits the walk by single units to one run, after which whole runs are tried again.
        const int floor = std::max(0, start - kRunUnits);
        while (start > floor && !terminator(units[start - 1])) {
            --start;
        }
        if (start == 0 || terminator(units[start - 1])) {
            return start;
        }
    }
}

// A template, so the test of each unit is inlined: a paragraph of
// megabytes is walked on every key.
template <typename Terminator> TextRange rangeWithTerminators(QStringView text, TextRange range, Terminator terminator)
{
    const int n = int(text.size());
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const int location = std::clamp(range.location, 0, n);
    // A negative length counts as zero, and positions outside the text are moved to its nearest
    // end.
    const int rangeEnd = std::clamp(range.location + std::max(range.length, 0), location, n);
    int start = location;
    // The LF of a CR LF belongs to the line that the CR ends.
    if (start > 0 && start < n && units[start - 1] == u'\r' && units[start] == u'\n') {
        --start;
    }
    start = lineStartBefore(units, start, terminator);
    // Starts at the last unit of the range, not behind it, so a range that ends with a line break
    // does not pull in the next line: {0, 3} in "ab\ncd" gives an end of 3, not 5.
    const int i = terminatorFrom(units, n, rangeEnd > location ? rangeEnd - 1 : location, terminator);
    int end = n;
    if (i < n) {
        end = (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? i + 2 : i + 1;
    }
    return {start, end - start};
}

} // namespace

// The result takes in the line's terminator; lineContentsEnd gives the end without it.
TextRange lineRange(QStringView text, TextRange range)
{
    return rangeWithTerminators(text, range, [](char16_t unit) { return isLineTerminator(unit); });
}

TextRange paragraphRange(QStringView text, TextRange range)
{
    return rangeWithTerminators(text, range, [](char16_t unit) { return isParagraphTerminator(unit); });
}

int longestUnbrokenRun(QStringView text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        // A surrogate is never a space; ASCII is answered without ICU.
        const char16_t unit = c.unicode();
        const bool breaks =
            unit < 0x80 ? (unit == u' ' || (unit >= 0x09 && unit <= 0x0D)) : isWhitespaceOrNewline(unit);
        // Counts units, so a character outside the BMP adds two to a run.
        run = breaks ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// True means that no run without a break is longer than 30 units: at most 15 behind the break of
// one group and 15 before the next. The unchecked rest is shorter than sixteen units and keeps
// within that bound. False does not prove a long run, because only ASCII breaks are looked for.
bool breaksInEverySixteenUnits(QStringView text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype whole = text.size() / kRunUnits * kRunUnits;
    for (qsizetype i = 0; i < whole; i += kRunUnits) {
        unsigned breaks = 0;
        for (int k = 0; k < kRunUnits; ++k) {
            const unsigned unit = units[i + k];
            // The unsigned subtraction wraps for units below 0x09 to a huge value, so one
            // comparison tests both ends of the range.
            breaks |= unsigned(unit == u' ') | unsigned(unit - 0x09 <= 0x0D - 0x09);
        }
        if (breaks == 0) {
            return false;
        }
    }
    return true;
}

int lineContentsEnd(QStringView text, TextRange line)
{
    int end = line.end();
    if (end > line.location && isLineTerminator(text[end - 1].unicode())) {
        --end;
        // After the step back, text[end] is the terminator just dropped. Only one is removed, with
        // CR LF as a unit: "ab\r\n" over {0, 4} gives 2.
        if (text[end] == u'\n' && end > line.location && text[end - 1] == u'\r') {
            --end;
        }
    }
    return end;
}

bool isWhitespaceOrNewline(char32_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) {
        return true;
    }
    // The space category includes the no-break space U+00A0, so trimming strips it and
    // longestUnbrokenRun breaks at it.
    const auto category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool isWhitespace(char32_t c)
{
    return c == u'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isNewline(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isAlphanumeric(char32_t c)
{
    // Marks count too, so a letter followed by a combining accent is alphanumeric throughout.
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool hasNumericProperty(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// `index` must lie inside the text, and `units` may be null. An unpaired surrogate is returned as
// it is with a length of 1, so a caller that steps by `units` still moves forward.
char32_t codePointAt(QStringView text, qsizetype index, int* units)
{
    const char16_t first = text[index].unicode();
    if (QChar::isHighSurrogate(first) && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        if (units) {
            *units = 2;
        }
        return QChar::surrogateToUcs4(first, text[index + 1].unicode());
    }
    if (units) {
        *units = 1;
    }
    return first;
}

namespace {

QStringView trimmedBy(QStringView text, bool (*strip)(char32_t))
{
    // Every character of both sets lies in the BMP, so unit-wise is exact.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text[start].unicode())) {
        ++start;
    }
    while (end > start && strip(text[end - 1].unicode())) {
        --end;
    }
    // A view into the caller's buffer, not a copy: it is valid only as long as the text behind it.
    return text.sliced(start, end - start);
}

} // namespace

QStringView trimmed(QStringView text)
{
    return trimmedBy(text, &isWhitespaceOrNewline);
}

QStringView trimmedWhitespace(QStringView text)
{
    return trimmedBy(text, &isWhitespace);
}

CommonEnds commonEnds(QStringView previous, QStringView current)
{
    constexpr int kChunk = 64;
    const int p = int(previous.size());
    const int u = int(current.size());
    const int shorter = std::min(p, u);
    const char16_t* a = reinterpret_cast<const char16_t*>(previous.utf16());
    const char16_t* b = reinterpret_cast<const char16_t*>(current.utf16());
    int prefix = 0;
    while (prefix + kChunk <= shorter && std::memcmp(a + prefix, b + prefix, kChunk * sizeof(char16_t)) == 0) {
        prefix += kChunk;
    }
    while (prefix < shorter && a[prefix] == b[prefix]) {
        ++prefix;
    }
    // The suffix may use only what the prefix has left, or the two would overlap. From "aa" to
    // "aaa" the prefix is 2 and the suffix 0, so one unit is added; a suffix of 2 would make the
    // removed length negative.
    const int maxSuffix = shorter - prefix;
    int suffix = 0;
    while (suffix + kChunk <= maxSuffix &&
           std::memcmp(a + p - suffix - kChunk, b + u - suffix - kChunk, kChunk * sizeof(char16_t)) == 0) {
        suffix += kChunk;
    }
    while (suffix < maxSuffix && a[p - 1 - suffix] == b[u - 1 - suffix]) {
        ++suffix;
    }
    return {prefix, suffix};
}

void replaceWithLittleSpare(QString& text, TextRange range, QStringView replacement)
{
    constexpr qsizetype kSpare = 4096;
    const qsizetype size = text.size() - range.length + replacement.size();
    // Up to 65536 units, or when an unshared buffer already has the room, the string is changed in
    // place. A larger one is built anew with 4096 units to spare, so its capacity is not left to
    // QString's own growth.
    if (size <= 16 * kSpare || (text.isDetached() && text.capacity() >= size)) {
        text.replace(range.location, range.length, replacement.data(), replacement.size());
        return;
    }
    // Views the old buffer, so `text` must stay untouched until `next` is complete.
    const QStringView was(text);
    QString next;
    next.reserve(size + kSpare);
    next.append(was.left(range.location)).append(replacement).append(was.mid(range.end()));
    text = std::move(next);
}

} // namespace velmomarkdown::utf16
