/*
 * Checks how a meeting window's transcript blocks get their speaker names, ranks, languages and
 * stored form. Phrases, speaker turns, language spans, rank mappings and names are collected in
 * WindowInputs and passed as a view to segments(), whose result is kept until invalidate() is
 * called. Two further tests call the static helpers directly, so they need neither a window nor
 * its cache.
 */
#include "meeting/MeetingWindowTranscript.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

RecordingSegment phrase(const char* text, float start, float end)
{
    RecordingSegment segment;
    segment.text = QString::fromUtf8(text);
    segment.start = start;
    segment.end = end;
    return segment;
}

struct WindowInputs {
    std::vector<RecordingSegment> transcript;
    std::vector<LiveSpeakerSegment> turns;
    std::vector<LanguageSpan> languages;
    std::map<qint64, qint64> ranks;
    std::map<qint64, QString> names;
    bool isFinal = false;
    bool capturesSystemAudio = true;

    MeetingWindowTranscript::Inputs view() const
    {
        return {transcript, turns, languages, ranks, names, isFinal, capturesSystemAudio};
    }
};

QStringList speakerNames(const std::vector<WindowTranscriptSegment>& segments)
{
    QStringList names;
    for (const auto& segment : segments)
        names << segment.speakerName;
    return names;
}

// The inputs hold no speaker turns, and system audio is off, so each block falls to the local
// speaker. The missing speakerRank matters as much as the name: "You" is not a numbered speaker.
TEST(MeetingWindowTranscript, AloneWithoutSystemAudioEveryBlockIsYou)
{
    WindowInputs inputs;
    inputs.capturesSystemAudio = false;
    inputs.transcript = {phrase("Notes to self.", 0, 2), phrase("Buy milk.", 10, 11)};
    MeetingWindowTranscript window;
    const auto& segments = window.segments(inputs.view());
    ASSERT_FALSE(segments.empty());
    for (const auto& segment : segments) {
        EXPECT_EQ(segment.speakerName, "You");
        EXPECT_FALSE(segment.speakerRank);
    }
}

TEST(MeetingWindowTranscript, RanksAreNumberedInOrderOfAppearanceAndNamesOverrideThem)
{
    WindowInputs inputs;
    inputs.isFinal = true;
    inputs.transcript = {phrase("Hello everyone.", 0, 2), phrase("Hi there.", 10, 12), phrase("Let us begin.", 20, 22)};
    // Rank "7" speaks first and becomes "Speaker 1", although 3 is the smaller number; its return
    // at 19 s gets the same label again. The labels follow first appearance, not the rank value.
    inputs.turns = {{0, 3, "7"}, {9, 13, "3"}, {19, 23, "7"}};
    // Names hang on the mapped value, not on the rank: rank 3 leads to 42, and 42 leads to "Dana"
    // further down. Rank 7 has no mapping and keeps its numbered label.
    inputs.ranks = {{3, 42}};
    MeetingWindowTranscript window;
    EXPECT_EQ(speakerNames(window.segments(inputs.view())), (QStringList{"Speaker 1", "Speaker 2", "Speaker 1"}));
    EXPECT_EQ(window.segments(inputs.view())[1].speakerMint, 42);

    inputs.names = {{42, "Dana"}};
    // The cache holds until it is invalidated.
    EXPECT_EQ(speakerNames(window.segments(inputs.view()))[1], "Speaker 2");
    // Without this call the new name would stay hidden, because segments() goes on answering from
    // its earlier result even when it is handed changed inputs.
    window.invalidate();
    EXPECT_EQ(speakerNames(window.segments(inputs.view())), (QStringList{"Speaker 1", "Dana", "Speaker 1"}));
    EXPECT_EQ(window.sourceRows().size(), 3u);
}

TEST(MeetingWindowTranscript, TheLanguageIsTheOneOverlappingMost)
{
    const std::vector<LanguageSpan> spans{{0, 4, "en"}, {4, 10, "de"}, {10, 12, "fr"}};
    // From 3 to 9 the overlap is 1 s of "en" (3 to 4) against 5 s of "de" (4 to 9). From 2 to 6
    // both get 2 s. A range that touches no span yields no value rather than the nearest language.
    EXPECT_EQ(MeetingWindowTranscript::dominantLanguage(spans, 3, 9), "de");
    EXPECT_EQ(MeetingWindowTranscript::dominantLanguage(spans, 2, 6), "en"); // a tie: the earliest
    EXPECT_FALSE(MeetingWindowTranscript::dominantLanguage(spans, 20, 30));
    EXPECT_EQ(MeetingWindowTranscript::rankOf("+4"), 4);
    EXPECT_EQ(MeetingWindowTranscript::rankOf("-1"), -1);
    EXPECT_FALSE(MeetingWindowTranscript::rankOf("Identifying speakers"));
    EXPECT_FALSE(MeetingWindowTranscript::rankOf(""));
}

TEST(MeetingWindowTranscript, SourceRowsBecomeStoredSegments)
{
    // The boundary at 1.8 lies inside the first row, 1 to 3: "en" covers 0.8 s and "de" 1.2 s, so
    // "de" is stored.
    const std::vector<LanguageSpan> spans{{0, 1.8f, "en"}, {1.8f, 4, "de"}};
    struct Case {
        const char* name;
        AttributedTranscriptSegment row;
        std::optional<qint64> speaker;
        std::optional<QString> language;
        bool hasWords;
    };
    const Case cases[] = {
        {"ranked, timed words",
         {"3", "Hallo zusammen", 1, 3, {{"Hallo", 1, 1.5f}, {"zusammen", 1.6f, 3}}},
         3,
         "de",
         true},
        {"not yet identified", {kIdentifyingSpeakersLabel, "Hi", 0.2f, 0.8f, {}}, std::nullopt, "en", false},
        {"unlabelled, outside every span", {"", "Later", 5, 6, {}}, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingSegment stored = MeetingWindowTranscript::recordingSegment(c.row, spans);
        EXPECT_EQ(stored.text, c.row.text);
        EXPECT_EQ(stored.start, c.row.start);
        EXPECT_EQ(stored.end, c.row.end);
        EXPECT_EQ(stored.speaker, c.speaker);
        EXPECT_EQ(stored.language, c.language);
        EXPECT_EQ(stored.words.has_value(), c.hasWords);
        EXPECT_FALSE(stored.confidence.has_value());
    }
}

} // namespace
} // namespace velm
