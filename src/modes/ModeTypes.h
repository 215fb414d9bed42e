#pragma once

#include "modes/PlaybackSuppression.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velm {

/// What a mode does with the transcript.
enum class ModeType { velm, voice, message, email, note, meeting, custom };

/// Formality of rewritten text.
enum class Tone { casual, semiCasual, balanced, semiFormal, formal };

inline size_t qHash(ModeType type, size_t seed = 0) noexcept
{
    return ::qHash(int(type), seed);
}
inline size_t qHash(Tone tone, size_t seed = 0) noexcept
{
    return ::qHash(int(tone), seed);
}

namespace ModeTypes {
/// Every case, in declaration order.
const QList<ModeType>& allCases();
/// The stored value ("velmo" for velm).
QString rawValue(ModeType type);
/// Case-sensitive; only the seven stored values.
std::optional<ModeType> fromRawValue(const QString& raw);
/// English key of the display name ("Voice to text", "Mail", ...).
QString displayNameKey(ModeType type);
/// The display name in the interface language.
QString displayName(ModeType type);
QString summary(ModeType type);
/// Symbol used when a mode has no icon of its own.
QString symbolName(ModeType type);
/// The types that take a tone: message, email, note.
const QSet<ModeType>& toneTypes();
/// The types the small local language model serves: message, email.
const QSet<ModeType>& localModelTypes();
} // namespace ModeTypes

namespace Tones {
const QList<Tone>& allCases();
QString rawValue(Tone tone);
std::optional<Tone> fromRawValue(const QString& raw);
/// English key of the display name ("Balance" for balanced).
QString displayNameKey(Tone tone);
QString displayName(Tone tone);
/// The word put into the small local model's control line.
QString stylingWord(Tone tone);
} // namespace Tones

} // namespace velm
