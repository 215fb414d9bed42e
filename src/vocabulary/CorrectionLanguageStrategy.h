#pragma once

#include "vocabulary/GraphemeText.h"

#include <QString>

#include <optional>

namespace velm {

/// A strategy's answer on a change: none rejects it; false learns the word
/// only; true learns the word and a replacement from the original to it.
using CorrectionVerdict = std::optional<bool>;

/// A correction worth learning.
struct CorrectionResult {
    /// The pasted word, or for a merge the two pasted words with what stood between them.
    QString originalWord;
    /// The word now in the field.
    QString correctedWord;
    bool createReplacement = false;
    friend bool operator==(const CorrectionResult&, const CorrectionResult&) = default;
};

/// The rules of one kind of language: where words are and which changes count.
class CorrectionLanguageStrategy {
public:
    virtual ~CorrectionLanguageStrategy() = default;
    /// Word ranges in characters, in text order.
    virtual QList<CharacterRange> wordRanges(const GraphemeText& text) const = 0;
    virtual CorrectionVerdict evaluateCorrection(const QString& original, const QString& corrected) const = 0;
    /// `joined`: the two pasted words written together without a separator.
    virtual CorrectionVerdict evaluateMerge(const QString& joined, const QString& merged) const = 0;
};

} // namespace velm
