#pragma once

#include <QString>

namespace velm {

class ModelManager;

/// The vocabulary model the conformer voice model uses to detect the language
/// when a mode leaves the language to it ("auto").
inline constexpr auto kConformerVoiceModelID = "cohere-transcribe-q4";
inline constexpr auto kConformerVocabularyModelID = "k4-vocab-v2-160MB";

/// Starts the vocabulary model's download when a mode with this voice model
/// and language needs it and it is not on this machine yet. Main thread only.
void downloadVocabularyModelIfNeeded(ModelManager& models, const QString& voiceModelID, const QString& language);

} // namespace velm
