#pragma once

#include <QString>

namespace velm {

/// The label of a speaker as shown: "You" and "Speaker" translated, a
/// default label ("Speaker 3", any letter case, any spaces) as the
/// translated default name for its number, any other label unchanged.
QString localizedSpeakerLabel(const QString& label);

/// True for a stored default label: "Speaker", blanks, digits, in any case.
bool isDefaultSpeakerLabel(const QString& trimmedLabel);

} // namespace velm
