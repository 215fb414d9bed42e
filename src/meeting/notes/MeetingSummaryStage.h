#pragma once

#include "catalog/Model.h"
#include "history/MeetingSummaryOutput.h"
#include "meeting/notes/MeetingSummaryContextFit.h"
#include "meeting/notes/MeetingSummaryPrompt.h"
#include "meeting/notes/MeetingTemplate.h"
#include "modes/Mode.h"
#include "processing/GenerationResult.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace velm {

class CloudState;
class CompletedLineStreamer;
class RunnerLeaseManager;
class VelmoLLM;

/// The local language-model runner as the meeting notes use it.
class SummaryLocalRunner : public SummaryTokenCounter {
public:
    /// (text so far, newest piece), on the main thread.
    using PieceHandler = std::function<void(const QString& textSoFar, const QString& piece)>;
    /// Throws VelmoLLMException; cancelled after cancel().
    virtual QCoro::Task<GenerationResult> generate(QList<ChatMessage> messages, PieceHandler onPiece) = 0;
    /// Asks a running generation to stop and returns at once; nothing when
    /// none runs. Any thread.
    virtual void cancel() = 0;
};

/// The application's VelmoLLM as the notes' runner.
class VelmoLLMSummaryRunner final : public SummaryLocalRunner {
public:
    explicit VelmoLLMSummaryRunner(VelmoLLM& runner) : m_runner(runner) {}
    QCoro::Task<int> countTokens(QString text) override;
    QCoro::Task<GenerationResult> generate(QList<ChatMessage> messages, PieceHandler onPiece) override;
    void cancel() override;

private:
    VelmoLLM& m_runner;
};

/// Writes a meeting's notes from its transcript and a template with the
/// mode's language model: the local runner under the shared lease (giving
/// way to dictation), or a cloud model. Never throws: a failure or a
/// cancellation gives the transcript as notes and `succeeded` false.
/// The meeting session controller calls `run` when a meeting stops (with the
/// template of its selected key, else the store's default), and the history
/// calls it to write a saved meeting's notes with another template.
class MeetingSummaryStage {
public:
    struct Dependencies {
        std::function<std::optional<Model>(const QString& id)> languageModel;
        SummaryLocalRunner& runner;
        RunnerLeaseManager& leases;
        /// Makes the runner hold the model; called after every lease grant.
        std::function<QCoro::Task<>(Model)> loadModel;
        CloudState& cloudState;
        std::chrono::milliseconds cloudTimeout = std::chrono::seconds(120);
    };

    struct Request {
        Mode mode;
        std::optional<MeetingTemplate> meetingTemplate;
        QString transcript;
        QString notes;
        QString currentTitle;
        std::optional<QString> primaryLanguage; ///< None: decided from the transcript.
        std::optional<QString> secondaryLanguage;
        MeetingSummaryPrompt::MeetingContext context;
        /// The notes so far up to their last completed line; main thread.
        std::function<void(const QString&)> onCompletedLines;
        std::stop_token cancel;
    };

    static constexpr const char* kSmallLocalModelID = "tiny-aya-global-q4_k_m";
    static constexpr const char* kLeaseLabel = "meeting-summary";

    /// Main thread only.
    static QCoro::Task<MeetingSummaryOutput> run(Request request, Dependencies& dependencies);

    /// What one local pass produced.
    struct LocalAnswer {
        QString text;
        QString promptText;
    };
    /// The local notes pass (the topics pass when `topicsOnly`), restarted
    /// whenever it steps aside for interactive work. Throws on failure.
    static QCoro::Task<LocalAnswer> runLocalPass(MeetingSummaryPrompt::Inputs inputs, Model model, bool topicsOnly,
                                                 CompletedLineStreamer& streamer, Dependencies& dependencies,
                                                 std::stop_token cancel);
};

} // namespace velm
