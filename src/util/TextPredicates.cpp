/*
 * Tells whether text shows anything, counts its words and strips its leading white space. The
 * blank tests share one list of characters that show nothing, and the scans work on whole code
 * points rather than single UTF-16 units. Nothing is kept between calls.
 */
#include "util/TextPredicates.h"

#include "util/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace velm {

namespace {

bool isInvisibleSpace(char32_t scalar)
{
    // Qt's space test takes in U+00A0 but neither U+200B nor U+FEFF, so the invisible ones are
    // named here.
    return scalar == 0x00A0 || scalar == 0x200B || scalar == 0xFEFF;
}

bool isTrimmedAsEmpty(char32_t scalar)
{
    return QChar::isSpace(scalar) || isLineBreakScalar(scalar) || isInvisibleSpace(scalar);
}

} // namespace

bool isBlankLike(QStringView character)
{
    if (isWhitespaceCharacter(character) || isLineBreakCharacter(character))
        return true;
    const QList<uint> scalars = character.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint scalar) { return isInvisibleSpace(scalar); });
}

bool isEffectivelyEmpty(QStringView text)
{
    // std::all_of holds for an empty list, so without this return the empty text would count as
    // effectively empty.
    if (text.isEmpty())
        return false;
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [](uint scalar) { return isTrimmedAsEmpty(scalar); });
}

int wordCount(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), int(text.size()));
    int words = 0;
    // -1 marks that no item is open, since 0 is a valid start.
    qsizetype start = -1;
    while (true) {
        const qsizetype position = finder.position();
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            start = position;
        if (start >= 0 && (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)) {
            // A segment is a word when it holds a letter or a number; runs of
            // punctuation or symbols are items for the finder but not words.
            const QList<uint> scalars = text.sliced(start, position - start).toUcs4();
            if (std::any_of(scalars.begin(), scalars.end(),
                            [](uint scalar) { return QChar::isLetterOrNumber(scalar); }))
                ++words;
            start = -1;
        }
        if (finder.toNextBoundary() < 0)
            break;
    }
    return words;
}

QString trimmingLeadingWhitespace(QStringView text)
{
    qsizetype index = 0;
    while (index < text.size()) {
        // A high surrogate at the very end is taken alone, so nothing is read past the text.
        const char32_t scalar = QChar::isHighSurrogate(text[index].unicode()) && index + 1 < text.size()
                                    ? QChar::surrogateToUcs4(text[index], text[index + 1])
                                    : text[index].unicode();
        if (!QChar::isSpace(scalar))
            break;
        index += QChar::requiresSurrogates(scalar) ? 2 : 1;
    }
    // Text of nothing but white space leaves the index at its size, which gives an empty string.
    return text.sliced(index).toString();
}

} // namespace velm
