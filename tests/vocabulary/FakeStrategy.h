/*
 * Lets a test steer and observe the questions a detector asks, without real language rules.
 */
#pragma once

#include "vocabulary/CorrectionLanguageStrategy.h"

#include <QList>

#include <utility>

namespace velm::test {

/// Whitespace words; every correction and merge gets `verdict`, and each
/// question is recorded.
class FakeStrategy final : public CorrectionLanguageStrategy {
public:
    QList<CharacterRange> wordRanges(const GraphemeText& text) const override { return nonWhitespaceRuns(text); }
    CorrectionVerdict evaluateCorrection(const QString& original, const QString& corrected) const override
    {
        corrections.append({original, corrected});
        return verdict;
    }
    CorrectionVerdict evaluateMerge(const QString& joined, const QString& merged) const override
    {
        merges.append({joined, merged});
        return verdict;
    }

    // `true` accepts and asks for a replacement, `false` accepts the word alone, and
    // `std::nullopt` rejects. Set it before the call under test.
    CorrectionVerdict verdict = true;
    // Mutable because the evaluate methods that append here are const.
    mutable QList<std::pair<QString, QString>> corrections;
    mutable QList<std::pair<QString, QString>> merges;
};

} // namespace velm::test
