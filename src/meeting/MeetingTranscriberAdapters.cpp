/*
 * Adapts the meeting transcriber's ports to application services: each call repackages its
 * arguments, awaits the service and converts the answer back. A missing result is passed on as an
 * empty optional or an unset field, not as an exception raised here. The adapters keep no state
 * between calls beyond references, a pointer and the roster callback, so the services must outlive
 * them.
 */
#include "meeting/MeetingTranscriberAdapters.h"

#include "cloud/CalendarService.h"
#include "transcription/CohereTranscribeManager.h"
#include "transcription/VelmovocabAudioRunner.h"
#include "transcription/VoiceModelStage.h"

#include <QDateTime>

namespace velm {

QCoro::Task<VoiceModelStageOutput> VoiceModelStageMeetingVoiceModel::transcribe(MeetingTranscriptionRequest request)
{
    VoiceModelStageRequest stageRequest;
    stageRequest.samples = std::move(request.samples);
    stageRequest.mode = std::move(request.mode);
    stageRequest.model = std::move(request.model);
    stageRequest.vocabulary = std::move(request.vocabulary);
    stageRequest.wordTimestamps = true; // speakers are attributed word by word
    LanguageHint hint;
    if (request.hint) {
        hint.candidates = request.hint->candidates;
        hint.languageLogPrior = request.hint->logPrior;
    }
    // A fixed language goes into both the hint and the mode. The write to the mode has to follow
    // the move of request.mode above, which would otherwise overwrite it.
    if (request.language) {
        hint.lockedLanguage = request.language;
        stageRequest.mode.language = *request.language;
    }
    // With neither a hint nor a language the stage gets no hint at all, rather than an empty one.
    if (request.hint || request.language)
        stageRequest.languageHint = std::move(hint);
    stageRequest.leaseLabel = std::move(request.label);
    stageRequest.priority = ProcessingPriority::deferrable;
    stageRequest.stop = request.stop;
    auto transcribing = m_stage.transcribe(std::move(stageRequest));
    co_return co_await transcribing;
}

QCoro::Task<std::optional<std::vector<RecordingSegment>>>
VelmovocabMeetingAligner::align(std::vector<float> samples, QString text, QString language)
{
    auto decoding = m_runner.decode(std::move(samples));
    std::optional<PhonemeDecode> decoded = co_await decoding;
    if (!decoded)
        co_return std::nullopt;
    // Takes the decode apart from the optional by move, so decoded must not be read after this
    // line.
    auto aligning = m_runner.alignWords(std::move(*decoded), std::move(text), std::move(language));
    const std::optional<QList<RecordingSegment>> aligned = co_await aligning;
    if (!aligned)
        co_return std::nullopt;
    co_return std::vector<RecordingSegment>(aligned->begin(), aligned->end());
}

// Roster names come first and attendees are appended, so a person in both lists appears twice.
// Either source may be absent.
QStringList CalendarMeetingNames::nameCandidates()
{
    QStringList names = m_roster ? m_roster() : QStringList();
    if (m_calendar) {
        if (const auto event = m_calendar->meetingEvent(QDateTime::currentDateTimeUtc()))
            names += event->attendees;
    }
    return names;
}

QCoro::Task<MeetingLanguageIdentifier::Identification>
ConformerMeetingLanguageIdentifier::identify(QString voiceModelID, std::vector<float> samples, QSet<QString> candidates,
                                             QMap<QString, float> logPrior)
{
    auto identifying = m_manager.identifyLanguage(std::move(voiceModelID), std::move(samples), std::move(candidates),
                                                  std::move(logPrior));
    const auto found = co_await identifying;
    Identification identification;
    if (found) {
        // An empty language string becomes an unset language, while the probability and the log
        // values are still passed on.
        if (!found->language.isEmpty())
            identification.language = found->language;
        identification.probability = found->probability;
        identification.logProbs = found->logPosteriors;
    }
    co_return identification;
}

} // namespace velm
