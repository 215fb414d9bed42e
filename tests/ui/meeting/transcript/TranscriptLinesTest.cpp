/*
 * Checks how transcript blocks become displayed lines and how a search picks among those lines.
 * Small literal blocks go through TranscriptLines::make, and the resulting lines feed
 * TranscriptSearch::matchingIDs, which returns block ids.
 */
#include "ui/meeting/transcript/TranscriptLines.h"
#include "ui/meeting/transcript/TranscriptSearch.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;

TEST(TranscriptLines, RevealedBlocksAndTheirEnds)
{
    const std::vector<MeetingTranscriptSegment> source{block(1, 0, "a b"), block(2, 4, "c d"),
                                                       block(3, 8, "one two three four"), block(4, 12, "e")};
    const struct {
        MeetingPhase phase;
        int revealed;
        // Words shown of the block after the revealed ones: 2 revealed and 3 words give two whole
        // blocks plus "one two three". A revealed count of -3 acts as 0, 9 stops at the four
        // blocks, and review shows everything whatever the two counts say.
        int words;
        QStringList texts;
    } cases[] = {
        {MeetingPhase::recording, 2, 3, {"a b", "c d", "one two three"}},
        {MeetingPhase::recording, 2, 0, {"a b", "c d"}},
        {MeetingPhase::recording, -3, 2, {"a b"}},
        {MeetingPhase::recording, 9, 2, {"a b", "c d", "one two three four", "e"}},
        {MeetingPhase::review, 0, 0, {"a b", "c d", "one two three four", "e"}},
    };
    for (const auto& c : cases) {
        std::vector<qint64> seen;
        const std::vector<TranscriptLine> lines =
            TranscriptLines::make(source, c.phase, c.revealed, c.words, 20,
                                  [&](const MeetingTranscriptSegment& segment) { seen.push_back(segment.id); });
        QStringList texts;
        std::vector<qint64> ids;
        for (const TranscriptLine& line : lines) {
            texts.append(line.text);
            EXPECT_EQ(line.id, line.segment->id);
            ids.push_back(line.id);
        }
        EXPECT_EQ(texts, c.texts) << c.revealed << " " << c.words;
        // The caller's walk sees each line's block once, in the lines' order.
        EXPECT_EQ(seen, ids) << c.revealed << " " << c.words;
    }
    // A line ends where the next block starts, so the first ends at 4; the last has no successor
    // and takes the total of 20 passed in.
    const std::vector<TranscriptLine> all = TranscriptLines::make(source, MeetingPhase::review, 0, 0, 20);
    EXPECT_EQ(all[0].end, 4);
    EXPECT_EQ(all[3].end, 20);
    EXPECT_EQ(TranscriptLines::wordCount(source), 9);
}

TEST(TranscriptSearch, MatchesByTextOrSpeakerLabel)
{
    std::vector<MeetingTranscriptSegment> source{
        block(1, 0, QString::fromUtf8("Don’t stop at the Café")),
        block(2, 4, "meet in New-York", 1),
        block(3, 8, "new  york again", 1),
        block(4, 12, "newyork", 2),
        block(5, 16, "no speaker here", -1),
    };
    source[4].speaker.name = QStringLiteral("Speaker");
    const std::vector<TranscriptLine> lines = TranscriptLines::make(source, MeetingPhase::review, 0, 0, 20);
    // Keyed by speaker index, while default labels count from one: index 1 reads "Speaker 2". The
    // given name replaces the label of index 2, so "speaker" no longer finds block 4.
    const QHash<qint64, QString> names{{2, QStringLiteral("Grace Hopper")}};
    // Case, accents, letter width and apostrophes don't matter, and a hyphen or a run of spaces
    // equals one space. A gap still counts, so "new york" misses "newyork". A query with nothing
    // left to search for matches no line.
    const struct {
        const char* query;
        QSet<qint64> ids;
    } cases[] = {
        {"dont", {1}},
        {"don't", {1}},
        {"cafe", {1}},
        {"ＣＡＦＥ", {1}},
        {"new york", {2, 3}},
        {"?!", {}},
        {"   ", {}},
        {"grace", {4}},        // a name the meeting gave
        {"speaker 2", {2, 3}}, // the default label of a numbered speaker
        {"speaker", {1, 2, 3, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptSearch::matchingIDs(lines, QString::fromUtf8(c.query), names), c.ids) << c.query;
    EXPECT_TRUE(TranscriptSearch::matchingIDs(lines, QString(1000, QLatin1Char('x')), names).isEmpty());

    // A name is shown on one line without characters that act on the text.
    Speaker odd;
    odd.index = 4;
    odd.name = QString::fromUtf8("  Eve\u202E Adams\u0007\nsecond line");
    EXPECT_EQ(TranscriptSearch::speakerLabel(odd, {}), "Eve Adams");
}
