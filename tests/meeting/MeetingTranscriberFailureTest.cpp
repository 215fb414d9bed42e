// Failing backends on the fake clock: backoff, the drain at pause and at
// stop with its deadline, lost ranges and the crash reports they send.
#include "MeetingTranscriberFixture.h"

#include "support/LogCapture.h"

#include <QRegularExpression>

namespace velm {
namespace {

using namespace test;

// A sine at amplitude 0.2 that advances 0.07 rad a sample, about 178 Hz at 16 kHz. The content
// does not matter, since the scripted models ignore it; what matters is the length, from which the
// tests work out chunk ranges and lost seconds.
std::vector<float> tone(double seconds)
{
    std::vector<float> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * float(std::sin(double(i) * 0.07));
    return samples;
}

// The answer has no delay, so a successful call takes no fake time unless a test sets delaySeconds
// on it. The processing time follows from the request's length: 80000 samples, 5 s of audio, give
// 500.
ScriptedAnswer heard(const MeetingTranscriptionRequest& request, const QString& text = QStringLiteral("words"))
{
    ScriptedAnswer answer;
    answer.output.text = text;
    answer.output.processingTime = qint64(request.samples.size() / 160);
    return answer;
}

// Setting the error makes the scripted model throw it, but only after it has stored the request.
// Failed calls therefore count in model.requests, which is how the tests below count attempts.
ScriptedAnswer failure(const QString& why = QStringLiteral("engine down"))
{
    ScriptedAnswer answer;
    answer.error = why;
    return answer;
}

class MeetingTranscriberFailureTest : public MeetingTranscriberTestBase {
protected:
    /// A recording of `seconds` of audio, complete on disk; no detector, so
    /// all of it counts as speech.
    void record(double seconds)
    {
        writeAudio(tone(seconds));
        finishFile();
    }
    // The base config names a detector model only when its weights are on disk. Clearing the path
    // gives the same chunk ranges on machines with and without them.
    MeetingTranscriber::Config plain()
    {
        auto c = config();
        c.vadModelPath.clear();
        return c;
    }
    // Returns the backoffs in the order they were logged, in whole seconds. Failures during a
    // drain are logged as "failed (attempt 1)" with no backoff part, so they do not match and
    // cannot mix with the live ones.
    std::vector<double> backoffsLogged(const LogCapture& logs) const
    {
        std::vector<double> found;
        static const QRegularExpression pattern(QStringLiteral("failed \\(attempt \\d+, backoff (\\d+)s\\)"));
        for (const QString& line : logs.lines()) {
            const auto match = pattern.match(line);
            if (match.hasMatch())
                found.push_back(match.captured(1).toDouble());
        }
        return found;
    }
};

TEST_F(MeetingTranscriberFailureTest, LiveFailuresBackOffExponentiallyAndASuccessStartsOver)
{
    record(40);
    // Calls count from 0. Calls 0 to 4 fail and give 15, 30, 60, 120 and 120, doubling up to a
    // ceiling of 120; call 5 succeeds; call 6 fails and is back at 15. That makes six failures in
    // seven requests.
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest& request, int call) {
        return call == 5 ? heard(request) : failure();
    });
    auto transcriber = makeTranscriber(plain(), model);
    QStringList told;
    transcriber->setOnChunkFailure([&told](QString detail) { told << detail; });
    LogCapture logs;
    transcriber->start();
    // The five backoffs before the success add up to 345 s of fake time, so the limit of 800
    // leaves ample room.
    ASSERT_TRUE(clock.runUntil([&] { return model.requests.size() >= 7; }, 800, 1.0));
    EXPECT_EQ(backoffsLogged(logs), (std::vector<double>{15, 30, 60, 120, 120, 15}));
    // Each failure is handed on with its reason, for the meeting's window.
    ASSERT_EQ(told.size(), 6);
    EXPECT_TRUE(told.front().contains(QStringLiteral("engine down"))) << told.front().toStdString();
    // A chunk that failed three times waits for the stop; it is never retried live.
    int thrice = 0;
    for (const auto& [plan, attempts] : transcriber->failedChunkPlans())
        thrice += attempts >= 3 ? 1 : 0;
    EXPECT_GE(thrice, 1);
    // The failure callback holds a reference to told, which is destroyed before the transcriber
    // because it was declared later. Cancelling here ends the live work while told still exists.
    transcriber->cancel();
}

// The first chunk fails until it waits for the stop, the later ones get their
// text: the live transcript shows it, but nothing after the first chunk is
// stored while it waits, so a meeting cut off now is transcribed again from
// its start instead of from the end of the later text.
TEST_F(MeetingTranscriberFailureTest, TextAfterAChunkStillWithoutItsOwnIsNotStored)
{
    record(30);
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest& request, int call) {
        // Three failures use up the live attempts of the first chunk. The text carries the
        // zero-based call number, so the first success reads "part 3", and waiting for "part 4"
        // below means that two later chunks have their text.
        return call < 3 ? failure() : heard(request, QStringLiteral("part %1").arg(call));
    });
    auto transcriber = makeTranscriber(plain(), model);
    QString live;
    transcriber->setOnTranscriptUpdate([&live](QString text, std::vector<RecordingSegment>) { live = text; });
    transcriber->start();
    ASSERT_TRUE(clock.runUntil([&] { return live.contains(QStringLiteral("part 4")); }, 800, 1.0));
    // Sample 0 is still the first one without text, although later chunks are done: the position
    // follows the earliest gap, not the latest result.
    EXPECT_EQ(transcriber->firstUntranscribedSample(), std::optional<qint64>(0));
    // Pending writes are flushed before reading, so the checks see what is on disk and cannot pass
    // merely because a save is still under way.
    const auto stored = [&] {
        session->waitForWrites();
        return RecordingMetadataWriter::read(*session->folderPath());
    };
    EXPECT_FALSE(stored().rawResult.contains(QStringLiteral("part"))) << stored().rawResult.toStdString();
    // Nor by the checkpoint that comes without a further result.
    const double later = clock.now() + MeetingTranscriber::kSaveIntervalSeconds + 1;
    clock.runUntil([&] { return clock.now() >= later; }, 2 * MeetingTranscriber::kSaveIntervalSeconds, 1.0);
    EXPECT_FALSE(stored().rawResult.contains(QStringLiteral("part"))) << stored().rawResult.toStdString();
    EXPECT_TRUE(stored().segments.empty());
    transcriber->cancel();
}

TEST_F(MeetingTranscriberFailureTest, WhileBackingOffTheSchedulerOnlyReads)
{
    // These 8 s are enough for one chunk to be planned and to fail, which starts the backoff. The
    // second 8 s come later, to show that reading goes on meanwhile.
    writeAudio(tone(8));
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest&, int) { return failure(); });
    auto transcriber = makeTranscriber(plain(), model);
    // The encoder writes its pages on its own worker: nudge until they are read.
    ASSERT_TRUE(waitUntil([&] {
        finishWithClock(clock, transcriber->nudge(), 1);
        return transcriber->backoffUntil().has_value();
    }));
    writeAudio(tone(8));
    finishFile();
    EXPECT_TRUE(waitUntil([&] {
        finishWithClock(clock, transcriber->nudge(), 1);
        // The first part holds 128000 samples and both together 256000, so a head above 200000 can
        // only be reached by reading the second part.
        return transcriber->head() > 200000;
    })) << "the new audio is read";
    // Spinning the event loop does not move the fake clock, so the backoff cannot run out here. A
    // second request would mean that the scheduler ignored it.
    spinFor(20);
    EXPECT_EQ(model.requests.size(), 1u) << "nothing retried or planned during the backoff";
    transcriber->cancel();
}

TEST_F(MeetingTranscriberFailureTest, PauseDrainWithAHealthyBackendTranscribesEverything)
{
    // A length that is no multiple of the 5 s chunk, so the drain has to deal with a shorter rest
    // at the end.
    record(13.3);
    ScriptedMeetingVoiceModel model(clock,
                                    [](const MeetingTranscriptionRequest& request, int) { return heard(request); });
    auto transcriber = makeTranscriber(plain(), model);
    LogCapture logs;
    finishWithClock(clock, transcriber->drainForPause());
    // The cursor meeting the head means that no audio which was read is left without a result.
    EXPECT_EQ(transcriber->transcribedCursor(), transcriber->head());
    EXPECT_EQ(logs.linesContaining("LOST").size(), 0);
    EXPECT_TRUE(reporter.captured().empty());
    ASSERT_FALSE(transcriber->results().empty());
    EXPECT_EQ(transcriber->results().back().nominalRange.upper, transcriber->head())
        << "the last, short window is cut at the end of the audio";
    EXPECT_FALSE(transcriber->isDraining());
}

TEST_F(MeetingTranscriberFailureTest, StopWithABackendFailingEveryTimeLosesTheRestAndReportsIt)
{
    record(20);
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest&, int) { return failure(); });
    auto transcriber = makeTranscriber(plain(), model);
    LogCapture logs;
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));
    EXPECT_TRUE(final.text.isEmpty());
    // Drain retries do not wait for a backoff. The first chunk fails, is tried again at once and
    // fails again; the next chunk fails once, and the drain gives up on the backend.
    EXPECT_EQ(model.requests.size(), 3u) << "the first chunk twice, the next once, then nothing";
    EXPECT_EQ(logs.linesContaining("Meeting drain chunk failed (attempt 1)").size(), 2);
    EXPECT_EQ(logs.linesContaining("Meeting drain chunk failed (attempt 2)").size(), 1);
    const QStringList lost = logs.linesContaining("LOST skipped, backend kept failing or stop ran out of time");
    ASSERT_EQ(lost.size(), 2) << lost.join('\n').toStdString();
    // The part never attempted, 15 s, is logged before the 5 s of the failed chunk. Together they
    // make the 20 s of the report, and the two ranges share one report.
    EXPECT_TRUE(lost[0].contains("range 5.0-20.0s")) << lost[0].toStdString();
    EXPECT_TRUE(lost[1].contains("range 0.0-5.0s")) << "the failed chunk, without a final attempt";
    const auto reports = reporter.ofDomain("MeetingTranscriber");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 3);
    EXPECT_EQ(reports[0].description, "20s of meeting audio was not transcribed at stop");
}

TEST_F(MeetingTranscriberFailureTest, StopAfterAnEarlierFailureGivesUpAtTheFirstDrainFailure)
{
    record(20);
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest&, int) { return failure(); });
    auto transcriber = makeTranscriber(plain(), model);
    // Five seconds of fake time is less than the first backoff of 15 s, so there is one live
    // failure and no live retry.
    finishWithClock(clock, transcriber->nudge(), 5);
    // The failed chunk must have settled before the stop begins; otherwise the drain could meet it
    // still in flight and the request count would depend on timing.
    ASSERT_TRUE(
        waitUntil([&] { return transcriber->consecutiveFailures() == 1 && transcriber->inFlightChunks() == 0; }));
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));
    // The live failure counts towards giving up, so the drain stops after one failure of its own,
    // where a stop with no earlier failure makes three requests.
    EXPECT_EQ(model.requests.size(), 2u) << "one live failure, one at the drain";
}

TEST_F(MeetingTranscriberFailureTest, StopWhoseChunksKeepTheBackendBusyPastTheDeadline)
{
    record(60);
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest& request, int) {
        ScriptedAnswer answer = heard(request);
        // At 5 s a chunk, 60 s of audio would need 12 answers of 50 s, or 600 s, far beyond the
        // 120 s a stop may take.
        answer.delaySeconds = 50;
        return answer;
    });
    auto transcriber = makeTranscriber(plain(), model);
    LogCapture logs;
    const double stoppedAt = clock.now();
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt), 400);
    EXPECT_EQ(model.requests.size(), 3u) << "chunks at 0, 50 and 100 s; at 150 s the deadline has passed";
    EXPECT_EQ(transcriber->results().size(), 3u) << "the chunk running at the deadline is kept";
    // The third chunk starts at 100 s, before the deadline, and is awaited until 150 s. The bound
    // of 160 s leaves room for polling but not for a fourth chunk.
    EXPECT_LT(clock.now() - stoppedAt, 160);
    EXPECT_EQ(logs.linesContaining("LOST skipped, backend kept failing or stop ran out of time").size(), 1);
    ASSERT_EQ(reporter.ofDomain("MeetingTranscriber").size(), 1u);
    EXPECT_EQ(reporter.ofDomain("MeetingTranscriber")[0].code, 3);
}

TEST_F(MeetingTranscriberFailureTest, AStageThatNeverAnswersCannotHoldTheStopOpen)
{
    record(12);
    ScriptedMeetingVoiceModel model(clock, [](const MeetingTranscriptionRequest&, int) {
        ScriptedAnswer answer;
        // The model keeps the event this answer waits on and does not set it, so the call stays
        // suspended until the end of the test.
        answer.never = true;
        return answer;
    });
    auto transcriber = makeTranscriber(plain(), model);
    finishWithClock(clock, transcriber->nudge(), 5); // a live chunk that never returns
    // Waits until the chunk is really running, not just planned, so the stop has to deal with a
    // call that is already stuck.
    ASSERT_TRUE(waitUntil([&] { return transcriber->runningChunks() == 1; }));
    // Read after the live chunk has started, so that only the time of the stop itself is measured.
    const double stoppedAt = clock.now();
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt), 400);
    EXPECT_LE(clock.now() - stoppedAt, 120 + MeetingTranscriber::kStopGraceSeconds + 5)
        << "the stop ends at its deadline and grace";
    EXPECT_EQ(reporter.ofDomain("MeetingTranscriber").size(), 1u);
}

TEST_F(MeetingTranscriberFailureTest, CancelledTranscriberDrainsAndReportsNothing)
{
    record(10);
    ScriptedMeetingVoiceModel model(clock,
                                    [](const MeetingTranscriptionRequest& request, int) { return heard(request); });
    auto transcriber = makeTranscriber(plain(), model);
    // Dictation holds the queue, so the chunk job waits behind it.
    auto release = std::make_shared<OneShotEvent>();
    queue.enqueue(
        std::make_shared<ProcessingJob>("dictation", ProcessingPriority::interactive, [release]() -> QCoro::Task<> {
            // The inner lambda captures nothing and takes the event as a parameter. A coroutine
            // copies its parameters into its frame, while captures stay in the lambda object,
            // which may be gone by the time the wait resumes.
            return [](std::shared_ptr<OneShotEvent> r) -> QCoro::Task<> {
                auto waiting = r->wait();
                co_await waiting;
            }(release);
        }));
    ASSERT_TRUE(waitUntil([&] {
        finishWithClock(clock, transcriber->nudge(), 1);
        return transcriber->inFlightChunks() == 1;
    }));
    // Cancel has to come before the release. The other way round, the chunk job could reach the
    // model before it sees the cancellation.
    transcriber->cancel();
    release->set();
    spinFor(20);
    // A cancelled transcriber must still let finish return, with no drain and no report of lost
    // audio.
    const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt));
    EXPECT_TRUE(model.requests.empty()) << "the queued job found the transcriber cancelled";
    EXPECT_EQ(transcriber->inFlightChunks(), 0);
    EXPECT_TRUE(reporter.captured().empty());
    transcriber->start();
    spinFor(10);
    EXPECT_TRUE(model.requests.empty()) << "start after cancel does nothing";
}

} // namespace
} // namespace velm
