#pragma once

#include "vocabulary/CorrectionLanguageStrategy.h"

#include <QStringList>

#include <optional>
#include <utility>

namespace velm {

/// Field texts longer than this (UTF-16 units) are not compared: the scans
/// below are quadratic and a whole document is no dictation target.
inline constexpr qsizetype maximumComparedFieldLength = 20000;

/// Whether the user changed exactly one pasted word (or joined two neighbouring
/// pasted words into one) and the strategy judges the change worth learning.
std::optional<CorrectionResult> detectCorrection(const QString& pastedText, const QString& fieldText,
                                                 const CorrectionLanguageStrategy& strategy);

std::optional<CorrectionResult> detectSingleWordChange(const QString& pastedText, const QString& fieldText,
                                                       const CorrectionLanguageStrategy& strategy);

std::optional<CorrectionResult> detectMerge(const QString& pastedText, const QString& fieldText,
                                            const CorrectionLanguageStrategy& strategy);

/// Pieces of the field text where the pasted text is believed to lie now.
QStringList candidateRegions(const QString& pastedText, const QString& fieldText,
                             const CorrectionLanguageStrategy& strategy);

/// (original span, changed span) when the two texts differ in one word group.
std::optional<std::pair<QString, QString>> changedWordSpan(const QString& pastedText, const QString& regionText,
                                                           const CorrectionLanguageStrategy& strategy);

/// The text split at white space, each piece trimmed of punctuation, empties dropped.
QStringList wordsOfText(const QString& text);

} // namespace velm
