#pragma once

#include <QList>
#include <QString>

namespace velm {

/// One token of a Japanese text, in UTF-16 offsets; tokens touch and cover
/// the whole text, spaces and punctuation included.
struct JapaneseToken {
    qsizetype start = 0;
    qsizetype end = 0;
    /// The pronunciation in hiragana; empty when the tokenizer has none.
    QString reading;
    friend bool operator==(const JapaneseToken&, const JapaneseToken&) = default;
};

/// Cuts Japanese text into words with their readings.
class JapaneseTokenizer {
public:
    virtual ~JapaneseTokenizer() = default;
    virtual QList<JapaneseToken> tokenize(const QString& text) = 0;
};

/// Katakana turned into hiragana (ICU's Katakana-Hiragana transliterator).
QString katakanaToHiragana(const QString& text);

} // namespace velm
