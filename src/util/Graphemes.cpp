/*
 * Cuts UTF-16 text at grapheme cluster boundaries and classifies a character by its first scalar
 * alone. graphemes() slices between neighbouring offsets from graphemeBoundaries(), and the
 * predicates go through firstScalar(), so combining marks after the first scalar do not change
 * their answer.
 */
#include "util/Graphemes.h"

#include "util/ControlCharacters.h"

#include <QTextBoundaryFinder>

namespace velm {

QList<qsizetype> graphemeBoundaries(QStringView text)
{
    QList<qsizetype> boundaries{0};
    if (text.isEmpty())
        return boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    // toNextBoundary() gives -1 once the end is passed, which stops the loop. "e", U+0301, "x"
    // gives 0, 2, 3.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        boundaries.append(next);
    if (boundaries.last() != text.size())
        boundaries.append(text.size());
    return boundaries;
}

QStringList graphemes(QStringView text)
{
    const auto boundaries = graphemeBoundaries(text);
    QStringList characters;
    characters.reserve(boundaries.size() - 1);
    // Each pair of neighbours is one character; the {0} of an empty text has no pair and gives an
    // empty list.
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i)
        characters.append(text.sliced(boundaries[i], boundaries[i + 1] - boundaries[i]).toString());
    return characters;
}

char32_t firstScalar(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    // An unpaired surrogate comes back as its own code unit value.
    return text[0].unicode();
}

bool isWhitespaceCharacter(QStringView character)
{
    return !character.isEmpty() && QChar::isSpace(firstScalar(character));
}

bool isLineBreakScalar(char32_t scalar)
{
    return isLineBreak(scalar);
}

bool isLineBreakCharacter(QStringView character)
{
    return !character.isEmpty() && isLineBreakScalar(firstScalar(character));
}

bool isLetterOrNumberCharacter(QStringView character)
{
    if (character.isEmpty())
        return false;
    const char32_t scalar = firstScalar(character);
    return QChar::isLetter(scalar) || QChar::isNumber(scalar);
}

} // namespace velm
