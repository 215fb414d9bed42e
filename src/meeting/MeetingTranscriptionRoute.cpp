/*
 * Turns voice model ids into a meeting route and a Deepgram model name through plain lookups, so a
 * new id must be listed in each function that should know it.
 */
#include "meeting/MeetingTranscriptionRoute.h"

#include <QStringList>

namespace velm {

MeetingTranscriptionRoute routeForVoiceModel(const QString& voiceModelID)
{
    // Built on the first call and then reused; C++ runs this initialisation once even if several
    // threads arrive together.
    static const QStringList deepgram{QStringLiteral("vl-deepgram-nova-2"),
                                      QStringLiteral("vl-deepgram-nova-2-medical"),
                                      QStringLiteral("vl-deepgram-nova-3")};
    static const QStringList nvidia{QStringLiteral("nvidia_parakeet-v2_476MB"),
                                    QStringLiteral("nvidia_parakeet-v3_494MB"),
                                    QStringLiteral("nvidia_parakeet-ja_483MB")};
    if (voiceModelID == u"vl-elevenlabs-scribe")
        return MeetingTranscriptionRoute::elevenLabsRealtime;
    if (deepgram.contains(voiceModelID))
        return MeetingTranscriptionRoute::deepgramRealtime;
    if (nvidia.contains(voiceModelID))
        return MeetingTranscriptionRoute::nvidiaRealtime;
    if (voiceModelID == u"cohere-transcribe-q4")
        return MeetingTranscriptionRoute::cohereStreaming;
    return MeetingTranscriptionRoute::chunked;
}

QString deepgramModelName(const QString& voiceModelID)
{
    if (voiceModelID == u"vl-deepgram-nova-2-medical")
        return QStringLiteral("nova-2-medical");
    if (voiceModelID == u"vl-deepgram-nova-3")
        return QStringLiteral("nova-3");
    // The plain nova-2 id has no test of its own and ends here together with the unlisted ones.
    return QStringLiteral("nova-2");
}

} // namespace velm
