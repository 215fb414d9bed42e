#pragma once

#include "history/Recording.h"
#include "meeting/session/MeetingSession.h"
#include "ui/tour/flow/MeetingsOnboardingStep.h"
#include "ui/tour/flow/MeetingsTourTexts.h"
#include "ui/tour/scenes/ProductSurfacePlayback.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velm {

class DelayScheduler;
class MeetingViewModel;

/// Plays the tour's sample meeting into a presentation-only meeting model in
/// step with the tour: the transcript revealed as if spoken, the private
/// notes typed, the recording finished with its summary, the template
/// picker opened. Nothing is recorded or stored. Its timed steps run on the
/// given scheduler and simply stop when cancelled, when the playback is
/// gone or when the model no longer records. Main thread only.
class MeetingsOnboardingPlayback : public ProductSurfacePlayback {
    Q_OBJECT
public:
    static constexpr double kFrameDelay = 0.9;
    static constexpr double kSpeakingTail = 1.2;
    static constexpr double kNotesLead = 0.45;
    static constexpr int kFrameCharacters = 20;
    static constexpr double kSampleDuration = 156;

    struct Environment {
        DelayScheduler& delays;
        /// The wall clock (the meeting timer and the waveform read it).
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        /// The tour's language; "ja…" reveals the transcript in word chunks.
        QString language = MeetingsTourTexts::tourLanguage();
    };

    explicit MeetingsOnboardingPlayback(Environment environment, QObject* parent = nullptr);
    ~MeetingsOnboardingPlayback() override;

    MeetingViewModel& vm() const { return *m_vm; }
    bool isSpeaking() const override { return m_isSpeaking; }
    std::optional<MeetingsOnboardingStep> step() const { return m_step; }
    /// Whether a reveal or typing step is waiting on the scheduler.
    bool hasRunningTasks() const;
    const MeetingsTourTexts& texts() const { return m_texts; }

    /// Puts the model into the state of `step`.
    void apply(MeetingsOnboardingStep step, bool animatesTranscript, bool reduceMotion);
    /// The same, as the embedded meeting window asks for it.
    void apply(TourStep step, bool animatesTranscript, bool reduceMotion) override;
    /// Off screen: the playhead pauses where it is and a step still
    /// animating starts again at the next apply.
    void suspend() override;
    /// Ends all motion; `freeze` keeps the window as it is for a transition.
    void stop(bool freeze);

    // The sample meeting, in `texts`' language.
    static MeetingSession sampleSession(const MeetingsTourTexts& texts);
    static QStringList sampleSpeakerNames(const MeetingsTourTexts& texts);
    static QString sampleSummary(const MeetingsTourTexts& texts, const std::optional<QString>& templateKey);
    static Recording sampleRecording(const MeetingsTourTexts& texts);
    /// 12 October 2026, 10:24, local time.
    static QDateTime sampleDate();
    static QString sampleStartLabel(const QLocale& locale);
    /// The frames of a line: its first 20, 40, … characters (the whole line last).
    static std::vector<MeetingTranscriptSegment> frames(const MeetingTranscriptSegment& line);
    /// The growing texts of a Japanese line and the wait after each, cut at
    /// word ends (ICU) and punctuation, together lasting at least `duration`.
    static std::vector<std::pair<QString, double>> japaneseRevealChunks(const QString& text, double duration);
    /// Seconds each line takes in the Japanese reveal.
    static const std::vector<double>& japaneseLineDurations();

private:
    struct Task;

    bool animates(bool animatesTranscript, bool reduceMotion) const;
    void applyStep(MeetingsOnboardingStep step, bool animatesTranscript, bool reduceMotion);
    void cancelTasks();
    void setSpeaking(bool speaking);
    void prepareRecording(MeetingsOnboardingStep step);
    void showReview();
    void finishRecordingIfNeeded();
    void completeSummaryIfNeeded();
    void startTranscriptReveal(int from);
    void startJapaneseReveal(int from);
    void startNotes(bool animated);
    void applyFrame(const MeetingTranscriptSegment& frame);
    MeetingSession sessionWithoutSummary() const;
    double modelSeconds() const;
    /// Runs `work` after `seconds` as part of `task`, unless the task has
    /// been cancelled or the playback is gone by then.
    void sleepThen(const std::shared_ptr<Task>& task, double seconds, std::function<void()> work);

    Environment m_env;
    MeetingsTourTexts m_texts;
    MeetingViewModel* m_vm;
    bool m_isSpeaking = false;
    std::optional<MeetingsOnboardingStep> m_step;
    std::shared_ptr<Task> m_transcriptTask;
    std::shared_ptr<Task> m_notesTask;
    bool m_summaryCompletionRequested = false;
    /// The review was playing when the surface went off screen.
    bool m_resumesPlayback = false;
};

} // namespace velm
