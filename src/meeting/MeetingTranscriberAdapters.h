#pragma once

#include "meeting/MeetingTranscriberPorts.h"

#include <functional>

namespace velm {

class CalendarService;
class CohereTranscribeManager;
class VelmovocabAudioRunner;
class VoiceModelStage;

// The meeting transcriber's ports over the application's own services; the
// composition root builds one of each per meeting.

/// Every meeting transcription through the voice-model stage, as a
/// deferrable, word-timed run with the chunk's language choice.
class VoiceModelStageMeetingVoiceModel final : public MeetingVoiceModel {
public:
    explicit VoiceModelStageMeetingVoiceModel(VoiceModelStage& stage) : m_stage(stage) {}
    QCoro::Task<VoiceModelStageOutput> transcribe(MeetingTranscriptionRequest request) override;

private:
    VoiceModelStage& m_stage;
};

/// The vocabulary engine as the forced aligner of the final pass.
class VelmovocabMeetingAligner final : public MeetingForcedAligner {
public:
    explicit VelmovocabMeetingAligner(VelmovocabAudioRunner& runner) : m_runner(runner) {}
    QCoro::Task<std::optional<std::vector<RecordingSegment>>> align(std::vector<float> samples, QString text,
                                                                    QString language) override;

private:
    VelmovocabAudioRunner& m_runner;
};

/// The meeting's people: the call roster, then the attendees of the
/// calendar event around now.
class CalendarMeetingNames final : public MeetingNameSource {
public:
    explicit CalendarMeetingNames(CalendarService* calendar) : m_calendar(calendar) {}
    QStringList nameCandidates() override;
    /// The roster's names as the call application shows them; empty: none.
    void setRosterNames(std::function<QStringList()> roster) { m_roster = std::move(roster); }

private:
    CalendarService* m_calendar;
    std::function<QStringList()> m_roster;
};

/// Language identification by the conformer recogniser.
class ConformerMeetingLanguageIdentifier final : public MeetingLanguageIdentifier {
public:
    explicit ConformerMeetingLanguageIdentifier(CohereTranscribeManager& manager) : m_manager(manager) {}
    QCoro::Task<Identification> identify(QString voiceModelID, std::vector<float> samples, QSet<QString> candidates,
                                         QMap<QString, float> logPrior) override;

private:
    CohereTranscribeManager& m_manager;
};

} // namespace velm
