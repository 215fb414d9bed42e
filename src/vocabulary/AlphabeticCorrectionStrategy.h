#pragma once

#include "vocabulary/CorrectionLanguageStrategy.h"

namespace velm {

class SpellChecker;

/// The rules for languages written with an alphabet, leaning on the spell
/// checker of the dictation's language.
class AlphabeticCorrectionStrategy final : public CorrectionLanguageStrategy {
public:
    AlphabeticCorrectionStrategy(SpellChecker& spellChecker, QString spellCheckLanguage, bool capitalizesCommonNouns);

    const QString& spellCheckLanguage() const { return m_spellCheckLanguage; }
    bool capitalizesCommonNouns() const { return m_capitalizesCommonNouns; }

    QList<CharacterRange> wordRanges(const GraphemeText& text) const override;
    CorrectionVerdict evaluateCorrection(const QString& original, const QString& corrected) const override;
    CorrectionVerdict evaluateMerge(const QString& joined, const QString& merged) const override;

    /// Known to the dictionary and not one the user taught it.
    bool isDictionaryWord(const QString& word) const;

private:
    SpellChecker& m_spellChecker;
    QString m_spellCheckLanguage;
    bool m_capitalizesCommonNouns;
};

} // namespace velm
