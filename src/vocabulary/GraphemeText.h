#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velm {

/// A character range in user-perceived characters, end exclusive.
struct CharacterRange {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

/// A text seen as user-perceived characters (grapheme clusters), with the map
/// back to UTF-16 offsets for the platform calls that count in those.
class GraphemeText {
public:
    explicit GraphemeText(const QString& text = {});

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_characters.size(); }
    bool isEmpty() const { return m_characters.isEmpty(); }
    const QString& at(qsizetype position) const { return m_characters.at(position); }
    const QStringList& characters() const { return m_characters; }
    /// The characters from `start` up to (not including) `end`.
    QString mid(qsizetype start, qsizetype end) const;
    QString mid(CharacterRange range) const { return mid(range.start, range.end); }
    /// UTF-16 offset of a character position (size() maps to the text's length).
    qsizetype utf16Offset(qsizetype position) const { return m_boundaries.at(position); }
    /// The character position at a UTF-16 offset; -1 when it falls inside a character.
    qsizetype positionOfUtf16Offset(qsizetype offset) const;
    /// Start positions where `needle`'s characters stand in this text, ascending.
    QList<qsizetype> occurrencesOf(const GraphemeText& needle, qsizetype needleStart, qsizetype needleEnd) const;
    QList<qsizetype> occurrencesOf(const GraphemeText& needle) const { return occurrencesOf(needle, 0, needle.size()); }

private:
    QString m_text;
    QStringList m_characters;
    QList<qsizetype> m_boundaries;
};

/// A character whose first scalar is in a Unicode punctuation category.
bool isPunctuationCharacter(const QString& character);

/// The text without punctuation characters at either end.
QString trimmedOfPunctuation(const QString& text);

/// A character range made only of white space or punctuation; an empty range counts.
bool isSpaceOrPunctuation(const GraphemeText& text, CharacterRange range);

/// The maximal runs of characters that are not white space.
QList<CharacterRange> nonWhitespaceRuns(const GraphemeText& text);

/// Levenshtein distance over characters, each edit costing 1.
int editDistance(const QString& first, const QString& second);

/// True when the first scalar has the Unicode upper-case property.
bool startsWithCapital(const QString& word);

} // namespace velm
