/*
 * Builds the texts for both error classes from the kind, adding the stored message only for the
 * kinds that carry one: incompatibleModel and invalidAudioFile.
 */
#include "diarization/DiarizationError.h"

namespace velm {

QString StreamingDiarizationError::localizedDescription() const
{
    if (m_kind == Kind::incompatibleModel)
        return QStringLiteral("incompatibleModel: ") + m_message;
    return QStringLiteral("invalidAudio");
}

QString DiarizationError::localizedDescription() const
{
    // The switch has no default, so a compiler can warn when a new Kind lacks a text; the empty
    // string after it serves a value outside the enum. DiarizationError::localizedMessage returns
    // this same text, so an edit here changes what users read.
    switch (m_kind) {
    case Kind::invalidAudioFile: return QStringLiteral("Unable to read audio: ") + m_message;
    case Kind::invalidAudio: return QStringLiteral("Audio must contain finite, mono 16 kHz Float32 samples.");
    case Kind::notLoaded: return QStringLiteral("Call load() before processing audio.");
    case Kind::busy: return QStringLiteral("This diarizer is currently loading or processing a batch.");
    case Kind::sessionAlreadyStarted:
        return QStringLiteral(
            "Batch processing requires an unused session. Create a new Diarizer for another recording.");
    case Kind::streamFinished:
        return QStringLiteral("This diarization session has finished. Create a new Diarizer for new audio.");
    case Kind::streamFailed:
        return QStringLiteral(
            "Processing failed or was interrupted in this session. Create a new Diarizer and replay the audio.");
    }
    return {};
}

} // namespace velm
