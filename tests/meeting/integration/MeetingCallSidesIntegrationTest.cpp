// A two-voice call recorded through the meeting capture pipeline on a sound
// server of the test's own, the call's side saying a sentence while the user
// speaks on: each side's words go under its own label.
#include "PulseEchoCall.h"

#include "meeting/MeetingCallSides.h"
#include "meeting/MeetingWindowTranscript.h"
#include "support/SkipOrFail.h"

#include "../../audio/PrivatePulseDaemon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velm {
namespace {

constexpr std::size_t kCallRate = 16000;

/// The voiced stretches of a voice, as an engine's word times place them:
/// sound in 10 ms steps, split where it pauses 60 ms or more.
std::vector<std::pair<float, float>> voicedWordsOf(const std::vector<float>& voice, std::size_t from, std::size_t to)
{
    constexpr std::size_t kStep = kCallRate / 100;
    std::vector<std::pair<float, float>> words;
    std::optional<std::size_t> start;
    std::size_t lastVoiced = 0;
    for (std::size_t at = from; at + kStep <= to; at += kStep) {
        double sum = 0;
        for (std::size_t i = at; i < at + kStep; ++i)
            sum += double(voice[i]) * voice[i];
        if (std::sqrt(sum / kStep) < 0.01) {
            if (start && at - lastVoiced >= 6 * kStep) {
                if (lastVoiced - *start >= 5 * kStep)
                    words.emplace_back(float(*start) / kCallRate, float(lastVoiced) / kCallRate);
                start.reset();
            }
            continue;
        }
        if (!start)
            start = at;
        lastVoiced = at + kStep;
    }
    if (start && lastVoiced - *start >= 5 * kStep)
        words.emplace_back(float(*start) / kCallRate, float(lastVoiced) / kCallRate);
    return words;
}

std::pair<std::size_t, std::size_t> soundSpanOf(const std::vector<float>& voice)
{
    std::size_t first = 0;
    while (first < voice.size() && std::fabs(voice[first]) <= 0.01f)
        ++first;
    std::size_t last = voice.size();
    while (last > first && std::fabs(voice[last - 1]) <= 0.01f)
        --last;
    return {first, last};
}

/// Plays `scenario` through the meeting capture pipeline on a sound server
/// of the test's own and feeds what it captured to `sides`.
void recordCall(const velmoecho::fixture::Scenario& scenario, MeetingCallSides& sides)
{
    test::TempDir fifoDir;
    const QString fifo = fifoDir.filePath(QStringLiteral("microphone.fifo"));
    test::PrivatePulseDaemon daemon(
        {QStringLiteral("module-null-sink sink_name=speakers rate=48000 channels=2"),
         QStringLiteral("module-pipe-source source_name=microphone file=%1 format=s16le rate=16000 channels=1")
             .arg(fifo)});
    if (!daemon.isReady())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << daemon.output());
    ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-sink", "speakers"}).isNull());
    ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-source", "microphone"}).isNull());
    test::PulseEchoCall call;
    call.source = SystemAudioSourceKind::outputMonitor;
    const test::PulseEchoCall::Result result = call.run(scenario, fifo);
    ASSERT_TRUE(result.failure.empty()) << result.failure;

    const std::size_t length = std::min(result.cleanedMicrophone.size(), result.system.size());
    for (std::size_t from = 0; from < length; from += 4000) {
        const std::size_t size = std::min<std::size_t>(4000, length - from);
        sides.feed(std::span<const float>(result.cleanedMicrophone.data() + from, size),
                   std::span<const float>(result.system.data() + from, size), qint64(from));
    }
}

/// The window's blocks of `transcript`, its words placed by `sides`.
QStringList blocksOf(const std::vector<RecordingSegment>& transcript, const MeetingCallSides& sides)
{
    std::vector<LiveSpeakerSegment> noTurns;
    std::vector<LanguageSpan> noLanguages;
    std::map<qint64, qint64> noRanks;
    std::map<qint64, QString> noNames;
    const std::vector<AttributedTranscriptSegment> sideRows = sides.sideRows(transcript);
    MeetingWindowTranscript::Inputs inputs{transcript, noTurns, noLanguages, noRanks, noNames, true, true};
    inputs.callSideRows = &sideRows;
    MeetingWindowTranscript window;
    QStringList blocks;
    for (const WindowTranscriptSegment& block : window.segments(inputs))
        blocks << block.speakerName + QStringLiteral(": ") + block.text;
    return blocks;
}

/// One segment of `prefix`-numbered words at the spans' times.
RecordingSegment segmentOf(const std::vector<std::pair<float, float>>& spans, const char* prefix)
{
    RecordingSegment segment;
    std::vector<RecordingWordTiming> words;
    QStringList texts;
    for (const auto& [start, end] : spans) {
        words.push_back({QString::fromLatin1(prefix) + QString::number(words.size() + 1), start, end});
        texts << words.back().text;
    }
    segment.text = texts.join(u' ');
    segment.start = words.front().start;
    segment.end = words.back().end;
    segment.words = words;
    return segment;
}

TEST(MeetingCallSidesIntegrationTest, TheCallsSentenceSaidOverTheUsersGoesUnderSpeaker)
{
    if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"}))
        SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
    using velmoecho::fixture::synthesiseSpeech;
    const std::vector<float> local = synthesiseSpeech(
        "en+f3",
        "I agree with that, but the budget for travel needs another look before we commit to anything at all, "
        "and the hotel costs too.",
        0.35f);
    const std::vector<float> remote = synthesiseSpeech("en+m3", "Yes, the hotel was far too dear.", 0.5f);
    if (local.empty() || remote.empty())
        SKIP_OR_FAIL_UNDER_CI("espeak-ng and sox are needed to make the speech");

    // The user speaks from half a second on; the call's side says its
    // sentence two seconds into the user's, which goes on past it.
    const auto [localFirst, localLast] = soundSpanOf(local);
    const auto [remoteFirst, remoteLast] = soundSpanOf(remote);
    const std::size_t localAt = kCallRate / 2 - localFirst;
    const std::size_t remoteAt = kCallRate / 2 + 2 * kCallRate - remoteFirst;
    ASSERT_LT(remoteAt + remoteLast + kCallRate / 2, localAt + localLast) << "the user's sentence is too short";
    velmoecho::fixture::Scenario scenario;
    scenario.nearEnd.assign(localAt + local.size() + kCallRate, 0.0f);
    scenario.render.assign(scenario.nearEnd.size(), 0.0f);
    std::copy(local.begin(), local.end(), scenario.nearEnd.begin() + std::ptrdiff_t(localAt));
    std::copy(remote.begin(), remote.end(), scenario.render.begin() + std::ptrdiff_t(remoteAt));
    scenario.capture = scenario.render;
    scenario.nearOnlyBegin = localAt + localFirst;
    scenario.nearOnlyEnd = remoteAt + remoteFirst;
    scenario.doubleTalkBegin = remoteAt + remoteFirst;
    scenario.doubleTalkEnd = remoteAt + remoteLast;

    MeetingCallSides sides;
    recordCall(scenario, sides);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
        return;
    ASSERT_TRUE(sides.bothSidesHeard());

    // The transcript of the mix: the user's words up to the call's sentence,
    // the call's sentence, and the user's words after it.
    const auto userWords = voicedWordsOf(scenario.nearEnd, 0, scenario.nearEnd.size());
    const auto callWords = voicedWordsOf(scenario.render, 0, scenario.render.size());
    ASSERT_GE(callWords.size(), 2u);
    std::vector<std::pair<float, float>> before, after;
    for (const auto& word : userWords) {
        if (word.second < callWords.front().first)
            before.push_back(word);
        else if (word.first > callWords.back().second)
            after.push_back(word);
    }
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    std::vector<RecordingSegment> transcript{segmentOf(before, "u"), segmentOf(callWords, "r"), segmentOf(after, "v")};

    const QStringList blocks = blocksOf(transcript, sides);
    QStringList expected;
    for (const RecordingSegment& segment : transcript)
        expected << (segment.text.startsWith(u'r') ? QStringLiteral("Speaker: ") : QStringLiteral("You: ")) +
                        segment.text;
    EXPECT_EQ(blocks.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
}

// The user answers a second into the call's sentence and goes on past its
// end, most of the answer said over the call's words: the answer is the
// user's, in a block of its own.
TEST(MeetingCallSidesIntegrationTest, TheUsersSentenceSaidMostlyOverTheCallsGoesUnderYou)
{
    if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"}))
        SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
    using velmoecho::fixture::synthesiseSpeech;
    const std::vector<float> remote = synthesiseSpeech(
        "en+m3", "The figures for the second quarter are in, and they look better than we feared.", 0.5f);
    const std::vector<float> local = synthesiseSpeech("en+f3", "Sorry, could you repeat the last part?", 0.35f);
    if (local.empty() || remote.empty())
        SKIP_OR_FAIL_UNDER_CI("espeak-ng and sox are needed to make the speech");

    const auto [localFirst, localLast] = soundSpanOf(local);
    const auto [remoteFirst, remoteLast] = soundSpanOf(remote);
    const std::size_t remoteAt = kCallRate / 2 - remoteFirst;
    const std::size_t remoteEnd = remoteAt + remoteLast;
    const std::size_t localLength = localLast - localFirst;
    ASSERT_GT(remoteEnd - (remoteAt + remoteFirst), localLength / 2 + kCallRate) << "the call's sentence is too short";
    // The answer starts where a little under half of it lies past the call's end.
    const std::size_t localAt = remoteEnd - localLength * 6 / 10 - localFirst;
    velmoecho::fixture::Scenario scenario;
    scenario.nearEnd.assign(std::max(localAt + local.size(), remoteAt + remote.size()) + kCallRate, 0.0f);
    scenario.render.assign(scenario.nearEnd.size(), 0.0f);
    std::copy(local.begin(), local.end(), scenario.nearEnd.begin() + std::ptrdiff_t(localAt));
    std::copy(remote.begin(), remote.end(), scenario.render.begin() + std::ptrdiff_t(remoteAt));
    scenario.capture = scenario.render;
    scenario.nearOnlyBegin = remoteEnd;
    scenario.nearOnlyEnd = localAt + localLast;
    scenario.doubleTalkBegin = localAt + localFirst;
    scenario.doubleTalkEnd = remoteEnd;

    MeetingCallSides sides;
    recordCall(scenario, sides);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
        return;
    ASSERT_TRUE(sides.bothSidesHeard());

    const auto callWords = voicedWordsOf(scenario.render, 0, scenario.render.size());
    const auto userWords = voicedWordsOf(scenario.nearEnd, 0, scenario.nearEnd.size());
    ASSERT_GE(userWords.size(), 3u);
    const std::vector<RecordingSegment> transcript{segmentOf(callWords, "r"), segmentOf(userWords, "u")};
    const QStringList blocks = blocksOf(transcript, sides);
    EXPECT_EQ(blocks.join(QStringLiteral(" | ")).toStdString(),
              ("Speaker: " + transcript[0].text + " | You: " + transcript[1].text).toStdString());
}

} // namespace
} // namespace velm
