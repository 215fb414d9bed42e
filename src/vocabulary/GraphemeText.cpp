/*
 * Lets text be indexed, cut, searched and compared by user-perceived characters instead of UTF-16
 * units. The constructor splits the text once at its grapheme boundaries; the other methods and
 * the helpers below work on those pieces, so no cut can fall inside an accented letter or an emoji
 * sequence.
 */
#include "vocabulary/GraphemeText.h"

#include "util/Graphemes.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace velm {

GraphemeText::GraphemeText(const QString& text) : m_text(text), m_boundaries(graphemeBoundaries(text))
{
    m_characters.reserve(m_boundaries.size());
    // Neighbouring boundaries enclose one character, so there is one boundary more than there are
    // characters.
    for (qsizetype i = 0; i + 1 < m_boundaries.size(); ++i)
        m_characters.append(text.mid(m_boundaries[i], m_boundaries[i + 1] - m_boundaries[i]));
}

QString GraphemeText::mid(qsizetype start, qsizetype end) const
{
    // Out-of-range positions are clamped, and an end before the start gives an empty string.
    start = std::clamp<qsizetype>(start, 0, size());
    end = std::clamp<qsizetype>(end, start, size());
    return m_text.mid(m_boundaries[start], m_boundaries[end] - m_boundaries[start]);
}

qsizetype GraphemeText::positionOfUtf16Offset(qsizetype offset) const
{
    // The boundaries ascend, so a binary search works. An offset inside a character gives -1:
    // after a four-unit emoji, offset 4 is position 1, but offset 2 has none.
    const auto found = std::lower_bound(m_boundaries.begin(), m_boundaries.end(), offset);
    if (found == m_boundaries.end() || *found != offset)
        return -1;
    return qsizetype(found - m_boundaries.begin());
}

QList<qsizetype> GraphemeText::occurrencesOf(const GraphemeText& needle, qsizetype needleStart,
                                             qsizetype needleEnd) const
{
    QList<qsizetype> found;
    const qsizetype length = needleEnd - needleStart;
    // An empty needle matches nowhere, rather than at each position.
    if (length <= 0 || length > size())
        return found;
    // Overlapping matches count: "aa" is found in "aaa" at 0 and 1.
    for (qsizetype p = 0; p + length <= size(); ++p) {
        bool equal = true;
        for (qsizetype i = 0; i < length && equal; ++i)
            equal = m_characters[p + i] == needle.m_characters[needleStart + i];
        if (equal)
            found.append(p);
    }
    return found;
}

bool isPunctuationCharacter(const QString& character)
{
    const char32_t scalar = firstScalar(character);
    // Unicode symbols are not punctuation here, so trimming "C++" keeps the plus signs, while "C#"
    // loses its "#".
    return scalar != 0 && QChar::isPunct(scalar);
}

QString trimmedOfPunctuation(const QString& text)
{
    const GraphemeText characters(text);
    qsizetype start = 0;
    qsizetype end = characters.size();
    while (start < end && isPunctuationCharacter(characters.at(start)))
        ++start;
    // Stops at start, so text of punctuation alone becomes empty. Marks inside a word stay, as in
    // "don't".
    while (end > start && isPunctuationCharacter(characters.at(end - 1)))
        --end;
    return characters.mid(start, end);
}

bool isSpaceOrPunctuation(const GraphemeText& text, CharacterRange range)
{
    for (qsizetype i = range.start; i < range.end; ++i) {
        if (!isWhitespaceCharacter(text.at(i)) && !isPunctuationCharacter(text.at(i)))
            return false;
    }
    return true;
}

QList<CharacterRange> nonWhitespaceRuns(const GraphemeText& text)
{
    QList<CharacterRange> runs;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool space = isWhitespaceCharacter(text.at(i));
        if (!space && start < 0)
            start = i;
        if (space && start >= 0) {
            runs.append({start, i});
            start = -1;
        }
    }
    // Closes a run that reaches the end of the text.
    if (start >= 0)
        runs.append({start, text.size()});
    return runs;
}

// Levenshtein distance over characters, keeping just two rows of the table. An inserted, removed
// or replaced character costs 1, so "Jon" to "John" is 1, and letters differing in case count as
// different.
int editDistance(const QString& first, const QString& second)
{
    const GraphemeText a(first);
    const GraphemeText b(second);
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[size_t(j - 1)] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, substitution});
        }
        // After the swap the finished row is in previous, which is why the result is read from
        // there, also when first is empty and the loop never runs.
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

bool startsWithCapital(const QString& word)
{
    const char32_t scalar = firstScalar(word);
    // Digits and scripts without case, such as kanji, give false, as does an empty word.
    return scalar != 0 && u_isUUppercase(UChar32(scalar));
}

} // namespace velm
