#include "meeting/MeetingCallSides.h"
#include "meeting/MeetingWindowTranscript.h"
#include "meeting/session/MeetingSession.h"

#include "history/RecordingMetadata.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

constexpr int kRate = MeetingCallSides::kSampleRate;

/// Who speaks in the fixture call, and when (seconds).
struct Voice {
    MeetingCallSides::Side side;
    float start;
    float end;
};

/// A call with the two sides interleaved, answers short and close behind
/// each question, as one transcript of the mixed audio gives it: chunks
/// that run over from one side to the other, with word timings.
struct InterleavedCall {
    std::vector<Voice> voices{
        {MeetingCallSides::Side::microphone, 0.0f, 1.9f}, {MeetingCallSides::Side::system, 2.1f, 3.0f},
        {MeetingCallSides::Side::microphone, 3.2f, 3.7f}, {MeetingCallSides::Side::system, 3.9f, 6.4f},
        {MeetingCallSides::Side::microphone, 6.6f, 8.0f},
    };

    static RecordingWordTiming word(const char* text, float start, float end) { return {text, start, end}; }

    std::vector<RecordingSegment> transcript() const
    {
        RecordingSegment first;
        first.text = QStringLiteral("Hi, can you hear me? Yes, I can. Great.");
        first.start = 0;
        first.end = 3.7f;
        first.words = std::vector<RecordingWordTiming>{
            word("Hi,", 0.0f, 0.3f),  word("can", 0.4f, 0.6f),  word("you", 0.7f, 0.9f),
            word("hear", 1.0f, 1.3f), word("me?", 1.4f, 1.9f),  word("Yes,", 2.1f, 2.4f),
            word("I", 2.5f, 2.6f),    word("can.", 2.7f, 3.0f), word("Great.", 3.2f, 3.7f),
        };
        RecordingSegment second;
        second.text = QStringLiteral("Let us start with the budget. Fine by me.");
        second.start = 3.9f;
        second.end = 8.0f;
        second.words = std::vector<RecordingWordTiming>{
            word("Let", 3.9f, 4.2f),  word("us", 4.3f, 4.5f),  word("start", 4.6f, 5.0f),
            word("with", 5.1f, 5.3f), word("the", 5.4f, 5.6f), word("budget.", 5.7f, 6.4f),
            word("Fine", 6.6f, 7.0f), word("by", 7.1f, 7.4f),  word("me.", 7.5f, 8.0f),
        };
        return {first, second};
    }

    /// Which side said a word of the transcript.
    MeetingCallSides::Side sideAt(float seconds) const
    {
        for (const Voice& voice : voices)
            if (seconds >= voice.start && seconds <= voice.end)
                return voice.side;
        return MeetingCallSides::Side::none;
    }

    /// The two channels as the capture hands them on: a voice on its own
    /// side, words with short pauses between them, and the call's echo
    /// left faintly in the cleaned microphone.
    void feed(MeetingCallSides& sides, int flushSamples) const
    {
        const int total = int(std::ceil(8.5 * kRate));
        std::vector<float> microphone(std::size_t(total), 0.0f);
        std::vector<float> system(std::size_t(total), 0.0f);
        for (const RecordingSegment& segment : transcript()) {
            for (const RecordingWordTiming& word : *segment.words) {
                const bool local = sideAt((word.start + word.end) / 2) == MeetingCallSides::Side::microphone;
                for (int i = int(word.start * kRate); i < int(word.end * kRate) && i < total; ++i) {
                    const float voice = 0.2f * float(std::sin(2 * M_PI * 220.0 * i / kRate));
                    if (local) {
                        microphone[std::size_t(i)] = voice;
                    } else {
                        system[std::size_t(i)] = voice;
                        microphone[std::size_t(i)] = 0.02f * voice;
                    }
                }
            }
        }
        for (int from = 0; from < total; from += flushSamples) {
            const int length = std::min(flushSamples, total - from);
            sides.feed(std::span<const float>(microphone.data() + from, std::size_t(length)),
                       std::span<const float>(system.data() + from, std::size_t(length)), from);
        }
    }
};

struct WindowInputs {
    std::vector<RecordingSegment> transcript;
    std::vector<LiveSpeakerSegment> turns;
    std::vector<LanguageSpan> languages;
    std::map<qint64, qint64> ranks;
    std::map<qint64, QString> names;
    std::vector<LiveSpeakerSegment> sideTurns;

    MeetingWindowTranscript::Inputs view() const
    {
        MeetingWindowTranscript::Inputs inputs{transcript, turns, languages, ranks, names, false, true};
        inputs.callSideTurns = &sideTurns;
        return inputs;
    }
};

TEST(MeetingCallSides, AFrameIsTheUsersWhereTheCleanedMicrophoneHoldsMoreThanAnEchosRemnant)
{
    using Side = MeetingCallSides::Side;
    struct Case {
        float microphone;
        float system;
        Side side;
    };
    const Case cases[] = {
        {0.0f, 0.0f, Side::none},         {0.003f, 0.002f, Side::none},   // both below a voice
        {0.1f, 0.0f, Side::microphone},   {0.01f, 0.1f, Side::system},    // the echo's remnant, 20 dB down
        {0.004f, 0.02f, Side::system},                                    // a remnant below a voice
        {0.1f, 0.01f, Side::microphone},  {0.1f, 0.1f, Side::microphone}, // both talk at once, as loud
        {0.05f, 0.2f, Side::microphone},                                  // both talk, the call louder by 12 dB
        {0.006f, 0.0f, Side::microphone},                                 // a quiet user alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.microphone << " against " << c.system);
        const std::vector<float> microphone(MeetingCallSides::kFrameSamples, c.microphone);
        const std::vector<float> system(MeetingCallSides::kFrameSamples, c.system);
        EXPECT_EQ(MeetingCallSides::sideOf(microphone, system), c.side);
    }
}

TEST(MeetingCallSides, TheUsersSentenceInDoubleTalkGoesUnderYou)
{
    // The call speaks from 0 to 4 s, the user answers over it from 1.5 to
    // 3 s: the cleaned microphone holds the user and the echo's remnant,
    // the call's channel stays the louder one throughout.
    const int total = 5 * kRate;
    std::vector<float> microphone(std::size_t(total), 0.0f);
    std::vector<float> system(std::size_t(total), 0.0f);
    for (int i = 0; i < total; ++i) {
        const float call = i < 4 * kRate ? 0.3f * float(std::sin(2 * M_PI * 210.0 * i / kRate)) : 0.0f;
        system[std::size_t(i)] = call;
        microphone[std::size_t(i)] = 0.005f * call;
        if (i >= kRate * 3 / 2 && i < 3 * kRate)
            microphone[std::size_t(i)] += 0.12f * float(std::sin(2 * M_PI * 120.0 * i / kRate));
    }
    MeetingCallSides sides;
    for (int from = 0; from < total; from += 8000)
        sides.feed(std::span<const float>(microphone.data() + from, 8000),
                   std::span<const float>(system.data() + from, 8000), from);

    const auto segment = [](const char* text, float start, float end) {
        RecordingSegment s;
        s.text = QString::fromLatin1(text);
        s.start = start;
        s.end = end;
        s.words = std::vector<RecordingWordTiming>{{QString::fromLatin1(text), start, end}};
        return s;
    };
    WindowInputs inputs;
    inputs.transcript = {segment("The figures are in.", 0.1f, 1.4f), segment("I have them here.", 1.6f, 2.9f),
                         segment("Good, then we start.", 3.1f, 3.9f)};
    inputs.sideTurns = sides.turns(inputs.transcript.back().end);
    MeetingWindowTranscript window;
    QStringList blocks;
    for (const WindowTranscriptSegment& block : window.segments(inputs.view()))
        blocks << block.speakerName + QStringLiteral(": ") + block.text;
    EXPECT_EQ(blocks,
              (QStringList{"Speaker: The figures are in.", "You: I have them here.", "Speaker: Good, then we start."}));
}

TEST(MeetingCallSides, TurnsFollowTheSidesWhateverTheFlushSize)
{
    const InterleavedCall call;
    for (const int flush : {MeetingCallSides::kFrameSamples, 1234, 4000, 16000}) {
        SCOPED_TRACE(flush);
        MeetingCallSides sides;
        call.feed(sides, flush);
        EXPECT_TRUE(sides.bothSidesHeard());
        const std::vector<LiveSpeakerSegment> turns = sides.turns(100);
        ASSERT_EQ(turns.size(), call.voices.size());
        for (std::size_t i = 0; i < turns.size(); ++i) {
            const QString label = call.voices[i].side == MeetingCallSides::Side::microphone
                                      ? MeetingCallSides::kMicrophoneLabel
                                      : MeetingCallSides::kSystemLabel;
            EXPECT_EQ(turns[i].speaker, label) << i;
            EXPECT_NEAR(turns[i].start, call.voices[i].start, 0.06) << i;
            EXPECT_NEAR(turns[i].end, call.voices[i].end, 0.06) << i;
        }
        // Only as far as asked: audio heard ahead of the transcript waits.
        EXPECT_EQ(sides.turns(3.1f).size(), 2u);
        sides.reset();
        EXPECT_TRUE(sides.turns(100).empty());
        EXPECT_FALSE(sides.bothSidesHeard());
    }
}

TEST(MeetingCallSides, AFlickerOnTheMicrophoneIsNoOneSpeaking)
{
    // The call speaks for a second; the microphone gives one frame of sound
    // (a click, a filter settling) at its start.
    MeetingCallSides sides;
    std::vector<float> microphone(kRate, 0.0f);
    std::fill_n(microphone.begin(), MeetingCallSides::kFrameSamples, 0.05f);
    const std::vector<float> system(kRate, 0.05f);
    sides.feed(microphone, system, 0);
    EXPECT_FALSE(sides.bothSidesHeard());
    // Two frames are a voice.
    std::fill_n(microphone.begin(), 2 * MeetingCallSides::kFrameSamples, 0.05f);
    sides.feed(microphone, system, kRate);
    EXPECT_TRUE(sides.bothSidesHeard());
}

TEST(MeetingCallSides, WithoutSpeakerSeparationNoBlockMixesTheSides)
{
    const InterleavedCall call;
    MeetingCallSides sides;
    call.feed(sides, 4000);
    WindowInputs inputs;
    inputs.transcript = call.transcript();
    inputs.sideTurns = sides.turns(inputs.transcript.back().end);
    MeetingWindowTranscript window;
    const std::vector<WindowTranscriptSegment>& blocks = window.segments(inputs.view());

    QStringList names;
    for (const WindowTranscriptSegment& block : blocks) {
        ASSERT_FALSE(block.words.empty());
        const MeetingCallSides::Side side = call.sideAt((block.words.front().start + block.words.front().end) / 2);
        for (const RecordingWordTiming& word : block.words)
            EXPECT_EQ(call.sideAt((word.start + word.end) / 2), side) << qPrintable(word.text);
        EXPECT_EQ(block.speakerName, side == MeetingCallSides::Side::microphone ? "You" : "Speaker");
        names << block.speakerName;
    }
    EXPECT_EQ(names, (QStringList{"You", "Speaker", "You", "Speaker", "You"}));

    // The review reads the stored rows back into blocks with the same sides and labels.
    RecordingMetadata metadata;
    std::set<qint64> stored;
    for (const AttributedTranscriptSegment& row : window.sourceRows())
        metadata.segments.push_back(MeetingWindowTranscript::recordingSegment(row, {}));
    for (const WindowTranscriptSegment& block : blocks)
        if (block.speakerRank && stored.insert(*block.speakerRank).second)
            metadata.speakers.push_back(RecordingSpeaker{block.speakerName, *block.speakerRank});
    const MeetingSession review = MeetingSession::fromMetadata(metadata);
    QStringList reviewed;
    for (const MeetingTranscriptSegment& segment : review.segments) {
        ASSERT_FALSE(segment.timedWords.empty());
        const MeetingCallSides::Side side = call.sideAt(float(segment.timedWords.front().start + 0.05));
        for (const MeetingWordTiming& word : segment.timedWords)
            EXPECT_EQ(call.sideAt(float((word.start + word.end) / 2)), side) << qPrintable(word.text);
        reviewed << segment.speaker.name;
    }
    EXPECT_EQ(reviewed, names);
}

TEST(MeetingCallSides, SpeakerTurnsOfASeparationWinOverTheSides)
{
    const InterleavedCall call;
    MeetingCallSides sides;
    call.feed(sides, 4000);
    WindowInputs inputs;
    inputs.transcript = call.transcript();
    inputs.sideTurns = sides.turns(100);
    inputs.turns = {{0, 8, "4"}};
    MeetingWindowTranscript window;
    const auto& blocks = window.segments(inputs.view());
    ASSERT_FALSE(blocks.empty());
    for (const WindowTranscriptSegment& block : blocks)
        EXPECT_EQ(block.speakerName, "Speaker 1");
}

} // namespace
} // namespace velm
