#pragma once

#include "dictation/CompletionEnvironment.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

class ApplicationState;
class DictationCompletion;
class NotificationCenter;
class RunnerLeaseManager;

struct LanguageModelStageConfig {
    /// The cloud answer is given up when this long passes without streamed
    /// text, counted from the stage start or the last delta.
    qint64 cloudInactivityLimitMs = 120000;
    /// How often the watchdog looks at the clock; 0: when the limit would pass.
    int watchdogPollMs = 0;
    /// Milliseconds of Unix time; the system clock when empty.
    std::function<qint64()> nowMs;
};

/// The dictation engine's completion callback and the language-model stage
/// behind it: when the active mode asks for a language model, the transcript
/// is rewritten by its cloud model (streamed, given up after a spell without
/// text) or its local model (under the runner's exclusive lease). Whatever
/// happens, exactly one text goes on to the completion step: the model's
/// answer when there is one, else the raw transcript. Failures are logged and
/// reported, never inserted. Main thread only.
class LanguageModelStage : public QObject {
    Q_OBJECT
public:
    using Config = LanguageModelStageConfig;

    /// The model id served by the small local clean-up processor.
    static constexpr const char* kK4MiniModelID = "k4-mini";
    static constexpr const char* kLeaseLabel = "llm-stage";

    struct Dependencies {
        DictationProgress& progress;
        CompletionModes& modes;
        LanguageModelAccess& languageModels;
        DictationSessionRecord& sessions;
        DictationCompletion& completion;
        RunnerLeaseManager& leases;
        ApplicationState& state;
        NotificationCenter& bus;
    };

    explicit LanguageModelStage(Dependencies dependencies, Config config = {}, QObject* parent = nullptr);
    ~LanguageModelStage() override;

    /// The engine delivered a dictation's transcript (resultDelivered): starts
    /// the stage, or hands the transcript on at once. Returns at once.
    void handleTranscriptionComplete(const QString& transcript);
    /// Runs the stage for one transcript; its only outcome is one call of the
    /// completion step.
    QCoro::Task<void> runLanguageModelStage(QString transcript, Mode mode, PromptContext context,
                                            std::optional<DictationSessionInfo> session);
    /// Shows a model's answer so far in the recording window.
    void showPartialLanguageModelOutput(const QString& text, const Mode& mode);

private:
    struct CloudRun;
    qint64 now() const;
    void handOn(const QString& text, const Mode& mode, bool processed, const QString& prompt, qint64 startMs);
    void runCloudBranch(const QString& transcript, const Mode& mode, const QString& prompt, qint64 startMs);
    void checkCloudWatchdog(const std::shared_ptr<CloudRun>& run);
    void finishCloudRun(const std::shared_ptr<CloudRun>& run);
    QCoro::Task<void> runLocalBranch(QString transcript, Mode mode, PromptContext context, Model model, QString prompt,
                                     qint64 startMs);
    void handleLocalFailure(std::exception_ptr error, const QString& transcript, const Mode& mode, qint64 startMs);

    DictationProgress& m_progress;
    CompletionModes& m_modes;
    LanguageModelAccess& m_languageModels;
    DictationSessionRecord& m_sessions;
    DictationCompletion& m_completion;
    RunnerLeaseManager& m_leases;
    ApplicationState& m_state;
    NotificationCenter& m_bus;
    Config m_config;
};

} // namespace velm
