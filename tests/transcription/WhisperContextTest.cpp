/*
 * Checks how WhisperContext loads an engine, runs it and turns its raw output into text, without
 * needing a speech model. In most loading and running tests a scripted loader records each
 * attempt, fails as often as told, then hands out a scripted engine that records its run
 * parameters and replays a fixed outcome. The tests of segment and word results skip loading and
 * pass such an engine straight to the static collect. The last test exercises decodeUtf8Repairing
 * on its own.
 */
#include "transcription/WhisperContext.h"
#include "transcription/Utf8Repair.h"

#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <mutex>

using namespace velm;

namespace {

// Times are in hundredths of a second, so a t0 of 259 comes out as 2.59 s. Segment-level results
// are built from text and word-level ones from tokens, so a test fills in just the one it needs.
struct ScriptedSegment {
    QByteArray text;
    qint64 t0 = 0;
    qint64 t1 = 0;
    QList<WhisperToken> tokens;
};

// Neither this id nor a higher one may reach the transcript; the word-level test plants one of
// each.
constexpr int kEndOfText = 50257;

// Plays back a fixed run result and records what the context asked for.
class ScriptedWhisperEngine final : public WhisperEngine {
public:
    QList<ScriptedSegment> segments;
    int result = 0;
    std::vector<int> progress;
    WhisperRunParams lastParams;
    int lastCount = 0;
    // Stays at -1 when there are no samples, which cannot be mistaken for the 0.0 of padding.
    float lastSample = -1;

    int run(const WhisperRunParams& params, const float* samples, int count) override
    {
        lastParams = params;
        lastCount = count;
        lastSample = count ? samples[count - 1] : -1;
        // Reports from inside the run, as a real engine would, so the callback has to work before
        // run returns.
        for (int percent : progress)
            params.progress(percent);
        return result;
    }
    int segmentCount() const override { return int(segments.size()); }
    QByteArray segmentText(int i) const override { return segments.at(i).text; }
    qint64 segmentStart(int i) const override { return segments.at(i).t0; }
    qint64 segmentEnd(int i) const override { return segments.at(i).t1; }
    int tokenCount(int i) const override { return int(segments.at(i).tokens.size()); }
    WhisperToken token(int i, int t) const override { return segments.at(i).tokens.at(t); }
    int endOfTextToken() const override { return kEndOfText; }
};

class ScriptedWhisperLoader final : public WhisperLoader {
public:
    bool flashByDefault = true;
    int failuresBeforeSuccess = 0;
    std::vector<bool> attempts;
    // Does not own the engine. The caller of load does, so the pointer is good only while that
    // owner lives.
    ScriptedWhisperEngine* lastEngine = nullptr;

    bool defaultFlashAttention() const override { return flashByDefault; }
    void installAbortHandler(void (*)(const char*)) override {}
    std::unique_ptr<WhisperEngine> load(const QString&, bool flashAttention) override
    {
        // Recorded before the comparison: with failuresBeforeSuccess at 1, the first call sees a
        // size of 1 and fails, the second sees 2 and succeeds.
        attempts.push_back(flashAttention);
        if (int(attempts.size()) <= failuresBeforeSuccess)
            return nullptr;
        auto engine = std::make_unique<ScriptedWhisperEngine>();
        lastEngine = engine.get();
        return engine;
    }
};

WhisperToken token(int id, qint64 t0, qint64 t1, std::optional<QByteArray> text)
{
    return WhisperToken{id, t0, t1, std::move(text)};
}

std::unique_ptr<WhisperContext> create(const std::shared_ptr<ScriptedWhisperLoader>& loader,
                                       NotificationCenter* center = nullptr)
{
    // Blocks until the coroutine ends, so a failed load surfaces here as a thrown
    // WhisperContextError. The scripted loader ignores the path.
    return test::waitForValue(WhisperContext::createContext(QStringLiteral("/models/ggml-tiny.bin"), loader, center));
}

} // namespace

TEST(WhisperContext, ThreadCountAndPadding)
{
    // The values fit two processors being left free and the result being held between 1 and 8: 3
    // gives 1, 10 gives 8, and 64 still gives 8.
    const std::pair<int, int> table[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {10, 8}, {12, 8}, {64, 8}};
    for (auto [processors, threads] : table)
        EXPECT_EQ(WhisperContext::threadCount(processors), threads) << processors;

    // Pins the boundary at one second of 16 kHz audio: 15,999 samples grow to 16,500 with zeros at
    // the end, while exactly 16,000 stay untouched.
    std::vector<float> short_(15999, 0.5f);
    WhisperContext::padShortRecording(short_);
    EXPECT_EQ(short_.size(), 16500u);
    EXPECT_EQ(short_.back(), 0.0f);
    std::vector<float> second(16000, 0.5f);
    WhisperContext::padShortRecording(second);
    EXPECT_EQ(second.size(), 16000u);
}

TEST(WhisperContext, LoadRetriesOnceWithoutFlashAttentionThenFails)
{
    auto loader = std::make_shared<ScriptedWhisperLoader>();
    loader->failuresBeforeSuccess = 1;
    EXPECT_TRUE(create(loader));
    EXPECT_EQ(loader->attempts, (std::vector<bool>{true, false}));

    auto off = std::make_shared<ScriptedWhisperLoader>();
    off->flashByDefault = false;
    off->failuresBeforeSuccess = 5;
    EXPECT_THROW(create(off), WhisperContextError);
    EXPECT_EQ(off->attempts, (std::vector<bool>{false})); // no retry when it was off

    // The second failure is final: two loads are made, although the loader would go on failing.
    auto never = std::make_shared<ScriptedWhisperLoader>();
    never->failuresBeforeSuccess = 5;
    EXPECT_THROW(create(never), WhisperContextError);
    EXPECT_EQ(never->attempts.size(), 2u);
}

TEST(WhisperContext, TheBuildsStandInReportsTheEngineAsNotAvailable)
{
    if (isWhisperLibraryBuilt())
        GTEST_SKIP() << "this build carries whisper.cpp";
    // With no loader passed in, the build's own is used, and its refusal must have the same type
    // as any failed load.
    EXPECT_THROW(test::waitForValue(WhisperContext::createContext(QStringLiteral("/nowhere/ggml-tiny.bin"))),
                 WhisperContextError);
}

TEST(WhisperContext, RunSetsTheParametersPadsAndPostsProgress)
{
    NotificationCenter center;
    std::vector<int> seen;
    QObject context;
    center.addObserver(QString(notifications::activeTranscribeProgressUpdate), &context,
                       [&](const Notification& n) { seen.push_back(n.object.toInt()); });
    auto loader = std::make_shared<ScriptedWhisperLoader>();
    auto whisper = create(loader, &center);
    // The context holds the engine, so whisper has to outlive every use of this pointer.
    auto* engine = loader->lastEngine;
    engine->progress = {5, 50, 100};
    engine->result = 1; // a failed run is only logged
    // Half a second, short enough to be padded, which is why the engine must see 16,500 samples
    // ending in 0.0.
    std::vector<float> samples(8000, 0.25f);
    EXPECT_NO_THROW(QCoro::waitFor(
        whisper->fullTranscribe(samples, QStringLiteral("de"), true, QStringLiteral("Hallo."), true, 1500)));
    EXPECT_EQ(engine->lastCount, 16500);
    EXPECT_EQ(engine->lastSample, 0.0f);
    EXPECT_EQ(engine->lastParams.language, "de");
    EXPECT_EQ(engine->lastParams.initialPrompt, "Hallo.");
    EXPECT_TRUE(engine->lastParams.translate);
    EXPECT_TRUE(engine->lastParams.tokenTimestamps);
    EXPECT_EQ(engine->lastParams.audioContext, 1500);
    // The count depends on the machine running the test, so only its bounds can be checked.
    EXPECT_GE(engine->lastParams.threads, 1);
    EXPECT_LE(engine->lastParams.threads, 8);
    // Notifications may arrive after the transcription has finished, so wait for all three before
    // comparing their order.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<int>{5, 50, 100}));
}

TEST(WhisperContext, SegmentLevelKeepsFractionsAndTrimsOnlySpaces)
{
    ScriptedWhisperEngine engine;
    engine.segments = {{" Hello world. ", 259, 499, {}}, {"   ", 500, 510, {}}, {"\tTab\t", 600, 700, {}}};
    const WhisperTranscription result = WhisperContext::collect(engine, false);
    // The full text joins the segments untrimmed: one trailing space plus the three of the second
    // segment give four in a row. Trimming applies to the segments' own text, where tabs survive
    // and a segment of nothing but spaces stays in the list with empty text.
    EXPECT_EQ(result.text, QStringLiteral(" Hello world.    \tTab\t"));
    ASSERT_EQ(result.segments.size(), 3);
    EXPECT_EQ(result.segments[0].text, QStringLiteral("Hello world."));
    EXPECT_FLOAT_EQ(result.segments[0].start, 2.59f);
    EXPECT_FLOAT_EQ(result.segments[0].end, 4.99f);
    EXPECT_EQ(result.segments[1].text, QString());
    EXPECT_EQ(result.segments[2].text, QStringLiteral("\tTab\t"));
    EXPECT_FALSE(result.segments[0].confidence || result.segments[0].words || result.segments[0].speaker);

    ScriptedWhisperEngine empty;
    EXPECT_TRUE(WhisperContext::collect(empty, false).text.isEmpty());
    EXPECT_TRUE(WhisperContext::collect(empty, true).segments.isEmpty());
}

TEST(WhisperContext, WordLevelBuildsWordsFromTokenBytes)
{
    ScriptedWhisperEngine engine;
    const QByteArray euro = "\xE2\x82\xAC"; // one character over two tokens
    // A leading space starts a new word and other tokens extend the pending one. " Hel", "lo" and,
    // from the next segment, "!" become " Hello!", running from 3.0 s to 4.1 s. The token without
    // text and those from kEndOfText upwards add nothing.
    engine.segments = {
        {"",
         0,
         0,
         {token(kEndOfText + 1, 0, 0, QByteArray("[_TT_0]")), token(10, 259, 280, QByteArray("So")),
          token(11, 300, 320, QByteArray(" Hel")), token(12, 320, 350, QByteArray("lo")),
          token(13, 350, 360, std::nullopt), token(kEndOfText, 360, 370, QByteArray("<|endoftext|>"))}},
        // The pending word carries over into the next segment.
        {"",
         0,
         0,
         {token(14, 400, 410, QByteArray("!")), token(15, 420, 430, QByteArray(" 5") + euro.left(2)),
          token(16, 430, 440, euro.mid(2)), token(17, 450, 460, QByteArray(" ") + euro.left(1))}},
    };
    const WhisperTranscription result = WhisperContext::collect(engine, true);
    EXPECT_EQ(result.text, QString::fromUtf8("So Hello! 5\u20AC \uFFFD"));
    ASSERT_EQ(result.segments.size(), 4);
    EXPECT_EQ(result.segments[0].text, QStringLiteral("So"));
    EXPECT_FLOAT_EQ(result.segments[0].start, 2.59f);
    EXPECT_EQ(result.segments[1].text, QStringLiteral(" Hello!"));
    EXPECT_FLOAT_EQ(result.segments[1].start, 3.0f);
    EXPECT_FLOAT_EQ(result.segments[1].end, 4.1f);
    // Bytes are joined before decoding, so the euro sign split over two tokens comes out whole.
    // The final word holds only its first byte and ends as one replacement character.
    EXPECT_EQ(result.segments[2].text, QString::fromUtf8(" 5\u20AC"));
    EXPECT_FLOAT_EQ(result.segments[2].end, 4.4f);
    EXPECT_EQ(result.segments[3].text, QString::fromUtf8(" \uFFFD"));
}

TEST(Utf8Repair, EachMaximalIllFormedSubpartBecomesOneReplacement)
{
    // A cut-off but valid start counts as one error, so E2 82 before "b" gives a single
    // replacement. ED A0 and F4 90 are already invalid at the second byte, so every byte there is
    // replaced separately. The literal with "b" is split in two because the hex escape would
    // otherwise swallow the letter.
    const std::pair<QByteArray, QString> table[] = {
        {"plain", QStringLiteral("plain")},
        {"\xC3\xA9t\xC3\xA9", QString::fromUtf8("\u00E9t\u00E9")},
        {"\xF0\x9F\x98\x80", QString::fromUtf8("\U0001F600")},
        {"a\xE2\x82"
         "b",
         QString::fromUtf8("a\uFFFDb")},                           // truncated three-byte sequence: one
        {"\xC0\xAF", QString::fromUtf8("\uFFFD\uFFFD")},           // overlong lead: each byte
        {"\xED\xA0\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD")}, // surrogate: each byte
        {"\xF4\x90\x80\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {"\xF0\x9F\x98", QString::fromUtf8("\uFFFD")},
        {"\x80\xBF", QString::fromUtf8("\uFFFD\uFFFD")},
        {"\xFF", QString::fromUtf8("\uFFFD")},
    };
    for (const auto& [bytes, expected] : table)
        EXPECT_EQ(decodeUtf8Repairing(bytes), expected) << bytes.toHex().toStdString();
}
