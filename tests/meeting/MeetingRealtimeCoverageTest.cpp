/*
 * Checks how final transcripts of a live connection are turned into confirmed ranges of the
 * meeting's samples at 16 kHz. A connection is opened with the samples written and those still
 * buffered, which fixes where its audio starts; word times in its finals count from there. Each
 * final with usable word times extends the confirmed ranges, and the gaps between them are what is
 * left to transcribe. Bad times, empty text and oversized finals are tried as well.
 */
#include "meeting/MeetingRealtimeCoverage.h"

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

RecordingSegment word(const QString& text, float start, float end)
{
    RecordingSegment segment;
    segment.text = text;
    segment.start = start;
    segment.end = end;
    return segment;
}

TEST(MeetingRealtimeCoverage, ConnectionsConfirmFromTheirFirstSampleUpToTheirLastWord)
{
    MeetingRealtimeCoverage coverage;
    EXPECT_FALSE(coverage.hasConnected());
    coverage.connectionOpened(0, 0);
    ASSERT_TRUE(coverage.confirmFinal("a b", {word("a", 0.1f, 0.4f), word("b", 0.5f, 1.0f)}, 32000));
    // Confirmed up to the last word's end, 1.0 s or sample 16000, and not up to the 32000 samples
    // of the timeline.
    EXPECT_EQ(coverage.confirmed(), (std::vector<SampleRange>{{0, 16000}}));

    // Reconnected with 2 s still buffered of 5 s written: its audio starts at 3 s.
    coverage.connectionOpened(80000, 32000);
    // 80000 written less 32000 buffered gives 48000, which is 3 s.
    EXPECT_EQ(coverage.connectionStart(), 48000);
    EXPECT_TRUE(coverage.lostAudioBeforeCurrentConnection()) << "1 s to 3 s was never confirmed";
    const auto segment = coverage.confirmFinal("c", {word("c", 0.5f, 1.5f)}, 80000);
    ASSERT_TRUE(segment);
    // Word times count from the connection's start: 3 s + 0.5 s.
    EXPECT_FLOAT_EQ(segment->start, 3.5f);
    EXPECT_FLOAT_EQ(segment->end, 4.5f);
    EXPECT_EQ(coverage.confirmed(), (std::vector<SampleRange>{{0, 16000}, {48000, 72000}}));
    // The gaps up to sample 80000: the audio lost between the connections and what follows the
    // last word.
    EXPECT_EQ(coverage.unconfirmed(80000), (std::vector<SampleRange>{{16000, 48000}, {72000, 80000}}));
    // The first 10000 samples lie inside the first confirmed range, so nothing is left.
    EXPECT_EQ(coverage.unconfirmed(10000), std::vector<SampleRange>{});

    // More buffered than written (a dropped front): the start never goes below 0.
    MeetingRealtimeCoverage other;
    other.connectionOpened(1000, 5000);
    EXPECT_EQ(other.connectionStart(), 0);
}

TEST(MeetingRealtimeCoverage, BadFinals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        QString text;
        QList<RecordingSegment> words;
        std::optional<std::pair<float, float>> span; ///< none: no segment
        size_t keptWords;
    };
    // The timeline passed below is 32000 samples, so 2.0 s is its end: a final without usable
    // times is placed there, and a word at 50 s to 60 s is clamped to it.
    const Case cases[] = {
        {"empty text", "", {word("a", 0, 1)}, std::nullopt, 0},
        {"control characters only", "\x01\x02", {}, std::nullopt, 0},
        {"no words: placed at the timeline's end", "a", {}, std::pair{2.0f, 2.0f}, 0},
        {"non-finite times dropped", "a b", {word("a", nan, 1), word("b", 0.5f, inf)}, std::pair{2.0f, 2.0f}, 0},
        {"negative times dropped", "a b", {word("a", -0.5f, 0.2f), word("b", 0.5f, 0.7f)}, std::pair{0.5f, 0.7f}, 1},
        {"beyond the timeline clamped", "a", {word("a", 50, 60)}, std::pair{2.0f, 2.0f}, 1},
        {"end before start", "a", {word("a", 0.8f, 0.3f)}, std::pair{0.8f, 0.8f}, 1},
        {"words out of order", "a b", {word("b", 1.0f, 1.2f), word("a", 0.2f, 0.4f)}, std::pair{0.2f, 1.2f}, 2},
    };
    for (const Case& c : cases) {
        MeetingRealtimeCoverage coverage;
        coverage.connectionOpened(0, 0);
        const auto segment = coverage.confirmFinal(c.text, c.words, 32000);
        ASSERT_EQ(segment.has_value(), c.span.has_value()) << c.name;
        if (!segment)
            continue;
        EXPECT_FLOAT_EQ(segment->start, c.span->first) << c.name;
        EXPECT_FLOAT_EQ(segment->end, c.span->second) << c.name;
        EXPECT_EQ(segment->words ? segment->words->size() : 0u, c.keptWords) << c.name;
        if (c.keptWords == 0) {
            EXPECT_TRUE(coverage.confirmed().empty()) << c.name << ": an untimed final confirms nothing";
        }
    }

    QList<RecordingSegment> many;
    for (int i = 0; i < 5000; ++i)
        many.append(word("w", 0.1f, 0.2f));
    MeetingRealtimeCoverage coverage;
    // Both limits are exceeded at once: the text and the word list are cut to their maximum and
    // the final is still accepted.
    const auto segment = coverage.confirmFinal(QString(30000, QLatin1Char('x')), many, 32000);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->text.size(), MeetingRealtimeCoverage::kMaxFinalCharacters);
    EXPECT_EQ(qsizetype(segment->words->size()), MeetingRealtimeCoverage::kMaxFinalWords);
}

} // namespace
} // namespace velm
