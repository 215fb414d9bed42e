#pragma once

#include "dictation/TranscriptPiece.h"
#include "transcription/VelmovocabCache.h"
#include "transcription/VoiceModelEngines.h"
#include "util/Error.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

class DictationEngine;

/// whisper.cpp models through the model the dictation engine holds loaded:
/// the voice-model stage's context source (the stage holds the whisperCpp
/// lease) and the dictation run's transcription (the run holds it, after
/// ensureModelLoaded). A build without whisper.cpp answers that the engine is
/// not available. Main thread only.
class LocalWhisperRoute final : public WhisperContextSource {
public:
    /// `engine` answers the dictation engine, or null before it exists.
    explicit LocalWhisperRoute(std::function<DictationEngine*()> engine, bool libraryBuilt);
    /// Uses whether this build carries whisper.cpp.
    explicit LocalWhisperRoute(std::function<DictationEngine*()> engine);

    /// Loads the model in the engine unless it is the loaded one; throws the
    /// load's error. The pointer stays valid while the caller holds the lease.
    QCoro::Task<WhisperContext*> whisperContext(const Model& model) override;

    struct Run {
        std::vector<float> samples;
        std::optional<QString> fieldText;
        QStringList vocabulary;
        bool tokenTimestamps = false;
        QString language; ///< The mode's language code.
        bool translate = false;
    };
    /// Transcribes with the engine's loaded model, which this run keeps alive
    /// until it ends even if an unload drops the engine's reference. No
    /// loaded model: empty text.
    QCoro::Task<TranscriptPiece> transcribe(Run run);

    /// The error of a build without whisper.cpp.
    static DomainError unavailableError();

private:
    std::function<DictationEngine*()> m_engine;
    bool m_libraryBuilt;
    VelmovocabCache m_vocabulary;
};

} // namespace velm
