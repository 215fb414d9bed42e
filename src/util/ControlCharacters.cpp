#include "util/ControlCharacters.h"

#include <algorithm>

namespace velm {

namespace {

bool isDropped(char16_t c)
{
    if (c == u'\t' || isLineBreak(QChar(c)))
        return false;
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

/// Every run of white space holding one of `joins` becomes one space, none at either end.
template <typename Joins> QString joinedAt(const QString& text, Joins joins)
{
    if (std::none_of(text.cbegin(), text.cend(), joins))
        return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isSpace() && !isLineBreak(text[i])) {
            line += text[i++];
            continue;
        }
        const qsizetype start = i;
        bool breaks = false;
        for (; i < text.size() && (text[i].isSpace() || isLineBreak(text[i])); ++i)
            breaks = breaks || joins(text[i]);
        if (!breaks)
            line += QStringView(text).sliced(start, i - start);
        else if (start > 0 && i < text.size())
            line += u' ';
    }
    return line;
}

/// Whether any unit of `text` passes `test`, sixteen units at a time: a
/// flag for each and no early way out among them, so the compiler tests
/// them together (texts of megabytes come through here).
template <typename Test> bool anyUnit(const QString& text, Test test)
{
    constexpr qsizetype kRunUnits = 16;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i + kRunUnits <= n; i += kRunUnits) {
        unsigned any = 0;
        for (qsizetype k = 0; k < kRunUnits; ++k)
            any |= unsigned(test(unsigned(units[i + k])));
        if (any != 0)
            return true;
    }
    for (; i < n; ++i) {
        if (test(unsigned(units[i])))
            return true;
    }
    return false;
}

/// A line break other than the line feed: VT, FF, CR, NEL, U+2028, U+2029.
bool isOtherLineBreak(unsigned unit)
{
    return (unit - 0x0B <= 0x0D - 0x0B) | (unit == 0x85) | ((unit & 0xFFFE) == 0x2028);
}

/// What withoutControlCharacters drops or turns into a line feed: C0 but
/// for tab and line feed, DEL and C1, U+2028 to U+202E (the separators,
/// embeddings and overrides) and the isolates U+2066 to U+2069.
bool isChangedUnit(unsigned unit)
{
    return (unit <= 0x08) | (unit - 0x0B <= 0x1F - 0x0B) | (unit - 0x7F <= 0x9F - 0x7F) |
           (unit - 0x2028 <= 0x202E - 0x2028) | (unit - 0x2066 <= 0x2069 - 0x2066);
}

} // namespace

bool isLineBreak(char32_t scalar)
{
    return (scalar >= U'\n' && scalar <= U'\r') || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

QString withLineFeeds(QString text)
{
    // Texts of megabytes come through here: most hold line feeds only.
    if (!anyUnit(text, isOtherLineBreak))
        return text;
    QString lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c)) {
            lines += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lines += u'\n';
    }
    return lines;
}

QString withoutControlCharacters(const QString& text)
{
    // Texts of megabytes come through here: most need no change.
    if (!anyUnit(text, isChangedUnit))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDropped(c.unicode()))
            continue;
        if (!isLineBreak(c)) {
            kept += c;
            continue;
        }
        // CR LF is one break, as a terminal or a Windows file has it.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        kept += u'\n';
    }
    return kept;
}

QString onOneCommandLine(const QString& text)
{
    return joinedAt(text, [](QChar c) { return isLineBreak(c) || c == u'\t'; });
}

QString onOneLine(const QString& text)
{
    return joinedAt(text, [](QChar c) { return isLineBreak(c); });
}

} // namespace velm
