/*
 * Takes a finished transcript, runs the mode's language model over it when there is one, and gives
 * the completion either the model's answer or the raw transcript. The work starts on a later event
 * loop turn and then splits: a cloud request driven by callbacks and guarded by an inactivity
 * timer, or a local runner used under a lease. Failures, timeouts and empty answers fall back to
 * the transcript, so the user's words are still delivered. The stage may be destroyed while work
 * is pending, so callbacks and resumed coroutines check a QPointer before they use it.
 */
#include "dictation/LanguageModelStage.h"

#include "dictation/ApplicationState.h"
#include "dictation/DictationCompletion.h"
#include "processing/CancellationError.h"
#include "processing/K4MiniProcessor.h"
#include "processing/Prompt.h"
#include "processing/PromptRenderer.h"
#include "processing/PromptedLanguageModelProcessor.h"
#include "processing/RunnerLeaseManager.h"
#include "processing/VelmoLLMError.h"
#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/ResumeOnceGuard.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace velm {

namespace {

/// The error the crash reporter gets for a failed or silent cloud answer.
void reportCloudFailure(int code, const QString& description)
{
    // Code 2 marks a timeout; code 0 covers a reported error and an empty answer.
    crashReporter().captureError(DomainError(QStringLiteral("CloudLLM"), code, description));
}

} // namespace

// State of one cloud request, shared by its handlers and the watchdog. Whoever consumes the guard
// first delivers the result; the others find it consumed and do nothing, so one transcript is
// completed once.
struct LanguageModelStage::CloudRun {
    ResumeOnceGuard guard;
    qint64 lastActivityMs = 0;
    std::stop_source stop;
    QPointer<QTimer> watchdog;
    QString transcript;
    Mode mode;
    QString prompt;
    qint64 startMs = 0;
};

LanguageModelStage::LanguageModelStage(Dependencies dependencies, Config config, QObject* parent)
    : QObject(parent), m_progress(dependencies.progress), m_modes(dependencies.modes),
      m_languageModels(dependencies.languageModels), m_sessions(dependencies.sessions),
      m_completion(dependencies.completion), m_leases(dependencies.leases), m_state(dependencies.state),
      m_bus(dependencies.bus), m_config(std::move(config))
{
}

LanguageModelStage::~LanguageModelStage() = default;

qint64 LanguageModelStage::now() const
{
    return m_config.nowMs ? m_config.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

// Announces the end of the recording first, also for an empty transcript, and only then decides
// whether a language model is needed.
void LanguageModelStage::handleTranscriptionComplete(const QString& transcript)
{
    m_state.recordingActiveType.reset();
    m_bus.postOnMain(notifications::recordingComplete);
    const Mode mode = m_modes.activeMode();
    if (!mode.usesLanguageModel() || transcript.isEmpty()) {
        m_completion.handleCompletion(transcript, mode, false, {}, 0);
        return;
    }
    // Captured now, run on the next turn: the engine's callback returns at once.
    PromptContext context = m_progress.enginePromptContext();
    std::optional<DictationSessionInfo> session = m_sessions.currentDictationSession();
    QPointer<LanguageModelStage> self(this);
    // The task returned by the call is not kept: a QCoro task starts at once and runs on without
    // being awaited.
    QTimer::singleShot(0, this, [self, transcript, mode, context, session] {
        if (self)
            self->runLanguageModelStage(transcript, mode, context, session);
    });
}

// Common exit to the completion. An unprocessed text goes without prompt and with duration 0; a
// processed one carries the time since the stage began, so a start at 1000 and an end at 3500 give
// 2500 ms.
void LanguageModelStage::handOn(const QString& text, const Mode& mode, bool processed, const QString& prompt,
                                qint64 startMs)
{
    if (!processed) {
        m_completion.handleCompletion(text, mode, false, {}, 0);
        return;
    }
    m_completion.handleCompletion(text, mode, true, prompt, now() - startMs);
}

// The parameters are taken by value because the coroutine may suspend, and references to the
// caller's objects could then dangle.
QCoro::Task<void> LanguageModelStage::runLanguageModelStage(QString transcript, Mode mode, PromptContext context,
                                                            std::optional<DictationSessionInfo> session)
{
    const qint64 startMs = now();
    // Both the active mode and the session must say that the bundled model was used. Its answer is
    // already in the session, so no second model runs; without an answer the transcript is used.
    if (m_modes.activeModeUsesBundledLanguageModel() && session && session->usedBundledLanguageModel) {
        handOn(session->llmResult.value_or(transcript), mode, false, {}, startMs);
        co_return;
    }
    const std::optional<Model> model = m_languageModels.languageModel(mode.languageModelID);
    if (!model) {
        logErrorMessage(QStringLiteral("Language model not found for ID: ") + mode.languageModelID +
                        QStringLiteral(" \u2014 falling back to raw transcription"));
        handOn(transcript, mode, false, {}, startMs);
        co_return;
    }
    // On the cloud path this text is the request itself. On the local path the processor gets
    // transcript, mode and context, and this prompt is only passed on with the result.
    const QString prompt =
        PromptRenderer::systemPrompt(mode.effectivePrompt(Prompt::promptTexts()), transcript, context);
    if (model->isCloud()) {
        runCloudBranch(transcript, mode, prompt, startMs);
        co_return;
    }
    auto local = runLocalBranch(transcript, mode, context, *model, prompt, startMs);
    co_await local;
}

// Returns as soon as the request is started; the result arrives later through one of the handlers
// or the watchdog.
void LanguageModelStage::runCloudBranch(const QString& transcript, const Mode& mode, const QString& prompt,
                                        qint64 startMs)
{
    auto run = std::make_shared<CloudRun>();
    run->transcript = transcript;
    run->mode = mode;
    run->prompt = prompt;
    run->startMs = startMs;
    run->lastActivityMs = startMs;

    // Created and started before the request, so a handler called straight away already finds a
    // timer to stop. The stage is its parent, so it goes with the stage.
    auto* watchdog = new QTimer(this);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, [this, run] { checkCloudWatchdog(run); });
    run->watchdog = watchdog;
    // A poll interval above zero makes the timer check at that fixed pace; otherwise it first
    // fires when the whole limit could have passed.
    watchdog->start(int(m_config.watchdogPollMs > 0 ? m_config.watchdogPollMs : m_config.cloudInactivityLimitMs));

    QPointer<LanguageModelStage> self(this);
    CloudCompletionHandlers handlers;
    handlers.onDelta = [self, run](const QString& textSoFar) {
        // A piece arriving after the result was delivered must not replace the text shown, so it
        // is dropped. An accepted piece also counts as activity and postpones the timeout.
        if (!self || run->guard.isConsumed())
            return;
        run->lastActivityMs = self->now();
        self->showPartialLanguageModelOutput(textSoFar, run->mode);
    };
    handlers.onComplete = [self, run](const QString& answer) {
        if (!self || !run->guard.tryConsume())
            return;
        self->finishCloudRun(run);
        // The cleaned text serves only to detect an answer without content; the answer is handed
        // on as received.
        if (DictationCompletion::cleanedText(answer, run->mode.type).isEmpty()) {
            logErrorMessage("Cloud language model returned no text, falling back to raw transcription");
            reportCloudFailure(0, QStringLiteral("The language model returned no text"));
            self->handOn(run->transcript, run->mode, false, {}, run->startMs);
            return;
        }
        self->handOn(answer, run->mode, true, run->prompt, run->startMs);
    };
    handlers.onError = [self, run](const QString& message) {
        if (!self || !run->guard.tryConsume())
            return;
        self->finishCloudRun(run);
        logErrorMessage(QStringLiteral("Cloud language model failed, falling back to raw transcription: ") + message);
        reportCloudFailure(0, message);
        self->handOn(run->transcript, run->mode, false, {}, run->startMs);
    };
    m_languageModels.streamCloudCompletion(prompt, std::move(handlers), run->stop.get_token());
}

// Measures silence, not total time. With a limit of 10000 ms and the last piece at 7000, the check
// at 10000 finds 7000 left and waits again; at 17000 nothing is left and the run times out.
void LanguageModelStage::checkCloudWatchdog(const std::shared_ptr<CloudRun>& run)
{
    if (run->guard.isConsumed()) {
        finishCloudRun(run);
        return;
    }
    const qint64 remaining = m_config.cloudInactivityLimitMs - (now() - run->lastActivityMs);
    if (remaining > 0) {
        run->watchdog->start(int(m_config.watchdogPollMs > 0 ? m_config.watchdogPollMs : remaining));
        return;
    }
    // Consumed before the request is stopped, so that an error reported because of the stop is
    // ignored and the transcript is not delivered twice.
    if (!run->guard.tryConsume())
        return;
    finishCloudRun(run);
    // The request is ended too, so that it does not stay open for nothing.
    run->stop.request_stop();
    logErrorMessage("Cloud language model timed out \u2014 falling back to raw transcription");
    reportCloudFailure(2, QStringLiteral("Cloud LLM stage timed out"));
    handOn(run->transcript, run->mode, false, {}, run->startMs);
}

void LanguageModelStage::finishCloudRun(const std::shared_ptr<CloudRun>& run)
{
    // The pointer is null after an earlier call or once the timer is gone, so calling this again
    // does nothing. Deletion is deferred because this may run inside the timer's own timeout.
    if (run->watchdog) {
        run->watchdog->stop();
        run->watchdog->deleteLater();
        run->watchdog.clear();
    }
}

// Acquires the runner, loads the model, processes the transcript and releases the runner. Once the
// lease is held, the paths out must release it, including the one where the stage no longer
// exists.
QCoro::Task<void> LanguageModelStage::runLocalBranch(QString transcript, Mode mode, PromptContext context, Model model,
                                                     QString prompt, qint64 startMs)
{
    QPointer<LanguageModelStage> self(this);
    // A reference of its own, because the lease must still be released after a suspension during
    // which the stage was destroyed; the lease manager must therefore outlive the stage.
    RunnerLeaseManager& leases = m_leases;
    const QString label = QLatin1String(kLeaseLabel);

    const std::optional<LocalGenerateFunction> generate = m_languageModels.localGenerateFunction();
    if (!generate) {
        handleLocalFailure(std::make_exception_ptr(DomainError(QStringLiteral("VelmoLLM"), 0,
                                                               QStringLiteral("The local runner is not available"))),
                           transcript, mode, startMs);
        co_return;
    }
    std::unique_ptr<LanguageModelProcessor> processor;
    if (model.id == QLatin1String(kK4MiniModelID))
        processor = std::make_unique<K4MiniProcessor>(*generate);
    else
        processor = std::make_unique<PromptedLanguageModelProcessor>(*generate, model);

    // Keeps an error beyond its catch block, so that cleanup and fallback are written once after
    // it.
    std::exception_ptr failure;
    try {
        auto acquire = leases.acquire(LocalRunner::velmoLLM, ProcessingPriority::interactive, label);
        co_await acquire;
    } catch (...) {
        failure = std::current_exception();
    }
    // The lease was not obtained, so there is nothing to release here.
    if (failure) {
        if (self)
            self->handleLocalFailure(failure, transcript, mode, startMs);
        co_return;
    }
    if (!self) {
        leases.release(LocalRunner::velmoLLM, label);
        co_return;
    }

    // Pieces may come from the runner's thread; a late one never overwrites
    // the final text.
    auto finished = std::make_shared<bool>(false);
    // The piece is queued to the stage's thread, and the finished flag is read when it is handled
    // there, not when it is sent. A piece queued just before the answer but handled after it is
    // therefore dropped.
    auto onToken = [self, mode, finished](const QString& textSoFar) {
        QObject* target = self.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [self, mode, finished, textSoFar] {
                if (self && !*finished)
                    self->showPartialLanguageModelOutput(textSoFar, mode);
            },
            Qt::QueuedConnection);
    };

    QString answer;
    // Loading comes before processing within one try block, so a failure of either reaches the
    // same release below.
    try {
        auto load = m_languageModels.loadLocalLanguageModel(model);
        co_await load;
        // The stage went away during the load: throwing skips the processing and still passes
        // through the release.
        if (!self)
            throw CancellationError();
        auto processing = processor->process(transcript, mode, context, onToken);
        answer = co_await processing;
    } catch (...) {
        failure = std::current_exception();
    }
    *finished = true;
    // Reached after success and failure alike, and before the check of the stage, so the runner is
    // free for others in either case.
    leases.release(LocalRunner::velmoLLM, label);
    if (!self)
        co_return;
    if (failure) {
        self->handleLocalFailure(failure, transcript, mode, startMs);
        co_return;
    }
    if (DictationCompletion::cleanedText(answer, mode.type).isEmpty()) {
        logErrorMessage("Local language model returned no text, falling back to raw transcription");
        self->handOn(transcript, mode, false, {}, startMs);
        co_return;
    }
    self->handOn(answer, mode, true, prompt, startMs);
}

// Logs the reason and delivers the raw transcript. A cancellation is logged as an ordinary
// message, other errors as errors with the time elapsed.
void LanguageModelStage::handleLocalFailure(std::exception_ptr error, const QString& transcript, const Mode& mode,
                                            qint64 startMs)
{
    if (isVelmoLLMCancellation(error) || isCancellation(error)) {
        logMessage("Local language model cancelled, falling back to raw transcription");
    } else {
        const QString line = QStringLiteral("Local language model failed after %1ms, falling back to raw transcription")
                                 .arg(now() - startMs);
        try {
            // An exception_ptr cannot be inspected directly; rethrowing it here lets the handlers
            // sort it by type.
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            logError(line, exception);
        } catch (...) {
            logErrorMessage(line + QStringLiteral(": unknown error"));
        }
    }
    handOn(transcript, mode, false, {}, startMs);
}

void LanguageModelStage::showPartialLanguageModelOutput(const QString& text, const Mode& mode)
{
    // Modes with realtime output do not show partial answers here.
    if (mode.realtimeOutput)
        return;
    // The text is set before the state, so the switch to printing already finds something to show.
    // The state is set only when it differs, not again for later pieces.
    m_progress.setEngineResultText(DictationCompletion::cleanedText(text, mode.type));
    if (m_progress.engineState() != RecordingState::printing)
        m_progress.setEngineState(RecordingState::printing);
}

} // namespace velm
