/*
 * Tests the long form that transcribes Cohere audio in chunks while recording goes on, and how the
 * manager finishes it or falls back to decoding the whole recording at once. A scripted recogniser
 * stands in for the model: it counts advances and finishes, keeps the audio snapshots it was
 * handed, and can hold or fail an advance. The tests append blocks, let the queues drain with
 * settle(), and then read those counters. In these tests chunks fall due at 101, 201 and 301
 * samples.
 */
#include "transcription/CohereLiveLongForm.h"

#include "ScriptedConformerRecogniser.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "transcription/CohereTranscribeManager.h"
#include "transcription/SixteenBitStep.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;

namespace {

class CohereLiveLongFormTest : public ::testing::Test {
protected:
    // The order of these members matters: the manager is built from the loader, and chunks is
    // bound to the state of the loader's first recogniser. It stays bound to that one when a test
    // puts in another recogniser.
    std::shared_ptr<test::ScriptedConformerLoader> loader = std::make_shared<test::ScriptedConformerLoader>();
    CohereTranscribeManager manager{loader};
    test::ScriptedIncrementalGenerate::Shared& chunks = *loader->recogniser->longForms;

    std::shared_ptr<CohereLiveLongForm> make(const QString& language)
    {
        return test::waitForValue(manager.makeLiveLongForm(QStringLiteral("m"), language));
    }
    // The blocks are taken and every advance they submitted has run: a job on
    // the generate queue queues behind them.
    void settle(CohereLiveLongForm& longForm)
    {
        // Waiting for the blocks comes first, because only a block that was taken can submit an
        // advance. With the steps swapped, the queued job could run ahead of it. The closure lives
        // until waitForValue returns, so its captured references stay valid in the coroutine.
        test::waitForValue([&]() -> QCoro::Task<bool> {
            co_await longForm.appendedBlocksTaken();
            co_return true;
        }());
        test::waitForValue(manager.identifyLanguage(QStringLiteral("m"), {}, {}, {}));
    }
    static std::vector<float> block(std::size_t count, float value = 0.25f) { return std::vector<float>(count, value); }
};

} // namespace

TEST(SixteenBitStep, RoundsToTheNearestStepHalfwayUpAndClampsFullScale)
{
    // Steps are 1/32768 wide: 0.3 * 32768 = 9830.4 gives 9830. Half a step goes up, so 0.5 becomes
    // 1 and -0.5 becomes 0. The top is 32767, which is why 1.0 doesn't come back as 1.0, and NaN
    // turns into silence.
    const struct {
        float in;
        float out;
    } cases[] = {
        {1.0f, 32767.0f / 32768.0f},
        {2.0f, 32767.0f / 32768.0f},
        {-1.0f, -1.0f},
        {-1.5f, -1.0f},
        {0.5f, 0.5f},
        {0.3f, 9830.0f / 32768.0f},
        {1.0f / 65536, 1.0f / 32768},
        {-1.0f / 65536, 0.0f},
        {std::nanf(""), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sixteenBitStep(c.in), c.out) << c.in;
}

TEST_F(CohereLiveLongFormTest, MadeOnlyForSupportedLanguagesAndForTheAppleSiliconErrorFails)
{
    EXPECT_EQ(make(QStringLiteral("auto")), nullptr);
    const auto british = make(QStringLiteral("en-UK"));
    ASSERT_TRUE(british);
    EXPECT_EQ(british->language(), "en");
    EXPECT_EQ(british->model(), loader->recogniser.get());

    CohereTranscribeManager here; // the build's loader
    const auto outcome = test::waitForOutcome(here.makeLiveLongForm(QStringLiteral("m"), QStringLiteral("en")));
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), 6);
        EXPECT_EQ(error.localizedDescription(), "Cohere Transcribe is not available on Linux");
    }
}

TEST_F(CohereLiveLongFormTest, AdvancesOnlyOnceAWholeChunkIsThereWithTheSixteenBitAudio)
{
    const auto longForm = make(QStringLiteral("en"));
    // 0.3 lies between two steps, so the snapshot shows whether the audio was rounded; the default
    // 0.25 is exactly 8192 steps and comes back unchanged.
    longForm->append(block(60, 0.3f));
    longForm->append(block(40));
    settle(*longForm);
    EXPECT_EQ(chunks.advancesStarted, 0); // 100 samples: the chunk needs 101

    longForm->append(block(1));
    settle(*longForm);
    ASSERT_EQ(chunks.advancesStarted, 1);
    const auto snapshot = chunks.takenSnapshots().front();
    ASSERT_EQ(snapshot.size(), 101u);
    EXPECT_EQ(snapshot.front(), 9830.0f / 32768.0f);
    EXPECT_EQ(snapshot.back(), 0.25f);
}

TEST_F(CohereLiveLongFormTest, BlocksDuringAnAdvanceWaitAndTheNextAdvanceStartsAtOnceWhenDue)
{
    const auto longForm = make(QStringLiteral("en"));
    // Set before the append, so that the first advance can't finish before the next blocks arrive.
    chunks.holdAdvances = true;
    longForm->append(block(101));
    ASSERT_TRUE(test::waitUntil([&] { return chunks.advancesStarted == 1; }));
    longForm->append(block(70));
    longForm->append(block(80)); // 251 in all: past the next chunk (201)
    // settle() won't do here: its job would queue behind the held advance and not come back.
    test::waitForValue([&]() -> QCoro::Task<bool> {
        co_await longForm->appendedBlocksTaken();
        co_return true;
    }());
    EXPECT_EQ(chunks.advancesStarted, 1); // one advance in flight at most

    chunks.holdAdvances = false;
    ASSERT_TRUE(test::waitUntil([&] { return chunks.advancesDone == 2; }));
    const auto snapshots = chunks.takenSnapshots();
    ASSERT_EQ(snapshots.size(), 2u);
    // The second advance gets all 251 samples, not just the 201 that made it due.
    EXPECT_EQ(snapshots[1].size(), 251u); // everything received so far
    settle(*longForm);
    EXPECT_EQ(chunks.advancesStarted, 2); // 251 is short of the chunk after (301)
}

TEST_F(CohereLiveLongFormTest, AFailedAdvanceIsLoggedAndTheNextChunkStillComes)
{
    const auto longForm = make(QStringLiteral("en"));
    chunks.failuresLeft = 1;
    longForm->append(block(150));
    settle(*longForm);
    // Gives the event loop time in which an immediate retry would show itself. The failed advance
    // counts as done, hence 1.
    test::spinFor(20);
    EXPECT_EQ(chunks.advancesDone, 1); // not tried again at once
    longForm->append(block(100));      // the failed chunk is still due: 250 >= 101
    settle(*longForm);
    EXPECT_EQ(chunks.advancesDone, 2);
    EXPECT_EQ(chunks.takenSnapshots().back().size(), 250u);
}

TEST_F(CohereLiveLongFormTest, ReleasedWhileAnAdvanceRunsWithoutHarm)
{
    auto longForm = make(QStringLiteral("en"));
    chunks.holdAdvances = true;
    longForm->append(block(101));
    ASSERT_TRUE(test::waitUntil([&] { return chunks.advancesStarted == 1; }));
    // Lets go of the long form while its advance is still held, so the advance has to finish
    // without the test's reference.
    longForm.reset();
    chunks.holdAdvances = false;
    ASSERT_TRUE(test::waitUntil([&] { return chunks.advancesDone == 1; }));
    // Runs a job behind the advance, which shows that the queue still works afterwards.
    test::waitForValue(manager.identifyLanguage(QStringLiteral("m"), {}, {}, {}));
}

TEST_F(CohereLiveLongFormTest, TranscribeFinishesOnlyALongFormOfTheLoadedModelInItsLanguage)
{
    const std::vector<float> recording(250, 0.1f);
    const auto longForm = make(QStringLiteral("de"));
    longForm->append(block(250));
    settle(*longForm);

    // Another language after the fallback ("auto" decodes in "en"): decoded at once.
    auto result =
        test::waitForValue(manager.transcribe(QStringLiteral("m"), recording, QStringLiteral("auto"), longForm));
    EXPECT_EQ(result.text, "at once");
    // The long form wasn't used up by the call in the other language, so the next call can still
    // finish it.
    EXPECT_EQ(chunks.finishes, 0);

    result = test::waitForValue(manager.transcribe(QStringLiteral("m"), recording, QStringLiteral("de"), longForm));
    // 250 samples pass the marks at 101 and 201 but not 301, so 200 are done and the finish
    // handles the rest.
    EXPECT_EQ(result.text, "long form 250 from 200"); // two chunks taken while recording
    ASSERT_EQ(result.segments.size(), 1);
    EXPECT_FLOAT_EQ(result.segments[0].end, 250.0f / 16000.0f);
    EXPECT_EQ(chunks.finishes, 1);

    // The model it was made for is no longer the loaded one.
    manager.unloadModel();
    // The model name and the language are the same as before; only the recogniser object differs,
    // and that alone rules the long form out.
    loader->recogniser = std::make_shared<test::ScriptedConformerRecogniser>();
    result = test::waitForValue(manager.transcribe(QStringLiteral("m"), recording, QStringLiteral("de"), longForm));
    EXPECT_EQ(result.text, "at once");
    EXPECT_EQ(chunks.finishes, 1);
}
