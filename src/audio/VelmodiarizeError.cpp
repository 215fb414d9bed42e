/*
 * Turns each kind of diarization failure into a fixed English sentence, without detail from the
 * failing call.
 */
#include "audio/VelmodiarizeError.h"

namespace velm {

QString VelmodiarizeError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::invalidConfig: return QStringLiteral("The voice-activity configuration is invalid.");
    case Kind::contextCreationFailed: return QStringLiteral("The voice-activity detector could not be created.");
    case Kind::streamCreationFailed: return QStringLiteral("The diarization stream could not be created.");
    case Kind::invalidAudioData: return QStringLiteral("The audio data is invalid.");
    case Kind::memoryAllocationFailed: return QStringLiteral("The voice-activity detector returned no result.");
    case Kind::invalidFilePath: return QStringLiteral("The file path is invalid.");
    case Kind::modelUnavailable: return QStringLiteral("The voice-activity model is not loaded.");
    }
    // Reached only if m_kind holds a value outside the enumeration. Without a default label,
    // compilers can warn when a new kind lacks its text.
    return QString();
}

} // namespace velm
