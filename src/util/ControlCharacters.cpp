#include "util/ControlCharacters.h"

#include <algorithm>

namespace velm {

namespace {

bool isDropped(char16_t c)
{
    if (c == u'\n' || c == u'\t')
        return false;
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString withoutControlCharacters(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isDropped(c.unicode()); }))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (!isDropped(c.unicode()))
            kept += c;
    return kept;
}

QString onOneCommandLine(const QString& text)
{
    const auto breaksLine = [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\t'; };
    if (std::none_of(text.cbegin(), text.cend(), breaksLine))
        return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isSpace()) {
            line += text[i++];
            continue;
        }
        const qsizetype start = i;
        bool breaks = false;
        for (; i < text.size() && text[i].isSpace(); ++i)
            breaks = breaks || breaksLine(text[i]);
        if (!breaks)
            line += QStringView(text).sliced(start, i - start);
        else if (start > 0 && i < text.size())
            line += u' ';
    }
    return line;
}

} // namespace velm
