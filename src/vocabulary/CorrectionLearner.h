#pragma once

#include "vocabulary/CorrectionLanguageStrategy.h"

namespace velm {

class SettingsManager;

/// What learning a correction did.
struct LearnOutcome {
    bool addedWord = false;
    bool addedReplacement = false;
};

/// Writes a learnt correction into the settings: the corrected word unless the
/// vocabulary has it in any letter case, and when asked a replacement from the
/// original unless one with that original exists. Logs the one "learned" line.
LearnOutcome learnCorrection(const CorrectionResult& result, SettingsManager& settings);

} // namespace velm
