/*
 * Judges whether a changed word counts as a correction, with a three-way verdict: none rejects,
 * false accepts for the vocabulary only, as the log lines put it, and true accepts without that
 * limit. Edit distance is tested before the dictionary, and capitalization settles the cases that
 * the dictionary leaves open.
 */
#include "vocabulary/AlphabeticCorrectionStrategy.h"

#include "vocabulary/CaptureLog.h"
#include "vocabulary/SpellChecker.h"

namespace velm {

namespace {
// The first distance that is refused: 3 passes, 4 does not.
constexpr int tooManyEdits = 4;
}

AlphabeticCorrectionStrategy::AlphabeticCorrectionStrategy(SpellChecker& spellChecker, QString spellCheckLanguage,
                                                           bool capitalizesCommonNouns)
    : m_spellChecker(spellChecker), m_spellCheckLanguage(std::move(spellCheckLanguage)),
      m_capitalizesCommonNouns(capitalizesCommonNouns)
{
}

QList<CharacterRange> AlphabeticCorrectionStrategy::wordRanges(const GraphemeText& text) const
{
    return nonWhitespaceRuns(text);
}

bool AlphabeticCorrectionStrategy::isDictionaryWord(const QString& word) const
{
    // False can also mean that there is no dictionary, so both evaluations ask hasDictionary
    // themselves before they read false as an unknown word.
    if (!m_spellChecker.hasDictionary(m_spellCheckLanguage))
        return false;
    // The lower-case form is asked for as well, so that "Foo" counts as personal when the user
    // taught "foo".
    if (m_spellChecker.isPersonalWord(word, m_spellCheckLanguage) ||
        m_spellChecker.isPersonalWord(word.toLower(), m_spellCheckLanguage))
        return false;
    return m_spellChecker.isCorrectlySpelled(word, m_spellCheckLanguage);
}

CorrectionVerdict AlphabeticCorrectionStrategy::evaluateCorrection(const QString& original,
                                                                   const QString& corrected) const
{
    const QString& o = original;
    const QString& c = corrected;
    const QString& language = m_spellCheckLanguage;
    // Needs its own test: words that differ only in case have distance 0 and would pass the limit
    // below.
    if (o.toLower() == c.toLower()) {
        captureLog(QStringLiteral("reject: '%1' -> '%2' is a capitalization-only change").arg(o, c));
        return std::nullopt;
    }
    const int distance = editDistance(o.toLower(), c.toLower());
    if (distance >= tooManyEdits) {
        captureLog(QStringLiteral("reject: '%1' -> '%2' edit distance %3 > 3").arg(o, c, QString::number(distance)));
        return std::nullopt;
    }
    if (!m_spellChecker.hasDictionary(language)) {
        // With no dictionary to consult, a capital initial is the only evidence left, enough for
        // the weaker verdict.
        if (startsWithCapital(c)) {
            captureLog(
                QStringLiteral("detected correction: '%1' -> '%2' (distance %3, no dictionary for '%4', vocab only)")
                    .arg(o, c, QString::number(distance), language));
            return false;
        }
        captureLog(QStringLiteral("reject: '%1' is lowercase and '%2' has no dictionary to check it against")
                       .arg(c, language));
        return std::nullopt;
    }
    const bool originalKnown = isDictionaryWord(o);
    const bool correctedKnown = isDictionaryWord(c);
    const QString detected =
        QStringLiteral("detected correction: '%1' -> '%2' (distance %3").arg(o, c, QString::number(distance));
    // An unknown original is taken as a mistake, whatever the dictionary says about the new word.
    if (!originalKnown) {
        captureLog(detected + u')');
        return true;
    }
    // The original is a dictionary word from here on. Changing "the" to an unknown "teh" is
    // rejected as a typo, while an unknown but capitalized "Claud" for "cloud" passes as a likely
    // name. Where common nouns are capitalized too, the capital proves nothing and the change is
    // rejected.
    if (!correctedKnown) {
        if (!m_capitalizesCommonNouns && startsWithCapital(c)) {
            captureLog(detected + u')');
            return true;
        }
        captureLog(QStringLiteral("reject: '%1' looks like a typo of dictionary word '%2'").arg(c, o));
        return std::nullopt;
    }
    // Two known, capitalized words may be two names, such as "Jon" and "John", so the change is
    // accepted for the vocabulary only.
    if (!m_capitalizesCommonNouns && startsWithCapital(o) && startsWithCapital(c)) {
        captureLog(detected + QStringLiteral(", vocab only)"));
        return false;
    }
    captureLog(QStringLiteral("reject: '%1' and '%2' are both dictionary words").arg(o, c));
    return std::nullopt;
}

CorrectionVerdict AlphabeticCorrectionStrategy::evaluateMerge(const QString& joined, const QString& merged) const
{
    // Unlike evaluateCorrection, a difference in case alone is not refused here: "foobar" against
    // "FooBar" has distance 0 and goes on.
    if (editDistance(joined.toLower(), merged.toLower()) >= tooManyEdits)
        return std::nullopt;
    if (m_spellChecker.hasDictionary(m_spellCheckLanguage)) {
        if (!isDictionaryWord(merged))
            return true;
        if (!m_capitalizesCommonNouns && startsWithCapital(merged))
            return true;
        captureLog(QStringLiteral("merge reject: '%1' is a dictionary word").arg(merged));
        return std::nullopt;
    }
    if (startsWithCapital(merged))
        return false;
    captureLog(QStringLiteral("merge reject: '%1' is lowercase and '%2' has no dictionary to check it against")
                   .arg(merged, m_spellCheckLanguage));
    return std::nullopt;
}

} // namespace velm
