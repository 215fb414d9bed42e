/*
 * Drives a streaming diarization channel and the diarizer above it without a real model. A fake
 * stream hands back queued chunk outputs, and the channel under test turns those frame
 * probabilities into labelled turns, evidence and confidence. The tests run at 160 samples a frame
 * and 16000 samples a second, so one frame is 10 ms. The later tests replace the whole channel
 * with a fake that can be told to throw, which isolates how the diarizer handles failures,
 * repeated finishes and bounded history. Answers have to be queued before the process or finish
 * call that is meant to consume them.
 */
#include "diarization/NemotronStreamingChannel.h"

#include "diarization/DiarizationError.h"
#include "diarization/StreamingDiarizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace velm {
namespace {

/// A stream that answers queued chunk outputs and counts its calls.
struct QueuedStream final : StreamingDiarizationStream {
    struct Calls {
        int process = 0;
        int finish = 0;
        std::int64_t samples = 0;
    };
    // The counters and answers sit behind shared pointers because the stream itself is moved into
    // the channel. A test that copied the pointers beforehand can still queue chunks and read the
    // counts afterwards.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    // Each queue element answers one processChunks call and may hold several chunks, so a burst of
    // chunks is one element and not several.
    std::shared_ptr<std::deque<std::vector<StreamingChunkOutput>>> answers =
        std::make_shared<std::deque<std::vector<StreamingChunkOutput>>>();
    std::shared_ptr<std::vector<StreamingChunkOutput>> finishAnswer =
        std::make_shared<std::vector<StreamingChunkOutput>>();
    StreamingDiarizationConfiguration config;

    const StreamingDiarizationConfiguration& configuration() const override { return config; }
    void addSamples(std::span<const float> samples) override { calls->samples += std::int64_t(samples.size()); }
    std::vector<StreamingChunkOutput> processChunks() override
    {
        // Counted before the queue is looked at, so a call that yields no chunk counts as well.
        ++calls->process;
        if (answers->empty())
            return {};
        // Copied out before pop_front destroys the element.
        auto next = answers->front();
        answers->pop_front();
        return next;
    }
    std::vector<StreamingChunkOutput> finishStream() override
    {
        ++calls->finish;
        // The exchange leaves an empty vector behind, so a second finishStream would return
        // nothing. A repeated finish on the channel can therefore return the same turns only if
        // the channel kept them.
        return std::exchange(*finishAnswer, {});
    }
};

/// `frames` frames where `speaker` has probability `value` in [from, to) and 0 elsewhere.
StreamingChunkOutput chunk(std::int64_t frames, int speaker = 0, std::int64_t from = 0, std::int64_t to = 0,
                           float value = 0.9f)
{
    // Probabilities lie frame by frame with 8 speaker columns, so speaker 2 in frame 10 is at
    // index 10 * 8 + 2 = 82. The default arguments give a silent chunk because from equals to.
    // Nothing is bounds-checked here: to may not exceed frames, and speaker must be below 8.
    StreamingChunkOutput output{std::vector<float>(std::size_t(frames * 8), 0.0f), frames, 8};
    for (std::int64_t f = from; f < to; ++f)
        output.probabilities[std::size_t(f * 8 + speaker)] = value;
    return output;
}

struct ChannelFixture {
    // Not owned: the unique_ptr behind it moves into the channel during construction.
    QueuedStream* stream;
    std::shared_ptr<QueuedStream::Calls> calls;
    std::shared_ptr<std::deque<std::vector<StreamingChunkOutput>>> answers;
    std::shared_ptr<std::vector<StreamingChunkOutput>> finishAnswer;
    // Declared before the channel, so it is destroyed after it and the callback's target outlives
    // the channel.
    std::vector<NemotronSpeakerProbabilities> heard;
    std::unique_ptr<NemotronStreamingChannel> channel;

    explicit ChannelFixture(std::unique_ptr<MicrophoneSpeechGate> gate = nullptr, bool capture = false)
    {
        auto owned = std::make_unique<QueuedStream>();
        stream = owned.get();
        // The handles have to be copied before the move below, after which owned is null.
        calls = owned->calls;
        answers = owned->answers;
        finishAnswer = owned->finishAnswer;
        // The callback captures this, so the fixture has to stay where it was built. A moved
        // fixture would leave the lambda writing to the old object.
        channel = std::make_unique<NemotronStreamingChannel>(
            std::move(owned), std::move(gate), capture, ComputeUnits::cpuOnly,
            [this](const NemotronSpeakerProbabilities& p) { heard.push_back(p); });
    }
};

// Returns false both when nothing is thrown and when the error is of another kind. Exceptions of
// other types pass through and fail the test.
bool isInvalidAudio(const std::function<void()>& call)
{
    try {
        call();
    } catch (const StreamingDiarizationError& error) {
        return error.kind() == StreamingDiarizationError::Kind::invalidAudio;
    }
    return false;
}

TEST(NemotronStreamingChannel, EmptyAndNonFinitePiecesLeaveTheChannelOpen)
{
    ChannelFixture f(nullptr, true);
    // Thirty frames of speech are enough for one turn, so the timeline has something to keep while
    // the later pieces arrive.
    f.answers->push_back({chunk(50, 0, 0, 30)});
    EXPECT_TRUE(f.channel->process(std::vector<float>(8000, 0.f)).size() == 1);
    EXPECT_EQ(f.channel->latestEvidence().size(), 1);
    // An empty piece still returns the existing timeline, but it clears the latest evidence and
    // does not reach the stream, whose process count stays at 1.
    EXPECT_EQ(f.channel->process({}).size(), 1u);
    EXPECT_TRUE(f.channel->latestEvidence().isEmpty());
    EXPECT_EQ(f.calls->process, 1);
    // One NaN rejects the whole piece. The finite sample before it is not counted either, so the
    // total stays at 8000 and the next valid piece brings it to 8160.
    EXPECT_TRUE(isInvalidAudio([&] { f.channel->process(std::vector<float>{0.1f, std::nanf("")}); }));
    EXPECT_EQ(f.channel->samplesReceived(), 8000);
    EXPECT_FALSE(f.channel->isFailed());
    f.channel->process(std::vector<float>(160, 0.f));
    EXPECT_EQ(f.channel->samplesReceived(), 8160);
}

TEST(NemotronStreamingChannel, TurnsNeedTwentyFramesAboveOneHalf)
{
    struct Case {
        StreamingChunkOutput output;
        std::vector<LabeledSegment> expected;
    };
    // Frames 10 to 28 are 19 frames and give no turn; one frame more gives 0.1 to 0.3 s. A
    // probability of exactly 0.5 does not count as speech, however long it lasts.
    const std::vector<Case> cases{
        {chunk(100, 2, 10, 29), {}},
        {chunk(100, 2, 10, 30), {{0.1f, 0.3f, QStringLiteral("2")}}},
        {chunk(100, 2, 10, 60, 0.5f), {}},
        // Still speaking: a provisional turn up to the current frame.
        {chunk(100, 3, 70, 100), {{0.7f, 1.0f, QStringLiteral("3")}}},
    };
    for (const Case& c : cases) {
        // A fresh channel for each case, since the timeline accumulates over calls.
        ChannelFixture f;
        EXPECT_TRUE(f.channel->process(std::vector<float>(16000, 0.f)).empty()) << "no chunk yet";
        f.answers->push_back({c.output});
        EXPECT_EQ(f.channel->process(std::vector<float>(160, 0.f)), c.expected);
    }
}

TEST(NemotronStreamingChannel, FinishClipsThePaddingAndKeepsItFromTheConfidence)
{
    ChannelFixture f;
    // 0.5 s received, the final chunk covers 1 s: the last 50 frames are padding.
    *f.finishAnswer = {chunk(100, 1, 20, 100)};
    f.channel->process(std::vector<float>(8000, 0.f));
    // Speech in frames 20 to 99 would run from 0.2 to 1.0 s, but only 8000 samples arrived, so the
    // turn ends at 0.5 s.
    const auto final = f.channel->finish();
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0], (LabeledSegment{0.2f, 0.5f, QStringLiteral("1")}));
    // The process call got no chunk and made no callback; the single one comes from finish and
    // carries 50 frames, not the 100 in the chunk.
    ASSERT_EQ(f.heard.size(), 1u);
    EXPECT_EQ(f.heard[0].frameCount, 50);
    // The second finish repeats the stored result without asking the stream again, and audio after
    // it is refused as invalid.
    EXPECT_EQ(f.channel->finish(), final);
    EXPECT_EQ(f.calls->finish, 1);
    EXPECT_TRUE(isInvalidAudio([&] { f.channel->process(std::vector<float>(10, 0.f)); }));
}

TEST(NemotronStreamingChannel, TheMicrophoneTimelineIsCutToTheGate)
{
    // Speech at [17600, 46400) of the stream, padded to [16000, 48000); the
    // k-th evaluation sees the window ending at 8000 k.
    auto evaluations = std::make_shared<std::int64_t>(0);
    // The counter is shared because std::function may copy the lambda, and the copies must
    // continue one count.
    auto gate = std::make_unique<MicrophoneSpeechGate>([evaluations](std::span<const float>) {
        const std::int64_t end = 8000 * ++*evaluations;
        // The window holds at most 32000 samples, and ranges are relative to its start. In the
        // sixth evaluation the window is [16000, 48000) and the range {1600, 30400}. In the first
        // the range lies beyond the 8000 samples, and in the tenth it is negative, so
        // out-of-window ranges are exercised too.
        const std::int64_t start = std::max<std::int64_t>(0, end - 32000);
        return std::vector<MicrophoneSpeechGate::Range>{{17600 - start, 46400 - start}};
    });
    ChannelFixture f(std::move(gate));
    // Speaker 0 talks from 0.5 to 4.0 s. The padded gate spans 16000 to 48000 samples, or 1.0 to
    // 3.0 s, and cuts the result to that, while the raw identity timeline keeps the full turn.
    f.answers->push_back({chunk(500, 0, 50, 400)});
    const auto result = f.channel->process(std::vector<float>(80000, 0.f));
    EXPECT_EQ(result, (std::vector<LabeledSegment>{{1.0f, 3.0f, QStringLiteral("0")}}));
    EXPECT_EQ(f.channel->rawIdentityTimeline(), (std::vector<LabeledSegment>{{0.5f, 4.0f, QStringLiteral("0")}}));

    // A gate that runs and finds no speech removes the turn altogether.
    ChannelFixture nothing(std::make_unique<MicrophoneSpeechGate>(
        [](std::span<const float>) { return std::vector<MicrophoneSpeechGate::Range>{}; }));
    nothing.answers->push_back({chunk(500, 0, 50, 400)});
    EXPECT_TRUE(nothing.channel->process(std::vector<float>(80000, 0.f)).empty());

    // A gate that throws must not cost the speaker turns: the uncut turn is returned and the
    // failure leaves one entry of validation evidence, even though capture is off.
    ChannelFixture broken(std::make_unique<MicrophoneSpeechGate>(
        [](std::span<const float>) -> std::vector<MicrophoneSpeechGate::Range> { throw std::runtime_error("vad"); }));
    broken.answers->push_back({chunk(500, 0, 50, 400)});
    EXPECT_EQ(broken.channel->process(std::vector<float>(80000, 0.f)).size(), 1u);
    EXPECT_EQ(broken.channel->speechValidationEvidence().size(), 1);
}

TEST(NemotronStreamingChannel, ConfirmedSpeakersNeedSixSeconds)
{
    // The threshold is summed over separate turns: 200 + 400 frames make exactly 6.0 s and confirm
    // speaker 0, while 599 frames leave speaker 1 just short.
    ChannelFixture f;
    // Speaker 0: 2.0 s + 4.0 s; speaker 1: 5.99 s.
    StreamingChunkOutput output = chunk(1400, 0, 0, 200);
    for (std::int64_t fr = 300; fr < 700; ++fr)
        output.probabilities[std::size_t(fr * 8)] = 0.9f;
    for (std::int64_t fr = 700; fr < 1299; ++fr)
        output.probabilities[std::size_t(fr * 8 + 1)] = 0.9f;
    f.answers->push_back({output});
    f.channel->process(std::vector<float>(1400 * 160, 0.f));
    EXPECT_EQ(f.channel->confirmedSpeakerIDs(), std::set<QString>{QStringLiteral("0")});
    // There is an entry for each of the 8 speaker columns, including the silent ones.
    EXPECT_EQ(f.channel->speakerConfidence().size(), 8u);
}

TEST(NemotronStreamingChannel, MalformedChunksFailTheChannel)
{
    // In turn: seven speaker columns with a matching value count, one value fewer than 10 * 8, a
    // probability above 1, and NaN.
    const std::vector<StreamingChunkOutput> bad{
        {std::vector<float>(70, 0.f), 10, 7},
        {std::vector<float>(79, 0.f), 10, 8},
        {std::vector<float>(80, 1.5f), 10, 8},
        {std::vector<float>(80, std::nanf("")), 10, 8},
    };
    for (const StreamingChunkOutput& output : bad) {
        ChannelFixture f;
        f.answers->push_back({output});
        EXPECT_TRUE(isInvalidAudio([&] { f.channel->process(std::vector<float>(1600, 0.f)); }));
        // Unlike a bad input piece, a bad chunk is final: the channel stays failed and finish
        // throws too.
        EXPECT_TRUE(f.channel->isFailed());
        EXPECT_TRUE(isInvalidAudio([&] { f.channel->finish(); }));
    }
}

TEST(NemotronStreamingChannel, CapturedEvidenceKeepsTheNewestEightChunks)
{
    ChannelFixture f(nullptr, true);
    std::vector<StreamingChunkOutput> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(chunk(10));
    // Pushed as one element, so all ten chunks arrive within a single process call and the limit
    // has to hold inside that call.
    f.answers->push_back(ten);
    f.channel->process(std::vector<float>(16000, 0.f));
    // An assertion, because front() on an empty list is undefined. Chunks 0 and 1 are dropped, so
    // the oldest one kept starts at frame 2 * 10 = 20.
    ASSERT_EQ(f.channel->latestEvidence().size(), 8);
    EXPECT_EQ(f.channel->latestEvidence().front().value("startFrame").toLongLong(), 20);
    const QVariantMap configuration = f.channel->configuration();
    EXPECT_EQ(configuration.size(), 15);
    EXPECT_EQ(configuration.value("computeUnits").toString(), QStringLiteral("cpu_only"));
}

/// A channel whose calls can be made to fail.
struct CountingChannel final : DiarizationChannel {
    int processCalls = 0;
    int finishCalls = 0;
    bool fail = false;
    std::vector<LabeledSegment> answer{{0, 1, QStringLiteral("0")}};
    QVariantMap config;
    QList<QVariantMap> evidence;

    QList<QVariantMap> latestEvidence() const override { return evidence; }
    QList<QVariantMap> speechValidationEvidence() const override { return {}; }
    std::set<QString> protectedVoiceIdentities() const override { return {}; }
    void setProtectedVoiceIdentities(std::set<QString>) override {}
    std::set<QString> confirmedSpeakerIDs() const override
    {
        // Given out of order on purpose; the set sorts them, and the diagnostics are expected to
        // list 0, 1, 7.
        return {QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("1")};
    }
    std::map<QString, NemotronSpeakerConfidence::Evidence> speakerConfidence() const override { return {}; }
    std::vector<LabeledSegment> rawIdentityTimeline() const override { return answer; }
    QVariantMap configuration() const override { return config; }
    std::vector<LabeledSegment> process(std::span<const float>) override
    {
        // Counted before the throw, so failed calls are included.
        ++processCalls;
        if (fail)
            throw StreamingDiarizationError::invalidAudio();
        return answer;
    }
    std::vector<LabeledSegment> finish() override
    {
        ++finishCalls;
        if (fail)
            throw StreamingDiarizationError::invalidAudio();
        return answer;
    }
};

TEST(StreamingDiarizer, FinishesOnceAndKeepsTheTimelineOnFailures)
{
    auto owned = std::make_unique<CountingChannel>();
    // Kept so the test can change the channel's behaviour after the diarizer has taken ownership.
    CountingChannel* channel = owned.get();
    StreamingDiarizer diarizer(std::move(owned), false);
    // The configuration is empty here, and a missing backend entry reads as unknown.
    EXPECT_EQ(diarizer.backend(), QStringLiteral("unknown"));
    diarizer.process(std::vector<float>(10, 0.f));
    const auto before = diarizer.sourceTimeline();
    channel->fail = true;
    EXPECT_TRUE(isInvalidAudio([&] { diarizer.process(std::vector<float>(10, 0.f)); }));
    EXPECT_EQ(diarizer.sourceTimeline(), before);
    EXPECT_TRUE(isInvalidAudio([&] { diarizer.finish(); }));
    // A failed finish does not close the diarizer, so it can be retried once the channel recovers.
    EXPECT_FALSE(diarizer.isFinished());
    channel->fail = false;
    channel->answer = {{0, 2, QStringLiteral("1")}};
    EXPECT_EQ(diarizer.finish(), channel->answer);
    EXPECT_EQ(diarizer.finish(), channel->answer);
    // One failed and one successful call; the last finish was answered from the stored result.
    EXPECT_EQ(channel->finishCalls, 2);
    const int processCalls = channel->processCalls;
    EXPECT_TRUE(isInvalidAudio([&] { diarizer.process(std::vector<float>(10, 0.f)); }));
    // After finishing, audio is refused before it reaches the channel.
    EXPECT_EQ(channel->processCalls, processCalls);
    const QVariantMap diagnostics = diarizer.diagnostics();
    EXPECT_EQ(diagnostics.size(), 8);
    EXPECT_EQ(diagnostics.value("confirmedIdentities").toStringList(), (QStringList{"0", "1", "7"}));
    EXPECT_EQ(diagnostics.value("frameEvidence").toMap(),
              (QVariantMap{{"totalCount", 0}, {"omittedCount", 0}, {"events", QVariantList{}}}));
    EXPECT_EQ(diagnostics.value("outputTimeline").toMap().value("totalCount").toInt(), 1);
}

TEST(StreamingDiarizer, BoundsItsHistoryAndTimelines)
{
    auto owned = std::make_unique<CountingChannel>();
    CountingChannel* channel = owned.get();
    channel->config = {{"backend", QStringLiteral("nemotron3-streaming")}};
    StreamingDiarizer diarizer(std::move(owned), true);
    EXPECT_EQ(diarizer.backend(), QStringLiteral("nemotron3-streaming"));
    // One call delivers 10000 entries and the next adds one. The total counts all 10001, but only
    // 5000 are kept, which leaves 5001 omitted.
    channel->evidence = QList<QVariantMap>(10000, QVariantMap{{"startFrame", 0}});
    diarizer.process(std::vector<float>(10, 0.f));
    channel->evidence = {QVariantMap{{"startFrame", 1}}};
    diarizer.process(std::vector<float>(10, 0.f));
    EXPECT_EQ(diarizer.frameHistory().totalCount, 10001);
    EXPECT_EQ(diarizer.frameHistory().events.size(), 5000);
    const QVariantMap frames = diarizer.diagnostics().value("frameEvidence").toMap();
    EXPECT_EQ(frames.value("totalCount").toLongLong(), 10001);
    EXPECT_EQ(frames.value("omittedCount").toLongLong(), 5001);

    std::vector<LabeledSegment> many(6000, LabeledSegment{0, 1, QStringLiteral("0")});
    const QVariantMap output = diarizer.diagnostics(many).value("outputTimeline").toMap();
    EXPECT_EQ(output.value("totalCount").toInt(), 6000);
    EXPECT_EQ(output.value("omittedCount").toInt(), 1000);
    // Exactly 5000 segments is the limit itself, so nothing is omitted.
    many.resize(5000);
    EXPECT_EQ(diarizer.diagnostics(many).value("outputTimeline").toMap().value("omittedCount").toInt(), 0);
}

} // namespace
} // namespace velm
