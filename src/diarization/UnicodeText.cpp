/*
 * Trims, splits and counts text by whole Unicode scalars, not by UTF-16 units. The white-space
 * functions walk the text through forEachScalar and ask isWhitespace, so they agree on what
 * separates tokens. characterCount works on grapheme boundaries instead.
 */
#include "diarization/UnicodeText.h"

#include "util/Graphemes.h"

#include <unicode/uchar.h>

namespace velm::unicode {

namespace {

/// Calls `visit(scalar, offset, length)` for each scalar; a lone surrogate
/// counts as one scalar of its own.
template <typename Visit> void forEachScalar(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size();) {
        char32_t scalar = text[i].unicode();
        qsizetype length = 1;
        // Offsets and lengths are in UTF-16 units, so a slice built from them never cuts a
        // surrogate pair.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        visit(scalar, i, length);
        i += length;
    }
}

} // namespace

bool isWhitespace(char32_t scalar)
{
    return u_isUWhiteSpace(UChar32(scalar));
}

QString trimmed(QStringView text)
{
    // `first` stays -1 until a visible scalar is met, and `end` moves past each one. For "  ab "
    // they end as 2 and 4, and inner spaces are kept.
    qsizetype first = -1;
    qsizetype end = 0;
    forEachScalar(text, [&](char32_t scalar, qsizetype offset, qsizetype length) {
        if (isWhitespace(scalar))
            return;
        if (first < 0)
            first = offset;
        end = offset + length;
    });
    return first < 0 ? QString() : text.sliced(first, end - first).toString();
}

QStringList tokens(QStringView text)
{
    QStringList list;
    qsizetype start = -1;
    forEachScalar(text, [&](char32_t scalar, qsizetype offset, qsizetype) {
        if (isWhitespace(scalar)) {
            if (start >= 0)
                list.append(text.sliced(start, offset - start).toString());
            start = -1;
        } else if (start < 0) {
            start = offset;
        }
    });
    // A token that runs to the end of the text has no white space after it to close it.
    if (start >= 0)
        list.append(text.sliced(start).toString());
    return list;
}

qsizetype tokenCount(QStringView text)
{
    qsizetype count = 0;
    bool inToken = false;
    forEachScalar(text, [&](char32_t scalar, qsizetype, qsizetype) {
        const bool space = isWhitespace(scalar);
        // Counts the step from white space into a token, so "ab  c" gives 2, as many as tokens()
        // returns.
        count += !space && !inToken ? 1 : 0;
        inToken = !space;
    });
    return count;
}

bool isBlank(QStringView text)
{
    bool blank = true;
    forEachScalar(text, [&](char32_t scalar, qsizetype, qsizetype) { blank = blank && isWhitespace(scalar); });
    return blank;
}

QString withoutWhitespace(QStringView text)
{
    QString result;
    result.reserve(text.size());
    forEachScalar(text, [&](char32_t scalar, qsizetype offset, qsizetype length) {
        if (!isWhitespace(scalar))
            result.append(text.sliced(offset, length));
    });
    return result;
}

qsizetype characterCount(QStringView text)
{
    // Boundaries include both ends of the text, so n characters have n + 1 of them.
    return graphemeBoundaries(text).size() - 1;
}

} // namespace velm::unicode
