// The local passes of the meeting notes: each attempt holds the shared runner
// through a deferrable lease and gives it up as soon as interactive work
// waits, then queues again and starts over.
#include "meeting/notes/MeetingSummaryCleanup.h"
#include "meeting/notes/MeetingSummaryStage.h"
#include "meeting/notes/SummaryGenerationGuards.h"

#include "processing/RunnerLeaseManager.h"
#include "processing/VelmoLLM.h"
#include "processing/VelmoLLMError.h"
#include "util/CancellationError.h"
#include "util/ControlCharacters.h"
#include "util/Logger.h"

#include <QDateTime>

namespace velm {

namespace {

/// Thrown inside an attempt when interactive work waits for the runner.
struct SteppedAside {};

/// The runner ended a generation with an error of its own.
class LocalGenerationError : public Error {
public:
    explicit LocalGenerationError(QString message) : m_message(std::move(message)) {}
    QString domain() const override { return QStringLiteral("MeetingSummaryStage.LocalGenerationError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override { return m_message; }

private:
    QString m_message;
};

QString stopReasonName(StopReason reason)
{
    switch (reason) {
    case StopReason::none: return QStringLiteral("none");
    case StopReason::eogToken: return QStringLiteral("eogToken");
    case StopReason::stopString: return QStringLiteral("stopString");
    case StopReason::maxTokens: return QStringLiteral("maxTokens");
    case StopReason::contextFull: return QStringLiteral("contextFull");
    case StopReason::tokenLimit: return QStringLiteral("tokenLimit");
    case StopReason::error: return QStringLiteral("error");
    case StopReason::cancelled: return QStringLiteral("cancelled");
    }
    // Reached only by a value the switch does not list.
    return QStringLiteral("none");
}

// Wall-clock time, so a clock change can distort a difference; the values serve only the log line.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Joins the prompt into one text with each role in brackets: a "system" message A and a "user"
// message B give "[system]\nA\n\n[user]\nB".
QString messagesText(const QList<ChatMessage>& messages)
{
    QStringList parts;
    for (const ChatMessage& message : messages)
        parts << u'[' + message.role + QStringLiteral("]\n") + message.content;
    return parts.join(QStringLiteral("\n\n"));
}

QString cleanedAnswer(const QString& text, const Model& model)
{
    // Lines are judged as they will be stored: every kind of break one line feed.
    QString cleaned = MeetingSummaryCleanup::removingEmptySections(
        MeetingSummaryCleanup::removingRepeatedLines(withoutControlCharacters(text)));
    // Stop words are removed wherever they occur, not only at the end, and after the line and
    // section cleaning.
    for (const QString& stopWord : model.stopWords.value_or(QStringList()))
        if (!stopWord.isEmpty())
            cleaned.remove(stopWord);
    // Trimmed last, since removing a stop word at the end can leave the line break that stood
    // before it.
    return cleaned.trimmed();
}

} // namespace

QCoro::Task<int> VelmoLLMSummaryRunner::countTokens(QString text)
{
    auto counting = m_runner.countTokens(std::move(text));
    const int tokens = co_await std::move(counting);
    co_return tokens;
}

QCoro::Task<GenerationResult> VelmoLLMSummaryRunner::generate(QList<ChatMessage> messages, PieceHandler onPiece)
{
    auto generation = m_runner.generateFromMessages(std::move(messages), std::nullopt, std::move(onPiece), {});
    GenerationResult result = co_await std::move(generation);
    co_return result;
}

// The runner is also the context object, so Qt drops the queued call if the runner is destroyed
// first.
void VelmoLLMSummaryRunner::cancel()
{
    // Returns at once: the stop runs on the runner's thread after the caller
    // (often the runner's own update) has returned, and resumes the waiting
    // generation from there rather than from inside the caller.
    QMetaObject::invokeMethod(
        &m_runner, [runner = &m_runner] { runner->cancelGeneration(); }, Qt::QueuedConnection);
}

// Each round acquires the lease, loads the model, fits the transcript, generates and releases.
// Only SteppedAside leads to another round; an answer or any other exception ends the call. A new
// round reuses nothing from the last one except the streamer, which has already been given that
// round's text.
QCoro::Task<MeetingSummaryStage::LocalAnswer>
MeetingSummaryStage::runLocalPass(MeetingSummaryPrompt::Inputs inputs, Model model, bool topicsOnly,
                                  CompletedLineStreamer& streamer, Dependencies& dependencies, std::stop_token cancel)
{
    const QString label = QString::fromLatin1(kLeaseLabel);
    AsyncExclusiveLease& lease = dependencies.leases.lease(LocalRunner::velmoLLM);
    for (;;) {
        if (cancel.stop_requested())
            throw CancellationError();
        const qint64 requestedAt = nowMs();
        auto acquiring =
            dependencies.leases.acquire(LocalRunner::velmoLLM, ProcessingPriority::deferrable, label, cancel);
        // Awaited outside the try: if the wait itself throws, the handlers below must not release
        // a lease that was never obtained.
        co_await std::move(acquiring);
        bool steppedAside = false;
        try {
            // The wait for the lease can be long; a stop that came meanwhile must not start a
            // model load.
            if (cancel.stop_requested())
                throw CancellationError();
            const qint64 acquiredAt = nowMs();
            auto loading = dependencies.loadModel(model);
            co_await std::move(loading);
            // Interactive work may have queued up during the load. No further check follows until
            // the first generated piece, so a waiter that arrives while the transcript is being
            // fitted is noticed only then.
            if (lease.hasWaiterAbove(ProcessingPriority::deferrable))
                throw SteppedAside();

            // The token budget for fitting: a window of 8192 leaves 7936, and a model that states
            // none gets 16000 - 256 = 15744.
            const int budget = model.contextWindow.value_or(16000) - 256;
            QList<ChatMessage> messages;
            if (topicsOnly) {
                auto fitting =
                    MeetingSummaryContextFit::fitTopicsTranscript(inputs.transcript, budget, dependencies.runner, true);
                const QString fitted = co_await std::move(fitting);
                messages = MeetingSummaryPrompt::topicsMessages(fitted, true);
            } else {
                auto fitting = MeetingSummaryContextFit::fitNotesTranscript(inputs, budget, dependencies.runner, true);
                // Only the copy gets the fitted transcript. `inputs` stays whole, so a round after
                // stepping aside fits the full transcript again instead of an already shortened
                // one.
                MeetingSummaryPrompt::Inputs fittedInputs = inputs;
                fittedInputs.transcript = co_await std::move(fitting);
                messages = MeetingSummaryPrompt::chatMessages(MeetingSummaryPrompt::build(fittedInputs), true);
            }
            qsizetype promptCharacters = 0;
            for (const ChatMessage& message : messages)
                promptCharacters += message.content.size();
            // Taken after fitting, so the logged loadMs covers loading the model and fitting the
            // transcript together.
            const qint64 promptAt = nowMs();

            // Created anew in each round, so a repeated attempt starts with empty text and no
            // earlier cut. Shared ownership keeps both objects alive for as long as the runner
            // holds a copy of the handler.
            auto watcher = std::make_shared<LocalSummaryWatcher>();
            auto soFar = std::make_shared<QString>();
            SummaryLocalRunner* runner = &dependencies.runner;
            CompletedLineStreamer* lines = &streamer;
            AsyncExclusiveLease* leaseOfRunner = &lease;
            auto onPiece = [watcher, soFar, runner, lines, leaseOfRunner](const QString&, const QString& piece) {
                // cancel() only queues the stop, so more pieces can arrive after it. They must not
                // change a decision already made or reach the streamer.
                if (watcher->keptText || watcher->steppedAside)
                    return;
                soFar->append(piece);
                // The cut is tested before the waiter: when one piece would cause both, the text
                // is kept as the answer rather than thrown away for a new round.
                if (watcher->cutIfNeeded(*soFar)) {
                    runner->cancel();
                    return;
                }
                if (leaseOfRunner->hasWaiterAbove(ProcessingPriority::deferrable)) {
                    watcher->steppedAside = true;
                    runner->cancel();
                    return;
                }
                // The streamer gets the whole text so far, not just the new piece.
                lines->push(*soFar);
            };

            std::optional<GenerationResult> result;
            {
                // A cancelled summary stops the running generation at once.
                std::stop_callback stopGeneration(cancel, [runner] { runner->cancel(); });
                try {
                    auto generation = dependencies.runner.generate(messages, onPiece);
                    result = co_await std::move(generation);
                } catch (const VelmoLLMException& error) {
                    // A cancelled generation may come from the cut, from stepping aside or from
                    // the stop token. `result` stays empty and the branches below tell them apart;
                    // other errors go on to the caller.
                    if (error.error() != VelmoLLMError::cancelled)
                        throw;
                }
            }

            QString text;
            QString stopLabel;
            // The order matters. After a cut `result` is usually empty, yet the kept text is a
            // valid answer, so it is looked at first, even before a requested stop.
            if (watcher->keptText) {
                text = *watcher->keptText;
                stopLabel = watcher->cutReason.value_or(QStringLiteral("cancelled"));
            } else if (watcher->steppedAside) {
                throw SteppedAside();
            } else if (!result || cancel.stop_requested()) {
                // A complete result is dropped too when a stop was requested. Here the caller sees
                // a VelmoLLMException, while the checks earlier in a round throw
                // CancellationError.
                throw VelmoLLMException(VelmoLLMError::cancelled);
            } else if (result->stopReason == StopReason::error) {
                throw LocalGenerationError(result->text);
            } else {
                text = result->text;
                stopLabel = stopReasonName(result->stopReason);
            }
            const qint64 endedAt = nowMs();
            // Sizes and timings only, never the text. With times 1000, 1500, 4000 and 9000 the
            // line shows leaseWaitMs=500, loadMs=2500 and generateMs=5000; outputChars counts the
            // answer before cleaning.
            logPublicMessage(QStringLiteral("[MeetingSummary] model=%1 promptChars=%2 outputChars=%3 stop=%4 "
                                            "leaseWaitMs=%5 loadMs=%6 generateMs=%7")
                                 .arg(model.id)
                                 .arg(promptCharacters)
                                 .arg(text.size())
                                 .arg(stopLabel)
                                 .arg(acquiredAt - requestedAt)
                                 .arg(promptAt - acquiredAt)
                                 .arg(endedAt - promptAt));
            const QString cleaned = cleanedAnswer(text, model);
            dependencies.leases.release(LocalRunner::velmoLLM, label);
            // A topics pass returns no prompt text; a notes pass returns the prompt actually sent,
            // with the fitted transcript.
            co_return LocalAnswer{cleaned, topicsOnly ? QString() : messagesText(messages)};
        } catch (const SteppedAside&) {
            steppedAside = true;
        } catch (...) {
            // Covers cancellation, load and generation errors alike: without this release the
            // shared runner would stay taken after a failure.
            dependencies.leases.release(LocalRunner::velmoLLM, label);
            throw;
        }
        if (steppedAside) {
            // Given back before the loop acquires again, so the waiting interactive work can have
            // the runner first.
            dependencies.leases.release(LocalRunner::velmoLLM, label);
            logMessage(QStringLiteral("[MeetingSummary] stepped aside for interactive local-model work, requeued"));
        }
    }
}

} // namespace velm
