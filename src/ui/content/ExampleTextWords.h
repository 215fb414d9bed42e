#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velm::toneexample {

/// One character (an extended grapheme cluster) of the example text. `id`
/// stays the same while the character survives a change of the text, so a
/// view can tell what is new.
struct CharItem {
    quint64 id = 0;
    QString text;
    bool isNew = false;
    double fraction = 0; ///< position within the whole text, 0 to 1
};

/// One word of the example text, identified like its characters.
struct Word {
    quint64 id = 0;
    QList<CharItem> chars;
    bool isNew = false;
    bool breaksLineBefore = false; ///< a line feed came before it

    /// The characters' texts, joined.
    QString text() const;
};

/// A word of the text and whether a line feed came before it.
struct Token {
    QString text;
    bool breaksLineBefore = false;
    bool operator==(const Token&) const = default;
};

/// A fresh identity, unique within the process.
quint64 nextId();

/// The grapheme clusters of `text`, in order.
QStringList graphemes(const QString& text);

/// The words of `text`: whitespace separates them; a line feed gives the
/// next word a break. Pure.
QList<Token> tokenizeExample(const QString& text);

/// The comparison key of a word: the word without the characters at either
/// end that are not letters, marks or numbers; case is kept.
QString matchKey(const QString& word);

/// The words of a first display: nothing is new.
QList<Word> makeWords(const QString& text);

/// Sets every character's fraction to its index over the text's last index;
/// texts of fewer than two characters stay as they are.
QList<Word> assignCharFractions(QList<Word> words);

/// The characters of `newWord`, keeping the identity of those matched in
/// `old` (longest common subsequence); `matched` receives their count.
QList<CharItem> diffWordChars(const QList<CharItem>& old, const QString& newWord, int* matched);

/// The next words and the change ratio (0 to 1).
struct WordDiff {
    QList<Word> words;
    double changeRatio = 1;
};

/// The words of `newText`, carrying over the identities of `old` where words
/// are kept, moved or edited in place. Pure.
WordDiff diffWords(const QList<Word>& old, const QString& newText);

/// A shortest edit script from `from` to `to` (Myers): offsets removed from
/// `from` and offsets inserted into `to`, both ascending.
struct EditScript {
    QList<int> removals;
    QList<int> insertions;
};
EditScript shortestEditScript(const QStringList& from, const QStringList& to);

} // namespace velm::toneexample
