#pragma once

#include "vocabulary/CorrectionLanguageStrategy.h"

namespace velm {

class JapaneseTokenizer;

/// The rules for Japanese: words from the tokenizer, changes judged by written
/// form and reading. Accepted corrections are vocabulary only; merges never count.
class JapaneseCorrectionStrategy final : public CorrectionLanguageStrategy {
public:
    explicit JapaneseCorrectionStrategy(JapaneseTokenizer& tokenizer);

    QList<CharacterRange> wordRanges(const GraphemeText& text) const override;
    CorrectionVerdict evaluateCorrection(const QString& original, const QString& corrected) const override;
    CorrectionVerdict evaluateMerge(const QString& joined, const QString& merged) const override;

    /// NFKC, katakana as hiragana, lower-cased.
    static QString normalizedKana(const QString& text);
    /// The tokens' readings joined; the text itself when there are none.
    QString kanaReading(const QString& text) const;
    static int readingSimilarity(const QString& first, const QString& second);
    static bool hasLatinLetter(const QString& text);
    static bool hasJapaneseScript(const QString& text);
    static QString withoutVoicing(const QString& text);
    static QString longVowelForm(const QString& text);

private:
    JapaneseTokenizer& m_tokenizer;
};

} // namespace velm
