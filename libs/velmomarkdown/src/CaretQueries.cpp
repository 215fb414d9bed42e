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

} // namespace

std::optional<TextRange> bulletMarkerRange(int caret, QStringView text)
{
    const TextRange line = caretLine(caret, text);
    const QRegularExpressionMatch match = bulletMarkerPattern().match(matchable(text.sliced(line.location, line.length)));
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
    const TextRange line = caretLine(caret, text);
    const QRegularExpressionMatch match = taskCheckboxPattern().match(matchable(text.sliced(line.location, line.length)));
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
    const TextRange line = caretLine(caret, text);
    const QStringView t = utf16::trimmed(text.sliced(line.location, line.length));
    if (thematicBreakPattern().match(matchable(t)).hasMatch()) {
        return line;
    }
    return std::nullopt;
}

} // namespace velmomarkdown::CaretQueries
