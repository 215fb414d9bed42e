#pragma once

#include <QString>

namespace velm {

/// How a meeting is transcribed while it records, chosen from the meeting
/// voice model's id.
enum class MeetingTranscriptionRoute {
    chunked,            ///< the meeting transcriber cutting chunks
    nvidiaRealtime,     ///< the local streaming recogniser, the chunked transcriber beside it
    elevenLabsRealtime, ///< the ElevenLabs realtime stream alone
    deepgramRealtime,   ///< the Deepgram realtime stream alone
    cohereStreaming,    ///< the meeting transcriber's streaming-window mode
};

/// Exact, case-sensitive comparison of the id; unknown ids are chunked. Pure.
MeetingTranscriptionRoute routeForVoiceModel(const QString& voiceModelID);

/// The model name the Deepgram realtime connection asks for; "nova-2" for any
/// id it does not list. Pure.
QString deepgramModelName(const QString& voiceModelID);

} // namespace velm
