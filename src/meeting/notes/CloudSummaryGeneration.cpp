/*
 * Runs one streamed completion as a race between its answer, its error, a timer and a stop token,
 * and gives the winner's outcome to the waiting coroutine. All of them report to one shared state,
 * whose first finish() stores the outcome and sets the event the coroutine awaits. The stream's
 * handlers own that state, while the timer and the stop callback hold only weak references.
 */
#include "meeting/notes/CloudSummaryGeneration.h"

#include "meeting/notes/SummaryGenerationGuards.h"
#include "processing/CloudState.h"
#include "util/CancellationError.h"
#include "util/OneShotEvent.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace velm {

namespace {

/// One call's outcome; the first finisher takes it, the rest find it taken.
struct CloudSummaryRace {
    QObject anchor; ///< Main-thread context of the timer and of cancellation.
    std::stop_source request;
    bool decided = false;
    std::optional<QString> text;
    std::exception_ptr error;
    OneShotEvent done;

    void finish(std::optional<QString> answer, std::exception_ptr failure, bool abortRequest)
    {
        if (decided)
            return;
        decided = true;
        text = std::move(answer);
        error = std::move(failure);
        // request_stop() runs registered stop callbacks before it returns, so the outcome is
        // stored first: a finish() reached from one of them finds the race decided.
        if (abortRequest)
            request.request_stop();
        // Set last, because the waiter reads `error` and `text` once it resumes.
        done.set();
    }
};

} // namespace

QCoro::Task<QString> runCloudSummary(CloudState& cloudState, QString prompt, QString systemPrompt, Model model,
                                     CompletedLineStreamer& streamer, std::stop_token cancel,
                                     std::chrono::milliseconds timeout)
{
    if (cancel.stop_requested())
        throw CancellationError();
    auto race = std::make_shared<CloudSummaryRace>();

    // Weak: an answered call frees its state without waiting for the timer.
    const std::weak_ptr<CloudSummaryRace> weakRace = race;
    QTimer::singleShot(timeout, &race->anchor, [weakRace] {
        if (const auto alive = weakRace.lock())
            alive->finish(std::nullopt,
                          std::make_exception_ptr(CloudSummaryError(CloudSummaryError::timedOut,
                                                                    QStringLiteral("Cloud meeting summary timed out"))),
                          true);
    });
    // The request may be cancelled from any thread; the outcome is decided on
    // the main thread.
    std::stop_callback onCancel(cancel, [weakRace] {
        const auto alive = weakRace.lock();
        if (!alive)
            return;
        // A stop that comes just before the registration runs this callback inside the
        // constructor; queueing still leaves the decision to the event loop.
        QMetaObject::invokeMethod(
            &alive->anchor,
            [weakRace] {
                if (const auto alive = weakRace.lock())
                    alive->finish(std::nullopt, std::make_exception_ptr(CancellationError()), true);
            },
            Qt::QueuedConnection);
    });

    CloudState::CallOptions options;
    options.stop = race->request.get_token();
    CompletedLineStreamer* lines = &streamer;
    cloudState.streamCompletion(
        std::move(prompt), std::move(model), std::move(systemPrompt),
        [race, lines](const QString& textSoFar, const QString&) {
            // The streamer is only borrowed and may be gone once the outcome is known, so later
            // text must not reach it.
            if (!race->decided)
                lines->push(textSoFar);
        },
        [race](const QString& fullText) { race->finish(fullText, nullptr, false); },
        [race](const QString& message) {
            race->finish(std::nullopt,
                         std::make_exception_ptr(CloudSummaryError(CloudSummaryError::requestFailed, message)), false);
        },
        std::move(options));

    auto finished = race->done.wait();
    co_await finished;
    if (race->error)
        std::rethrow_exception(race->error);
    // Filled whenever `error` is null: only the completion handler finishes without an exception.
    QString answer = *race->text;
    co_return answer;
}

} // namespace velm
