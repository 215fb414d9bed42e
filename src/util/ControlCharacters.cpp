#include "util/ControlCharacters.h"

#include <algorithm>

namespace velm {

namespace {

bool isPlainAscii(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() < 0x7f;
}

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

} // namespace

bool isLineBreak(char32_t scalar)
{
    return (scalar >= U'\n' && scalar <= U'\r') || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

QString withLineFeeds(QString text)
{
    // Texts of megabytes come through here: most hold line feeds only.
    const auto other = [](QChar c) { return !isPlainAscii(c) && c != u'\n' && isLineBreak(c); };
    if (std::none_of(text.cbegin(), text.cend(), other))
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
    // Texts of megabytes come through here: printable ASCII is let through first.
    const auto changed = [](QChar c) {
        return !isPlainAscii(c) && (isDropped(c.unicode()) || (isLineBreak(c) && c != u'\n'));
    };
    if (std::none_of(text.cbegin(), text.cend(), changed))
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
