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
    std::vector<AttributedTranscriptSegment> sideRows;

    MeetingWindowTranscript::Inputs view() const
    {
        MeetingWindowTranscript::Inputs inputs{transcript, turns, languages, ranks, names, false, true};
        inputs.callSideRows = &sideRows;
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
    inputs.sideRows = sides.sideRows(inputs.transcript);
    MeetingWindowTranscript window;
    QStringList blocks;
    for (const WindowTranscriptSegment& block : window.segments(inputs.view()))
        blocks << block.speakerName + QStringLiteral(": ") + block.text;
    EXPECT_EQ(blocks,
              (QStringList{"Speaker: The figures are in.", "You: I have them here.", "Speaker: Good, then we start."}));
}

/// One side's sentence in a call (none: words without a sound): words of
/// `word` seconds with `gap` seconds of pause between them over [start, end).
struct Sentence {
    MeetingCallSides::Side side;
    float start;
    float end;
    float word = 0.3f;
    float gap = 0.1f;

    std::vector<RecordingWordTiming> words(int& number) const
    {
        std::vector<RecordingWordTiming> result;
        for (float at = start; at + word <= end + 1e-4f; at += word + gap) {
            const QString text = (side == MeetingCallSides::Side::microphone ? QStringLiteral("u%1")
                                  : side == MeetingCallSides::Side::system   ? QStringLiteral("r%1")
                                                                             : QStringLiteral("s%1"))
                                     .arg(++number);
            result.push_back({text, at, at + word});
        }
        return result;
    }
};

/// The blocks of a call whose transcript holds `segments` (each a list of
/// sentences said in it, in order), its words placed by the sides' word turns.
QStringList blocksOfCall(const std::vector<Sentence>& sentences, const std::vector<std::vector<int>>& segments)
{
    float last = 0;
    for (const Sentence& sentence : sentences)
        last = std::max(last, sentence.end);
    const int total = int((last + 0.5f) * kRate);
    std::vector<float> microphone(std::size_t(total), 0.0f);
    std::vector<float> system(std::size_t(total), 0.0f);
    std::vector<std::vector<RecordingWordTiming>> words;
    int number = 0;
    for (const Sentence& sentence : sentences) {
        words.push_back(sentence.words(number));
        if (sentence.side == MeetingCallSides::Side::none)
            continue; // words the engine found in silence
        const bool local = sentence.side == MeetingCallSides::Side::microphone;
        for (const RecordingWordTiming& word : words.back())
            for (int i = int(word.start * kRate); i < int(word.end * kRate); ++i) {
                const float voice = float(std::sin(2 * M_PI * (local ? 130.0 : 230.0) * i / kRate));
                if (local) {
                    microphone[std::size_t(i)] += 0.1f * voice;
                } else {
                    // The call and what the echo remover left of it, 26 dB down.
                    system[std::size_t(i)] += 0.25f * voice;
                    microphone[std::size_t(i)] += 0.0125f * voice;
                }
            }
    }
    MeetingCallSides sides;
    for (int from = 0; from < total; from += 4000) {
        const int length = std::min(4000, total - from);
        sides.feed(std::span<const float>(microphone.data() + from, std::size_t(length)),
                   std::span<const float>(system.data() + from, std::size_t(length)), from);
    }
    WindowInputs inputs;
    for (const std::vector<int>& said : segments) {
        RecordingSegment segment;
        std::vector<RecordingWordTiming> timed;
        QStringList texts;
        for (const int sentence : said)
            for (const RecordingWordTiming& word : words[std::size_t(sentence)]) {
                timed.push_back(word);
                texts << word.text;
            }
        segment.text = texts.join(u' ');
        segment.start = timed.front().start;
        segment.end = timed.back().end;
        segment.words = timed;
        inputs.transcript.push_back(segment);
    }
    inputs.sideRows = sides.sideRows(inputs.transcript);
    MeetingWindowTranscript window;
    QStringList blocks;
    RecordingMetadata metadata;
    std::set<qint64> stored;
    for (const WindowTranscriptSegment& block : window.segments(inputs.view())) {
        blocks << block.speakerName + QStringLiteral(": ") + block.text;
        if (block.speakerRank && stored.insert(*block.speakerRank).second)
            metadata.speakers.push_back(RecordingSpeaker{block.speakerName, *block.speakerRank});
    }
    // The review reads the stored rows into the blocks the window showed.
    for (const AttributedTranscriptSegment& row : window.sourceRows())
        metadata.segments.push_back(MeetingWindowTranscript::recordingSegment(row, {}));
    QStringList reviewed;
    for (const MeetingTranscriptSegment& segment : MeetingSession::fromMetadata(metadata).segments)
        reviewed << segment.speaker.name + QStringLiteral(": ") + segment.text;
    EXPECT_EQ(reviewed.join(QStringLiteral(" | ")).toStdString(), blocks.join(QStringLiteral(" | ")).toStdString());
    return blocks;
}

TEST(MeetingCallSides, EachSidesWordsGoUnderItsOwnLabelAlsoInDoubleTalk)
{
    using Side = MeetingCallSides::Side;
    struct Case {
        const char* name;
        std::vector<Sentence> sentences;
        std::vector<std::vector<int>> segments;
        QStringList blocks;
    };
    const Case cases[] = {
        {"the user alone", {{Side::microphone, 0.2f, 2.2f}}, {{0}}, {"You: u1 u2 u3 u4 u5"}},
        {"the call alone", {{Side::system, 0.2f, 2.2f}}, {{0}}, {"Speaker: r1 r2 r3 r4 r5"}},
        {"the user, then the call",
         {{Side::microphone, 0.2f, 1.4f}, {Side::system, 1.8f, 3.0f}},
         {{0}, {1}},
         {"You: u1 u2 u3", "Speaker: r4 r5 r6"}},
        {"words over silence after the call's",
         {{Side::system, 0.2f, 1.4f}, {Side::none, 1.6f, 2.0f}},
         {{0}, {1}},
         {"Speaker: r1 r2 r3 s4"}},
        // The call's sentence said over the user's, in segments of their own:
        // the user pauses between words where the call is heard alone.
        {"the call over the user",
         {{Side::microphone, 0.0f, 1.1f}, {Side::system, 1.25f, 2.45f, 0.25f, 0.15f}, {Side::microphone, 1.2f, 4.0f}},
         {{0}, {1}},
         {"You: u1 u2 u3", "Speaker: r4 r5 r6"}},
        // The call's words follow the user's in one segment, the two
        // overlapping as the call begins.
        {"one segment running from the user into the call",
         {{Side::microphone, 0.2f, 1.4f}, {Side::system, 1.4f, 3.0f, 0.35f, 0.05f}, {Side::microphone, 1.6f, 2.1f}},
         {{0, 1}},
         {"You: u1 u2 u3", "Speaker: r4 r5 r6 r7"}},
        // The user speaks on without a pause; the call's sentence lies wholly
        // within it.
        {"the call's sentence inside the user's",
         {{Side::microphone, 0.0f, 1.2f},
          {Side::system, 1.3f, 2.3f, 0.3f, 0.05f},
          {Side::microphone, 2.4f, 3.6f},
          {Side::microphone, 1.2f, 2.4f, 1.2f, 0.0f}},
         {{0}, {1}, {2}},
         {"You: u1 u2 u3", "Speaker: r4 r5 r6", "You: u7 u8 u9"}},
        // The user starts inside the call's sentence: four of the user's
        // five words are said over the call's.
        {"the user's sentence mostly over the call's",
         {{Side::system, 0.2f, 2.6f}, {Side::microphone, 1.0f, 3.0f}},
         {{0}, {1}},
         {"Speaker: r1 r2 r3 r4 r5 r6", "You: u7 u8 u9 u10 u11"}},
        {"the user's sentence wholly over the call's",
         {{Side::system, 0.2f, 3.0f}, {Side::microphone, 1.0f, 2.2f}},
         {{0}, {1}},
         {"Speaker: r1 r2 r3 r4 r5 r6 r7", "You: u8 u9 u10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blocksOfCall(c.sentences, c.segments).join(QStringLiteral(" | ")).toStdString(),
                  c.blocks.join(QStringLiteral(" | ")).toStdString());
    }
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
    inputs.sideRows = sides.sideRows(inputs.transcript);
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
    inputs.sideRows = sides.sideRows(inputs.transcript);
    inputs.turns = {{0, 8, "4"}};
    MeetingWindowTranscript window;
    const auto& blocks = window.segments(inputs.view());
    ASSERT_FALSE(blocks.empty());
    for (const WindowTranscriptSegment& block : blocks)
        EXPECT_EQ(block.speakerName, "Speaker 1");
}

} // namespace
} // namespace velm
