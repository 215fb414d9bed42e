#pragma once

#include <QString>

#include <exception>

namespace velm {

/// Why a dictation produced no text, in the form the user is told.
struct DictationFailure {
    enum class Kind {
        noSpeechEngine,    ///< The active mode names no voice model this build can run.
        voiceModelMissing, ///< The mode's local voice model is not downloaded.
        engineUnreachable, ///< The engine did not answer (network, time-out).
        engineFailed,      ///< The engine answered with an error.
    };
    Kind kind = Kind::engineFailed;
    /// The engine's own message; empty for `noSpeechEngine` and `voiceModelMissing`.
    QString detail;
    /// The text the live stream gave was delivered in the transcript's place:
    /// its end may be missing.
    bool streamedTextKept = false;

    /// Sorts a failure of the voice model; `speechEngineChosen` says whether
    /// the active mode names a voice model this build can run.
    static DictationFailure fromError(std::exception_ptr error, bool speechEngineChosen);

    /// One sentence for the user, with the engine's message where there is one.
    QString reason() const;
    /// Whether the settings are where the user mends it.
    bool opensSettings() const { return kind != Kind::engineFailed; }
};

} // namespace velm
