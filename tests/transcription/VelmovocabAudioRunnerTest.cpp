/*
 * Drives a VelmovocabAudioRunner with a scripted model source and a scripted engine, then a
 * VelmovocabLiveDecode over a scripted incremental decode. A decode on a runner without an engine
 * starts a load, which goes through the download before it asks the factory for an engine. Tests
 * set flags such as holdDownload or failuresLeft before a call, and afterwards read the counters,
 * the recorded options and the captured log. The two live decode tests use no fixture: their
 * scripted decode answers with the ranges and lengths it was given, so the expected tokens can be
 * worked out by hand.
 */
#include "transcription/VelmovocabAudioRunner.h"

#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "transcription/VelmovocabLiveDecode.h"
#include "transcription/VelmovocabModelSource.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UtilTestHelpers.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace velm;
using namespace std::chrono_literals;

namespace {

class ScriptedModelSource final : public VelmovocabModelSource {
public:
    QString folder;
    int downloads = 0;
    // While true, a load stays in flight, which lets a test look at the runner halfway through.
    bool holdDownload = false;
    int failuresLeft = 0;
    // False makes installFolder() answer nullopt, which differs from an empty path: the runner
    // then creates no engine.
    bool hasFolder = true;

    QCoro::Task<void> ensureDownloaded(double timeoutSeconds) override
    {
        EXPECT_EQ(timeoutSeconds, 300);
        // Counted before the hold and before a scripted failure, so an attempt that hangs or
        // throws still shows in the count.
        ++downloads;
        // Each co_await hands control back to the event loop, so the test can go on decoding
        // during the load. A plain blocking wait here would stop the thread that has to clear the
        // flag.
        while (holdDownload)
            co_await QCoro::sleepFor(2ms);
        if (failuresLeft > 0) {
            --failuresLeft;
            throw DomainError(QStringLiteral("ModelManager"), 11, QStringLiteral("Download timed out"));
        }
    }
    std::optional<QString> installFolder() const override
    {
        return hasFolder ? std::optional<QString>(folder) : std::nullopt;
    }
};

// Tokens for any sound, none for silence; words aligned one second each.
class ScriptedEngine final : public VelmovocabAudioEngine {
public:
    std::atomic<int> warmUps{0};
    // decode() gives no tokens until warmUp() has run, so a runner that left out the warm-up would
    // look as if it heard silence and fail the first test.
    bool warm = false;
    QString lastKey;
    QList<AlignedWord> words{{QStringLiteral("Kubernetes"), 0.5, 1.25}};

    void warmUp() override
    {
        ++warmUps;
        warm = true;
    }
    DecodedAudio decode(const std::vector<float>& samples) override
    {
        DecodedAudio decoded;
        if (!warm)
            return decoded;
        // Looks at the first sample of each 160-sample step and uses the step number as token id.
        // For 1600 samples of 0.25 that is i = 0, 160, ... 1440: ten tokens, the last with id 9 at
        // 1440 / 16000 = 0.09 s.
        for (std::size_t i = 0; i < samples.size(); i += 160) {
            if (samples[i] != 0.0f) {
                decoded.tokenIds.push_back(int(i / 160));
                decoded.tokenTimes.push_back(float(i) / 16000.0f);
            }
        }
        return decoded;
    }
    QList<AlignedWord> align(const DecodedAudio& decoded, const QString&, const QString& languageKey) override
    {
        // Stored ahead of the empty check, so a test can see which key arrived even when there was
        // nothing to align.
        lastKey = languageKey;
        return decoded.isEmpty() ? QList<AlignedWord>{} : words;
    }
};

class ScriptedEngineFactory final : public VelmovocabAudioEngineFactory {
public:
    // Handed out by each successful create(), so its warm flag and warm-up count carry over
    // between engines made by one factory.
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::atomic<int> creations{0};
    std::atomic<int> failuresLeft{0};
    Options lastOptions;

    std::optional<DomainError> unavailableError() const override { return std::nullopt; }
    std::shared_ptr<VelmovocabAudioEngine> create(const Options& options) override
    {
        // Counts attempts, not engines: a create() that goes on to throw is included, and
        // lastOptions is set for it too.
        ++creations;
        lastOptions = options;
        if (failuresLeft > 0) {
            --failuresLeft;
            throw DomainError(QStringLiteral("VelmovocabAudioEngine"), 2, QStringLiteral("acoustic model missing"));
        }
        return engine;
    }
};

class VelmovocabAudioRunnerTest : public ::testing::Test {
protected:
    // The body runs when runner is already built. That works because the runner asks the model
    // source for its folder during a load, not while it is being constructed.
    VelmovocabAudioRunnerTest()
    {
        models.folder = temp.filePath(QStringLiteral("models/velmovocab/k4-vocab-v2-160MB"));
    }
    std::optional<DecodedAudio> decode(const std::vector<float>& samples)
    {
        return test::waitForValue(runner.decode(samples));
    }
    // The assertion returns from this helper alone, so after a timeout the calling test goes on to
    // its next line with a failure recorded.
    void waitForLoad()
    {
        ASSERT_TRUE(test::waitUntil([&] { return !runner.isLoading(); }));
    }

    // Members are built in this order and destroyed in reverse. The runner's initialiser uses
    // temp, models and engines, so they have to stay above it.
    test::TempDir temp;
    test::LogCapture log;
    ScriptedModelSource models;
    std::shared_ptr<ScriptedEngineFactory> engines = std::make_shared<ScriptedEngineFactory>();
    VelmovocabAudioRunner runner{{models, engines, temp.path()}};
    // Ten token steps of 160 samples, none of them zero, so a warm ScriptedEngine gives ten
    // tokens.
    const std::vector<float> speech = std::vector<float>(1600, 0.25f);
};

} // namespace

// Follows one load from start to finish: decodes made while it runs come back empty at once
// instead of waiting, and decodes made after it reach the engine.
TEST_F(VelmovocabAudioRunnerTest, FirstDecodesStartOneLoadAndAnswerNoneThenTheEngineDecodes)
{
    models.holdDownload = true;
    // Starts the load and returns nullopt without waiting for it; if it waited, the held download
    // would keep this line from finishing.
    EXPECT_FALSE(decode(speech));
    EXPECT_FALSE(decode(speech)); // during the load: no second download
    EXPECT_EQ(models.downloads, 1);
    EXPECT_EQ(log.linesContaining("[Velmovocab][Audio] engine not ready — skipping audio pass").size(), 2);
    EXPECT_TRUE(runner.isLoading());

    models.holdDownload = false;
    waitForLoad();
    ASSERT_TRUE(runner.hasEngine());
    EXPECT_EQ(engines->creations, 1);
    EXPECT_EQ(engines->lastOptions.bundleFolder, models.folder);
    // The cache folder is the parent of the model's own folder, so what is cached there lies
    // beside the model and not inside it.
    EXPECT_EQ(engines->lastOptions.cacheFolder, temp.filePath(QStringLiteral("models/velmovocab")));
    EXPECT_EQ(engines->lastOptions.computeUnits, 3);
    EXPECT_TRUE(engines->lastOptions.allowGPUFallback);
    EXPECT_EQ(log.linesContaining("[Velmovocab][Audio] engine loaded").size(), 1);

    const auto decoded = decode(speech); // warmed up before its first decode
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->tokenIds.size(), 10u);
    // The engine did run here, but a result without tokens is turned into nullopt, the same answer
    // as for an engine that is not ready.
    EXPECT_FALSE(decode(std::vector<float>(1600, 0.0f))); // silence decodes to no token
    // The two refused decodes cannot add to this count, because the engine was created after them.
    // It covers the load and the two decodes that followed.
    EXPECT_EQ(engines->engine->warmUps, 2);
    EXPECT_EQ(models.downloads, 1);
}

// A failed load must leave the runner ready to start another. Attempt one throws in the download,
// so create() is not reached; attempt two downloads and throws in create(); the third succeeds.
// That makes three downloads but two creations.
TEST_F(VelmovocabAudioRunnerTest, AFailedLoadIsLoggedAndTheNextDecodeTriesAgain)
{
    models.failuresLeft = 1;
    engines->failuresLeft = 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(decode(speech));
        waitForLoad();
        EXPECT_FALSE(runner.hasEngine());
    }
    EXPECT_EQ(log.linesContaining("[Velmovocab][Audio] load failed: Download timed out").size(), 1);
    EXPECT_EQ(log.linesContaining("[Velmovocab][Audio] load failed: acoustic model missing").size(), 1);

    EXPECT_FALSE(decode(speech));
    waitForLoad();
    EXPECT_TRUE(runner.hasEngine());
    EXPECT_EQ(models.downloads, 3);

    // No install folder: nothing is created and nothing is said.
    VelmovocabAudioRunner other{{models, engines, temp.path()}};
    models.hasFolder = false;
    EXPECT_FALSE(test::waitForValue(other.loadEngineIfNeeded()));
    // Still the two creations from the first runner, so the load without a folder stopped before
    // the factory.
    EXPECT_EQ(engines->creations, 2);
}

// With the default factory the load fails before ensureDownloaded() is called, so no model is
// fetched that could not be used. The failure is logged once, and the loading flag is cleared
// again.
TEST_F(VelmovocabAudioRunnerTest, WithoutAnEngineInTheBuildNothingIsDownloaded)
{
    VelmovocabAudioRunner here{{models, defaultVelmovocabAudioEngineFactory(), temp.path()}};
    EXPECT_FALSE(test::waitForValue(here.loadEngineIfNeeded()));
    EXPECT_EQ(models.downloads, 0);
    EXPECT_EQ(log.linesContaining("[Velmovocab][Audio] load failed: ").size(), 1);
    EXPECT_FALSE(here.isLoading());
}

// Cleaning up after a load goes by name: the v1 folder and its zip are removed, while the current
// model, the cache file and a folder with an unrelated name stay.
TEST_F(VelmovocabAudioRunnerTest, ALoadRemovesOnlyOlderModelFolders)
{
    temp.write(QStringLiteral("models/velmovocab/k4-vocab-v2-160MB/model.bin"), "current");
    temp.write(QStringLiteral("models/velmovocab/k4-vocab-v1-120MB/model.bin"), "old");
    temp.write(QStringLiteral("models/velmovocab/k4-vocab-v1-120MB.zip"), "old archive");
    temp.write(QStringLiteral("models/velmovocab/phoneme-cache.bin"), "cache");
    temp.write(QStringLiteral("models/velmovocab/other/file"), "other");
    ASSERT_TRUE(test::waitForValue(runner.loadEngineIfNeeded()));
    QStringList left =
        QDir(temp.filePath(QStringLiteral("models/velmovocab"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"k4-vocab-v2-160MB", "other", "phoneme-cache.bin"}));
    // One log line for the old folder and one for its archive.
    EXPECT_EQ(log.linesContaining("k4-vocab-v1-120MB").size(), 2);
}

// A code is cut at "-" or "_" and lower-cased, so "EN_us" gives "en". The edge cases are a leading
// separator, which is skipped ("_de" gives "de"), a code with nothing but a separator, which stays
// as it is, and the full name "english", which maps to "en".
TEST_F(VelmovocabAudioRunnerTest, LanguageKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"EN_us", "en"}, {"zh-Hant", "zh"}, {"english", "en"}, {"en-GB", "en"},
        {"pt_BR", "pt"}, {"zh", "zh"},      {"-", "-"},        {"_de", "de"},
    };
    for (const auto& [code, key] : cases)
        EXPECT_EQ(VelmovocabAudioRunner::languageKey(code), key) << code;
}

TEST_F(VelmovocabAudioRunnerTest, AlignedWordsBecomeSegmentsWithOneWordTiming)
{
    const DecodedAudio decoded{{1, 2}, {0.1f, 0.2f}, {}, 0};
    // Without an engine, alignment answers nullopt even though the decoded audio has tokens.
    EXPECT_FALSE(test::waitForValue(runner.alignWords(decoded, QStringLiteral("kubernetes"), QStringLiteral("en"))));
    ASSERT_TRUE(test::waitForValue(runner.loadEngineIfNeeded()));

    const auto segments =
        test::waitForValue(runner.alignWords(decoded, QStringLiteral("kubernetes"), QStringLiteral("EN_us")));
    EXPECT_EQ(engines->engine->lastKey, "en");
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 1);
    const RecordingSegment& segment = segments->front();
    // The engine's spelling with its capital is kept, not the lower-case text that was passed in.
    EXPECT_EQ(segment.text, "Kubernetes");
    EXPECT_FLOAT_EQ(segment.start, 0.5f);
    EXPECT_FLOAT_EQ(segment.end, 1.25f);
    EXPECT_EQ(segment.words, (std::vector<RecordingWordTiming>{{"Kubernetes", 0.5f, 1.25f}}));
    EXPECT_FALSE(segment.confidence || segment.speaker || segment.language);

    // The key changes to "zh", which proves the engine was asked even for an empty decode; its
    // empty word list then becomes nullopt.
    EXPECT_FALSE(test::waitForValue(runner.alignWords({}, QStringLiteral("kubernetes"), QStringLiteral("zh-Hant"))));
    EXPECT_EQ(engines->engine->lastKey, "zh");
}

// The inner scope ends the observing runner before the second post. A count of one therefore
// checks two things: the first post is acted on, and the subscription ends with the runner.
TEST_F(VelmovocabAudioRunnerTest, SettingsChangesArePrimedWhileTheRunnerLives)
{
    NotificationCenter notifications;
    {
        VelmovocabAudioRunner observing{{models, engines, temp.path()}};
        observing.observeSettings(notifications);
        notifications.post(notifications::settingsUpdated);
    }
    notifications.post(notifications::settingsUpdated);
    EXPECT_EQ(log.linesContaining("[Velmovocab][G2P] settings changed — priming").size(), 1);
}

namespace {

class ScriptedIncrementalDecode final : public IncrementalAudioDecode {
public:
    std::vector<float> fed;
    void feed(const std::vector<float>& samples) override { fed.insert(fed.end(), samples.begin(), samples.end()); }
    // The single token is the length of the audio, so the test can tell which recording was
    // finished.
    DecodedAudio finish(const std::vector<float>& audio) override { return {{int(audio.size())}, {0.0f}, {}, 0}; }
    // Returns the requested range as its two tokens, so a wrong offset shows up directly in the
    // ids.
    DecodedAudio snapshot(qint64 start, qint64 end) override
    {
        if (end - start < 20) // too short for a phoneme
            return {};
        return {{int(start), int(end)}, {0.0f, 0.0f}, {}, 0};
    }
};

} // namespace

TEST(VelmovocabLiveDecode, FinishesOnlyTheFedAudioAndSnapshotsPassTheSpotCheck)
{
    VelmovocabLiveDecode live(std::make_unique<ScriptedIncrementalDecode>());
    std::vector<float> recording(1000);
    // Each value is a multiple of 1/128, which is 256 steps of 1/32768, so rounding to 16 bits
    // leaves it unchanged and any difference below comes from the test's own edits.
    for (std::size_t i = 0; i < recording.size(); ++i)
        recording[i] = float(int(i % 200) - 100) / 128.0f; // 16-bit steps already
    live.append({recording.begin(), recording.begin() + 400});
    live.append({recording.begin() + 400, recording.end()});

    const std::vector<float> stretch(recording.begin() + 100, recording.begin() + 200);
    const auto taken = test::waitForValue(live.snapshot(stretch, 100));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->tokenIds, (std::vector<int>{100, 200}));

    struct Case {
        const char* name;
        std::vector<float> samples;
        qint64 start;
    };
    std::vector<float> changed = stretch;
    // Sample 50 of the stretch is sample 150 of the recording: 50/128, or 12800 steps. Adding a
    // whole step gives 12801 and is refused; adding 0.2 gives 12800.2, which rounds back to 12800
    // and passes.
    changed[50] += 1.0f / 32768; // one step off, in the only stretch
    std::vector<float> withinStep = stretch;
    withinStep[50] += 0.2f / 32768; // the same after 16-bit rounding
    const Case refused[] = {
        {"one sample differs", changed, 100},
        {"negative start", stretch, -1},
        {"past the fed audio", stretch, 950},
        {"no samples", {}, 0},
        {"decodes empty", std::vector<float>(recording.begin() + 100, recording.begin() + 110), 100},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(test::waitForValue(live.snapshot(c.samples, c.start))) << c.name;
    EXPECT_TRUE(test::waitForValue(live.snapshot(withinStep, 100)));

    std::vector<float> other = recording;
    other.back() = 0.0f;
    // A refused finish must not use up the decode, since the matching recording is finished on the
    // next line.
    EXPECT_FALSE(test::waitForValue(live.finish(other)));
    const auto finished = test::waitForValue(live.finish(recording));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->tokenIds, (std::vector<int>{1000}));
}

TEST(VelmovocabLiveDecode, SpotCheckLooksAtStartMiddleAndEndOnly)
{
    const std::vector<float> audio(2000, 0.5f);
    std::vector<float> samples(1000, 0.5f);
    // Sample i is compared with audio[500 + i], so 1000 samples reach up to index 1499 of 2000.
    EXPECT_TRUE(VelmovocabLiveDecode::spotCheck(samples, audio, 500));
    samples[300] = 0.0f; // between the first stretch (0..255) and the middle one (372..627)
    EXPECT_TRUE(VelmovocabLiveDecode::spotCheck(samples, audio, 500));
    // One index from each checked stretch: 0 in the first, 400 in the middle one, which starts at
    // (1000 - 256) / 2 = 372, and 999 in the last. A fresh copy for each keeps it to one
    // difference at a time.
    for (const std::size_t index : {0, 400, 999}) {
        std::vector<float> off(1000, 0.5f);
        off[index] = 0.0f;
        EXPECT_FALSE(VelmovocabLiveDecode::spotCheck(off, audio, 500)) << index;
    }
}
