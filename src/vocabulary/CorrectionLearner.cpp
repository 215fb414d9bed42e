/*
 * Turns an accepted correction into settings changes. It first works out which of the two entries
 * are missing, then saves the word, then the replacement, and reports what was really stored
 * rather than what was attempted.
 */
#include "vocabulary/CorrectionLearner.h"

#include "modes/SettingsManager.h"
#include "vocabulary/CaptureLog.h"

#include <algorithm>

namespace velm {

LearnOutcome learnCorrection(const CorrectionResult& result, SettingsManager& settings)
{
    const Settings& current = settings.activeSettings();
    const QString corrected = result.correctedWord.toLower();
    const QString original = result.originalWord.toLower();
    // Compared without case: with "kubernetes" in the vocabulary, "Kubernetes" is not added again,
    // though a requested replacement still can be.
    const bool inVocabulary = std::any_of(current.vocabulary.begin(), current.vocabulary.end(),
                                          [&](const QString& word) { return word.toLower() == corrected; });
    const bool hasReplacement =
        result.createReplacement &&
        std::any_of(current.replacements.begin(), current.replacements.end(),
                    [&](const Replacement& replacement) { return replacement.original.toLower() == original; });
    const bool addWord = !inVocabulary;
    const bool addReplacement = result.createReplacement && !hasReplacement;
    if (!addWord && !addReplacement) {
        captureLog(QStringLiteral("no capture: '%1' already in vocabulary and replacements").arg(result.correctedWord));
        return {};
    }

    LearnOutcome outcome;
    if (addWord) {
        // Edits a copy; the stored list changes only through saveSettings.
        QStringList vocabulary = current.vocabulary;
        // The shared helper trims the word and refuses blanks and exact repeats.
        if (SettingsEdits::appendVocabularyTerm(result.correctedWord, vocabulary)) {
            // saveSettings takes the other settings along with the vocabulary, so their present
            // values are passed back unchanged.
            const Settings latest = settings.activeSettings();
            outcome.addedWord =
                settings.saveSettings(vocabulary, latest.replacements, latest.modeKeys, latest.favoriteModelIDs);
        }
    }
    if (addReplacement) {
        // Growth of the list tells whether an entry was added. An upsert that merely updates one
        // leaves the count as it was and is not reported.
        const qsizetype before = settings.activeSettings().replacements.size();
        settings.upsertReplacement(Replacement::make(result.originalWord, result.correctedWord));
        outcome.addedReplacement = settings.activeSettings().replacements.size() > before;
    }
    // Something was missing but neither step stored it, so no "learned" line may be written.
    if (!outcome.addedWord && !outcome.addedReplacement) {
        captureLog(QStringLiteral("no capture: '%1' could not be saved").arg(result.correctedWord));
        return outcome;
    }
    QString line = QStringLiteral("learned '%1' (was '%2') — saved").arg(result.correctedWord, result.originalWord);
    if (outcome.addedWord)
        line += QStringLiteral(" vocab");
    if (outcome.addedReplacement)
        line += QStringLiteral(" replacement");
    captureLogLearned(line);
    return outcome;
}

} // namespace velm
