#include "velmomarkdown/CaretQueries.h"

#include "velmomarkdown/Utf16Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmomarkdown::CaretQueries {

namespace {

const QRegularExpression& bulletMarkerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([ \\t]*)([-*+])([ \\t]+)(?!\\[[ xX]\\])"),
                                            QRegularExpression::MultilineOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& taskCheckboxPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^([ \\t]*)([-\u2022*+]|\\d+\\.)([ \\t]+)(\\[[ xX]\\])(?=[ \\t])"),
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& thematicBreakPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[ \\t]*(-{3,}|\\*{3,}|_{3,})[ \\t]*$"));
    return pattern;
}

TextRange caretLine(int caret, QStringView text)
{
    const int n = int(text.size());
    int p = std::min(caret, n);
    if (p < 1) {
        p = 0;
    }
    return utf16::lineRangeAt(text, p);
}

// PCRE2 refuses a subject with a lone surrogate; U+FFFD in its place keeps
// every offset and the syntax characters around it.
QString matchable(QStringView line)
{
    QString copy = line.toString();
    for (qsizetype i = 0; i < copy.size(); ++i) {
        const QChar c = copy[i];
        if (c.isHighSurrogate() && i + 1 < copy.size() && copy[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            copy[i] = QChar::ReplacementCharacter;
        }
    }
    return copy;
}

// The start of `line` that holds any list marker, checkbox and the
// character after it: indentation, a marker (a bullet or a number and its
// dot), the space after it, then four more units. The patterns match only
// there; a paragraph of megabytes is not copied and scanned on every key.
QStringView markerPrefix(QStringView line)
{
    const qsizetype n = line.size();
    const auto isBlank = [&](qsizetype i) { return line[i] == u' ' || line[i] == u'\t'; };
    qsizetype i = 0;
    while (i < n && isBlank(i)) {
        ++i;
    }
    if (i < n && !line[i].isDigit()) {
        ++i;
    }
    while (i < n && line[i].isDigit()) {
        ++i;
    }
    if (i < n && line[i] == u'.') {
        ++i;
    }
    while (i < n && isBlank(i)) {
        ++i;
    }
    return line.first(std::min(n, i + 4));
}

bool isThematicBreakUnit(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'-' || c == u'*' || c == u'_';
}

// Whether `line` holds only what a thematic break is made of.
bool couldBeThematicBreak(QStringView line)
{
    return std::all_of(line.begin(), line.end(), isThematicBreakUnit);
}

// What may stand between a line's start and a caret inside or just after
// its checkbox: blanks, the marker, the brackets and their mark.
bool isCheckboxPrefixUnit(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'-' || c == u'*' || c == u'+' || c == u'\u2022' || c == u'.' ||
           c.isDigit() || c == u'[' || c == u']' || c == u'x' || c == u'X';
}

// Whether every unit of the caret's line before it (`backward`), or after
// it, passes `test`; the walk ends at the first that does not, so a caret in
// a paragraph of megabytes is answered at once.
template <typename Test> bool lineSideHolds(QStringView text, int caret, bool backward, Test test)
{
    const int n = int(text.size());
    if (backward) {
        for (int i = std::min(caret, n) - 1; i >= 0 && !utf16::isLineTerminator(text[i].unicode()); --i) {
            if (!test(text[i])) {
                return false;
            }
        }
        return true;
    }
    for (int i = std::max(caret, 0); i < n && !utf16::isLineTerminator(text[i].unicode()); ++i) {
        if (!test(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<TextRange> bulletMarkerRange(int caret, QStringView text)
{
    const TextRange line = caretLine(caret, text);
    const QRegularExpressionMatch match =
        bulletMarkerPattern().match(matchable(markerPrefix(text.sliced(line.location, line.length))));
    if (!match.hasMatch() || match.capturedStart(2) < 0 || match.capturedStart(3) < 0) {
        return std::nullopt;
    }
    const int start = line.location + int(match.capturedStart(2));
    const int end = line.location + int(match.capturedEnd(3));
    if (start <= caret && caret < end) {
        return TextRange{start, end - start};
    }
    return std::nullopt;
}

std::optional<TextRange> taskCheckboxRange(int caret, QStringView text)
{
    if (!lineSideHolds(text, caret, true, isCheckboxPrefixUnit)) {
        return std::nullopt;
    }
    // The line's start, and its marker's part up to the line's end: the rest
    // of a long line is never looked at.
    const int n = int(text.size());
    int lineStart = std::clamp(caret, 0, n);
    while (lineStart > 0 && !utf16::isLineTerminator(text[lineStart - 1].unicode())) {
        --lineStart;
    }
    TextRange line;
    if (lineStart > 0 && lineStart < n && text[lineStart - 1] == u'\r' && text[lineStart] == u'\n') {
        line = caretLine(caret, text); // between the two units of a line break: the line it ends
    } else {
        QStringView prefix = markerPrefix(text.sliced(lineStart));
        for (qsizetype i = 0; i < prefix.size(); ++i) {
            if (utf16::isLineTerminator(prefix[i].unicode())) {
                prefix = prefix.first(i);
                break;
            }
        }
        line = {lineStart, int(prefix.size())};
    }
    const QRegularExpressionMatch match =
        taskCheckboxPattern().match(matchable(markerPrefix(text.sliced(line.location, line.length))));
    if (!match.hasMatch() || match.capturedStart(2) < 0 || match.capturedStart(4) < 0) {
        return std::nullopt;
    }
    const int start = line.location + int(match.capturedStart(2));
    const int end = line.location + int(match.capturedEnd(4));
    if (start <= caret && caret <= end) {
        return TextRange{start, end - start};
    }
    return std::nullopt;
}

std::optional<TextRange> thematicBreakLineRange(int caret, QStringView text)
{
    if (!lineSideHolds(text, caret, true, isThematicBreakUnit) ||
        !lineSideHolds(text, caret, false, isThematicBreakUnit)) {
        return std::nullopt;
    }
    const TextRange line = caretLine(caret, text);
    const QStringView t = utf16::trimmed(text.sliced(line.location, line.length));
    if (couldBeThematicBreak(t) && thematicBreakPattern().match(matchable(t)).hasMatch()) {
        return line;
    }
    return std::nullopt;
}

} // namespace velmomarkdown::CaretQueries
