#pragma once

#include "catalog/Model.h"
#include "catalog/ProcessingTier.h"
#include "modes/Language.h"
#include "modes/Mode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

class TierModelLookup;

/// The model pairs that stand for each processing tier, and how a mode moves
/// onto a tier. Pure functions of their arguments and read-only lookups in
/// the catalogue; nothing is written. Main thread only.
namespace ProcessingTierModels {

inline constexpr auto kOfflineVoiceModelID = "cohere-transcribe-q4";
inline constexpr auto kCloudVoiceModelID = "kv-4";
inline constexpr auto kOfflineLanguageModelID = "k4-mini";
inline constexpr auto kCloudLanguageModelID = "kl-4";
inline constexpr auto kOfflineMeetingLanguageModelID = "tiny-aya-global-q4_k_m";

struct TierModels {
    Model voice;
    std::optional<Model> language;
};

/// The languages a tier transcribes, automatic detection first.
QList<Language> languages(ProcessingTier tier);
bool supportsLanguage(ProcessingTier tier, const QString& code);
/// The tier's dictation pair for a language: the small local language
/// model only for "en", "en-UK" and "auto" offline. A model the live lists
/// lack is taken from the built-in catalogue.
TierModels dictationModels(ProcessingTier tier, const QString& code, const TierModelLookup& lookup);
/// The pair of a meeting on the tier.
TierModels defaultModels(ProcessingTier tier, const TierModelLookup& lookup);
/// Whether the mode uses exactly the tier's dictation pair for its language.
bool matchesMode(ProcessingTier tier, const Mode& mode, const TierModelLookup& lookup);
/// The mode on the tier: its models, the language, the message type, and
/// realtime output only where the new voice model streams. Every other field
/// is kept.
Mode applyToMode(ProcessingTier tier, const Mode& mode, const QString& code, const TierModelLookup& lookup);
/// The mode on the tier's meeting pair: both models, realtime output only
/// where the new voice model streams, and a language the new models
/// support (its own when they do). Its type and every other field are kept.
Mode applyMeetingPair(ProcessingTier tier, const Mode& mode, const TierModelLookup& lookup);
/// Cloud when any of the mode's known models runs in the cloud, else offline.
ProcessingTier ofMode(const Mode& mode, const TierModelLookup& lookup);
/// The tier whose voice model the mode uses; none for hand-picked models.
std::optional<ProcessingTier> forVoiceModel(const Mode& mode);
/// The local models (and their direct dependencies) that still have to be
/// downloaded, in order; cloud models never.
QList<Model> modelsNeedingDownload(const QList<Model>& models, const TierModelLookup& lookup);
/// Whether this build can run the tier's voice model. Offline needs the
/// local engines; a tier that cannot run is shown as not available.
bool runsHere(ProcessingTier tier, const TierModelLookup& lookup);
/// The primary code of the first preferred language ("en" when none).
QString systemLanguageCode(const QStringList& preferredLanguages);

} // namespace ProcessingTierModels

} // namespace velm
