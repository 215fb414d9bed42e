#pragma once

#include "catalog/Model.h"
#include "meeting/MeetingLanguageTracker.h"
#include "modes/Mode.h"
#include "transcription/RecordingSegment.h"
#include "transcription/VoiceModelStageOutput.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <optional>
#include <stop_token>
#include <vector>

// What the meeting transcriber needs of its neighbours, each behind a small
// interface: the composition root adapts the real services, tests script them.

namespace velm {

/// Wall-clock seconds and sleeps. The transcriber's poll, backoffs, stop
/// deadline and save throttle all read this clock, so tests run them in fake
/// time. Main thread.
class MeetingClock {
public:
    virtual ~MeetingClock() = default;
    /// Seconds since 1970.
    virtual double now() const = 0;
    /// Completes after `seconds` of this clock's time.
    virtual QCoro::Task<> sleep(double seconds) = 0;
};

/// The real clock: system time and Qt timers.
class SystemMeetingClock final : public MeetingClock {
public:
    double now() const override;
    QCoro::Task<> sleep(double seconds) override;
};

/// One transcription of meeting audio by the meeting's voice model.
struct MeetingTranscriptionRequest {
    std::vector<float> samples; ///< 16 kHz mono.
    Mode mode;
    std::optional<Model> model;
    QStringList vocabulary;
    std::optional<QString> language;         ///< Forced language, or none.
    std::optional<MeetingLanguageHint> hint; ///< Candidates and log prior, or none.
    QString label;                           ///< "meeting-chunk", "meeting-chunk-revision", "meeting-stream".
    std::stop_token stop;
};

/// The voice-model stage as the meeting transcriber calls it. Throws the
/// engine's error. Main thread.
class MeetingVoiceModel {
public:
    virtual ~MeetingVoiceModel() = default;
    virtual QCoro::Task<VoiceModelStageOutput> transcribe(MeetingTranscriptionRequest request) = 0;
};

/// People's names of the running meeting (call roster, then calendar
/// attendees), unfiltered. Main thread.
class MeetingNameSource {
public:
    virtual ~MeetingNameSource() = default;
    virtual QStringList nameCandidates() = 0;
};

/// Aligns a known text to audio: segments with word timings relative to the
/// first sample given, or none when no aligner is loaded or nothing aligned.
/// Main thread.
class MeetingForcedAligner {
public:
    virtual ~MeetingForcedAligner() = default;
    virtual QCoro::Task<std::optional<std::vector<RecordingSegment>>> align(std::vector<float> samples, QString text,
                                                                            QString language) = 0;
};

/// A speaker pass over a whole recording that labels the segments; returns
/// them unchanged when it cannot run or finds nothing. Never throws. Main thread.
class MeetingBatchDiarizer {
public:
    virtual ~MeetingBatchDiarizer() = default;
    virtual QCoro::Task<std::vector<RecordingSegment>> diarize(std::vector<float> samples,
                                                               std::vector<RecordingSegment> segments) = 0;
};

/// The batch diarizer until one is built: the segments stay as they are.
class UnchangedSegmentsDiarizer final : public MeetingBatchDiarizer {
public:
    QCoro::Task<std::vector<RecordingSegment>> diarize(std::vector<float> samples,
                                                       std::vector<RecordingSegment> segments) override;
};

/// Spoken-language identification of a short probe. Throws when it cannot run.
/// Main thread.
class MeetingLanguageIdentifier {
public:
    struct Identification {
        std::optional<QString> language;
        float probability = 0;
        QMap<QString, float> logProbs;
    };
    virtual ~MeetingLanguageIdentifier() = default;
    virtual QCoro::Task<Identification> identify(QString voiceModelID, std::vector<float> samples,
                                                 QSet<QString> candidates, QMap<QString, float> logPrior) = 0;
};

} // namespace velm
