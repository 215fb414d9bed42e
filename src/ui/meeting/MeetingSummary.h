#pragma once

#include "history/MeetingSummaryOutput.h"
#include "history/Recording.h"
#include "ui/kit/DelayScheduler.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class MeetingEditsWriter;
class MeetingViewModel;
struct MeetingSession;
struct MeetingViewModelServices;

/// The notes of one window's meeting: partial texts revealed a few
/// characters per tick, the completion sequence, failures ending quietly,
/// switching between the notes of the meeting's templates and writing them
/// again. What it shows is the model's announced state. Main thread only.
class MeetingSummary {
public:
    static constexpr double kRevealInterval = 1.0 / 30;
    static constexpr double kCompletionReadyDelay = 0.5;
    static constexpr double kCompletionGlowDelay = 0.72;

    /// What the notes change in their model beyond its public face: the
    /// reveal's and the completion's ticks, the meeting's texts, and the
    /// writes into its folder.
    class Port {
    public:
        virtual const MeetingViewModelServices& services() const = 0;
        virtual std::shared_ptr<DelayScheduler::Handle> schedule(double seconds, std::function<void()> work) = 0;
        virtual void updateSession(const std::function<void(MeetingSession&)>& change) = 0;
        /// Runs a write of the meeting's files, counted among its writes in flight.
        virtual void runWrite(std::function<QCoro::Task<bool>()> write) = 0;
        virtual MeetingEditsWriter& edits() = 0;

    protected:
        ~Port() = default;
    };

    MeetingSummary(MeetingViewModel& model, Port& port);
    ~MeetingSummary();
    MeetingSummary(const MeetingSummary&) = delete;
    MeetingSummary& operator=(const MeetingSummary&) = delete;

    bool streamedSummaryIsFinal = false;
    const QString& streamedSummaryTarget() const { return m_streamedSummaryTarget; }
    const std::optional<std::pair<QString, QString>>& streamingSummaryRestore() const
    {
        return m_streamingSummaryRestore;
    }

    // Arrival, reveal and completion.
    void applySummary(const QString& text);
    void applyFinalSummary(const MeetingSummaryOutput& output);
    void finishFailedSummary();
    void completeSummary();
    void streamSummary(const QString& target);
    void stopSummaryReveal();
    void restoreStreamedSummary();
    void beginSummaryProcessing();
    void endSummaryProcessing();
    /// One reveal step; the reveal timer calls it every 1/30 s.
    void advanceSummaryReveal();
    /// Drops a running regeneration (the shown text stays).
    void cancelSummaryRegeneration();
    /// Stops the completion sequence where it is.
    void cancelCompletion();

    // Templates and regeneration. Each of the three first gives up notes
    // being written again, as if they had failed (see the model's canChangeTemplate).
    void selectTemplate(const std::optional<QString>& key);
    void generateTemplateSummary(const QString& key);
    void regenerateSummary();
    /// Gives up the notes being written again: nothing of them is stored or
    /// shown, and the window shows what it showed before they were asked for.
    void abandonRegeneration();
    /// Writes the shown meeting's notes again with a template; `onFailure`
    /// when no notes came of it, `onComplete` with the output when they did.
    void regenerate(const QString& templateKey, std::function<void()> onFailure,
                    std::function<void(const Recording&, const MeetingSummaryOutput&)> onComplete);

private:
    void scheduleRevealTick();
    QCoro::Task<void> runRegeneration(QUuid id, QString templateKey, QString transcript, Recording recording,
                                      std::shared_ptr<std::stop_source> stop, std::function<void()> onFailure,
                                      std::function<void(const Recording&, const MeetingSummaryOutput&)> onComplete);
    void adoptTemplateSummary(Recording recording, const MeetingSummaryOutput& output, const QString& key,
                              const QString& name);
    void adoptDefaultSummary(Recording recording, const MeetingSummaryOutput& output);

    MeetingViewModel& m_model;
    Port& m_port;
    std::optional<std::pair<QString, QString>> m_streamingSummaryRestore;
    QString m_streamedSummaryTarget;
    double m_streamRevealBudget = 0;
    std::shared_ptr<DelayScheduler::Handle> m_streamRevealTimer;
    std::shared_ptr<DelayScheduler::Handle> m_completionTask;
    std::shared_ptr<std::stop_source> m_regenerationStop;
    /// What puts back the window's state from before the running regeneration.
    std::function<void()> m_regenerationUndo;
};

} // namespace velm
