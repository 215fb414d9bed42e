/*
 * Fits inserted text to the character before it. applyContextCapitalization finds the first word,
 * asks capitalizationChange which case the context wants, and rewrites only the head of that word.
 * appendSpaceAfterSentenceEnd works on the other end of the text and takes that decision as an
 * argument, so its caller has to compute it first. Characters are graphemes here, while ranges
 * count UTF-16 units.
 */
#include "util/ContextCapitalization.h"

#include "util/Graphemes.h"

namespace velm {

namespace {

bool isSentenceEnd(QStringView character)
{
    return character == u"." || character == u"!" || character == u"?";
}

bool isTypographicPunctuation(char32_t scalar)
{
    switch (scalar) {
    case 0x2013: // en dash
    case 0x2014: // em dash
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x2026: // ellipsis
        return true;
    default: return false;
    }
}

bool isHorizontalWhitespace(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

QString firstCharacter(const QString& text)
{
    const auto boundaries = graphemeBoundaries(text);
    return text.first(boundaries.size() > 1 ? boundaries[1] : 0);
}

} // namespace

bool isWordOrPunctuation(QStringView character)
{
    if (character.isEmpty())
        return false;
    if (isLetterOrNumberCharacter(character))
        return true;
    for (const char32_t scalar : character.toUcs4()) {
        const bool visibleAscii = scalar >= 0x21 && scalar <= 0x7E;
        if (!visibleAscii && !isTypographicPunctuation(scalar))
            return false;
    }
    return true;
}

CapitalizationChange capitalizationChange(const std::optional<QString>& after, bool lineBreakBetween)
{
    if (!after || after->isEmpty())
        return CapitalizationChange::none;
    const QString character = firstCharacter(*after);
    if (lineBreakBetween)
        return CapitalizationChange::none;
    // Tested before isWordOrPunctuation, which also accepts ".", "!" and "?" as visible ASCII and
    // would ask for lower case after a finished sentence.
    if (isSentenceEnd(character))
        return CapitalizationChange::none;
    if (isWordOrPunctuation(character))
        return CapitalizationChange::lowercase;
    return CapitalizationChange::uppercase;
}

std::optional<FirstWord> firstWord(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype left = 0;
    qsizetype right = text.size();
    while (left < right && isHorizontalWhitespace(text[left]))
        ++left;
    while (right > left && isHorizontalWhitespace(text[right - 1]))
        --right;
    if (left == right)
        return std::nullopt;

    // Taken from the untrimmed text, so that the range found fits the caller's string; the
    // trimming above only detects a text of blanks.
    const auto boundaries = graphemeBoundaries(text);
    qsizetype index = 0;
    const qsizetype count = boundaries.size() - 1;
    auto character = [&](qsizetype i) {
        return QStringView(text).sliced(boundaries[i], boundaries[i + 1] - boundaries[i]);
    };
    while (index < count && isWhitespaceCharacter(character(index)))
        ++index;
    if (index == count)
        return std::nullopt;
    qsizetype endIndex = index;
    while (endIndex < count && !isWhitespaceCharacter(character(endIndex)) &&
           !isLineBreakCharacter(character(endIndex)))
        ++endIndex;
    // boundaries holds one entry more than there are characters, so endIndex may equal count when
    // the word ends the text. Two spaces before "Hello world" give index 2 and endIndex 7, hence
    // the range {2, 5}.
    const TextRange range{boundaries[index], boundaries[endIndex] - boundaries[index]};
    return FirstWord{text.sliced(range.location, range.length), range};
}

QString replacingSubrange(TextRange range, const QString& replacement, const QString& text)
{
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
    // A negative length counts as zero, which makes this an insertion. On a text of 5 units, the
    // range {3, 10} replaces units 3 and 4.
    const qsizetype end =
        std::clamp<qsizetype>(range.location + std::max<qsizetype>(range.length, 0), start, text.size());
    return text.first(start) + replacement + text.sliced(end);
}

QString applyContextCapitalization(const QString& text, const std::optional<QString>& after, bool lineBreakBetween,
                                   const NameTagger& tagger)
{
    if (text.isEmpty())
        return text;
    const auto first = firstWord(text);
    if (!first)
        return text;
    const CapitalizationChange change = capitalizationChange(after, lineBreakBetween);
    if (change == CapitalizationChange::none)
        return text;

    // A whole grapheme, so a letter and its combining marks stay together when the case changes.
    const QString head = firstCharacter(first->word);
    const QString rest = first->word.sliced(head.size());
    QString changedHead;
    if (change == CapitalizationChange::lowercase) {
        if (first->word.toLower() == u"i")
            return text;
        if (tagger.containsName(first->word))
            return text;
        changedHead = head.toLower();
    } else {
        changedHead = head.toUpper();
    }
    if (changedHead == head)
        return text;
    // The changed head can differ in length, as "ß" becomes "SS", so the word is joined anew and
    // the old range is replaced as a whole.
    const QString newWord = changedHead + rest;
    if (newWord == first->word)
        return text;
    return replacingSubrange(first->range, newWord, text);
}

QString appendSpaceAfterSentenceEnd(const QString& text, CapitalizationChange change, bool nextCharacterIsBlank)
{
    if (text.isEmpty() || change != CapitalizationChange::lowercase || nextCharacterIsBlank)
        return text;
    const auto boundaries = graphemeBoundaries(text);
    // The last entry is the end of the text and the one before it starts the last character: "Hi."
    // has the boundaries 0, 1, 2, 3, so the slice from 2 is ".".
    const QStringView last = QStringView(text).sliced(boundaries[boundaries.size() - 2]);
    if (!isSentenceEnd(last))
        return text;
    return text + QLatin1Char(' ');
}

} // namespace velm
