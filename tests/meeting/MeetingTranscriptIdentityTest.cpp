// Speaker colour slots and row ids across rebuilds, the live transcript rows
// built from the controller's blocks, and the pill's level bars.
#include "meeting/session/MeetingLiveTranscriptRows.h"
#include "meeting/session/MeetingPillWaveform.h"
#include "meeting/session/SpeakerColorIdentity.h"
#include "util/UtcZone.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace velm {
namespace {

using Rows = std::vector<MeetingTranscriptSegment>;

// The row id is 0 and no colour is set, so any slot a test sees was put there by the code it
// checks. An index of -1 stands for a row with no speaker assigned.
MeetingTranscriptSegment spoken(const QString& name, qint64 index = 0, std::optional<qint64> mint = std::nullopt,
                                double start = 0, const QString& text = QString())
{
    return {0, Speaker{index, name, mint, std::nullopt}, start, text, {}};
}

std::vector<std::optional<int>> slotsOf(const Rows& rows)
{
    std::vector<std::optional<int>> result;
    for (const MeetingTranscriptSegment& r : rows)
        result.push_back(r.speaker.colorIndex);
    return result;
}

TEST(SpeakerColorIdentityTest, OneSlotPerNameAndUnassignedRowsUntouched)
{
    SpeakerColorIdentity colours;
    // Names meet under a trimmed, lower-case key, so "ann " takes the slot of "Ann". The row with
    // index -1 gets no slot, adds no name and leaves nextColor at 2.
    const Rows rows = colours.assign({spoken("Ann"), spoken("Bob"), spoken("ann "), spoken("Speaker", -1)});
    EXPECT_EQ(slotsOf(rows), (std::vector<std::optional<int>>{0, 1, 0, std::nullopt}));
    EXPECT_EQ(colours.names, (std::map<QString, int>{{"ann", 0}, {"bob", 1}}));
    EXPECT_EQ(colours.nextColor, 2);
}

TEST(SpeakerColorIdentityTest, ARenamedVoiceKeepsItsSlot)
{
    SpeakerColorIdentity colours;
    // Starts from a state as if slots 0 to 3 were already given out: the name and voice 7 both
    // point to slot 3, and 4 is the next free one.
    colours.names = {{"speaker 2", 3}};
    colours.mints = {{7, 3}};
    colours.nextColor = 4;
    Rows rows = colours.assign({spoken("Speaker 2", 2, 7)});
    EXPECT_EQ(slotsOf(rows), (std::vector<std::optional<int>>{3}));
    // Carol is a new name, but her voice 7 is known, so she takes over slot 3. Dan's name and
    // voice are both new, and he gets slot 4.
    rows = colours.assign({spoken("Carol", 2, 7), spoken("Dan", 3, 8)});
    EXPECT_EQ(slotsOf(rows), (std::vector<std::optional<int>>{3, 4}));
    // The new name is stored as well, which the next step relies on: there the voice is the
    // unknown 9, and only the name can lead back to slot 3.
    EXPECT_EQ(colours.names.at("carol"), 3);
    // A renumbered speaker (new rank, same name) keeps its colour too.
    rows = colours.assign({spoken("Carol", 5, 9)});
    EXPECT_EQ(slotsOf(rows), (std::vector<std::optional<int>>{3}));
}

TEST(SpeakerColorIdentityTest, SharedSlotsAndNamelessSpeakers)
{
    SpeakerColorIdentity colours;
    // Two names begin on the same slot. When both appear in one transcript the slot can stay with
    // only one of them.
    colours.names = {{"dana", 1}, {"eve", 1}};
    colours.nextColor = 2;
    Rows rows = colours.assign({spoken("Eve"), spoken("Dana")});
    // Dana keeps slot 1 even though Eve's row comes first; Eve moves to the free slot 2, so the
    // next new slot is 3.
    EXPECT_EQ(slotsOf(rows), (std::vector<std::optional<int>>{2, 1}));

    // A voice whose slot a current name owns does not share it.
    colours.mints[11] = 1;
    // Voice 11 points to slot 1, but Dana owns it by name in this same transcript, so Frank gets
    // slot 3 instead.
    rows = colours.assign({spoken("Dana", 0), spoken("Frank", 1, 11)});
    EXPECT_EQ(slotsOf(rows), (std::vector<std::optional<int>>{1, 3}));

    SpeakerColorIdentity fresh;
    // Blank names are no key: the two rows do not share a slot, and nothing is stored under an
    // empty name.
    rows = fresh.assign({spoken(""), spoken("  ")});
    EXPECT_EQ(slotsOf(rows), (std::vector<std::optional<int>>{0, 1}));
    EXPECT_TRUE(fresh.names.empty());
}

// A transcript coloured once gets the slots a new identity would give it.
TEST(SpeakerColorIdentityTest, ColouredOnceAsByANewIdentity)
{
    // Each case runs through both ways of colouring. Together they cover an empty transcript,
    // spacing and case, blank names, unassigned rows, voices shared by two names, and letters
    // whose lower-case form is easy to get wrong.
    const std::vector<Rows> cases = {
        {},
        {spoken("Ann"), spoken("Bob"), spoken(" ann"), spoken("BOB\t"), spoken("Cy", 3)},
        {spoken(""), spoken("Ann"), spoken("  "), spoken("ann"), spoken("Speaker", -1), spoken("")},
        {spoken("Speaker 1", 1), spoken("Speaker 2", 2), spoken("Speaker 1", 1), spoken("Speaker 3", -1)},
        {spoken("Ann", 0, 7), spoken("Bob", 1), spoken("Carol", 0, 7), spoken("Ann", 2, 8)},
        // Names beyond ASCII meet names of ASCII only under one key: a
        // Kelvin sign lower-cases to k, a no-break space is trimmed.
        {spoken(QStringLiteral("\u212Aate")), spoken("kate"), spoken("KATE "), spoken(QStringLiteral("\u00A0Ann")),
         spoken("ann")},
        {spoken(QStringLiteral("\u00C5sa")), spoken(QStringLiteral("\u00E5SA")), spoken("asa"),
         spoken(QStringLiteral("J\u00F6rg")), spoken(QStringLiteral("j\u00D6RG\u2003"))},
        {spoken(QStringLiteral("\u0130pek")), spoken("ipek"), spoken(QStringLiteral("i\u0307pek")),
         spoken(QStringLiteral("\u2003")), spoken("Zoe\n")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A new identity for every case, or slots from the case before would carry over and the
        // two results could not match.
        SpeakerColorIdentity fresh;
        EXPECT_EQ(SpeakerColorIdentity::assignedOnce(cases[i]), fresh.assign(cases[i])) << "case " << i;
    }
    // The nameless row takes slot 1 between Ann and bob, so bob gets 2. The unassigned row uses up
    // no slot.
    EXPECT_EQ(slotsOf(SpeakerColorIdentity::assignedOnce(
                  {spoken("Ann"), spoken(""), spoken("bob"), spoken("ANN"), spoken("x", -1), spoken("Bob ")})),
              (std::vector<std::optional<int>>{0, 1, 2, 0, std::nullopt, 2}));
    // Picks the third case from the end, the one with the Kelvin sign: its three spellings of Kate
    // share slot 0 and the two of Ann share slot 1. A case added at the end of the list would move
    // this index.
    EXPECT_EQ(slotsOf(SpeakerColorIdentity::assignedOnce(cases[cases.size() - 3])),
              (std::vector<std::optional<int>>{0, 0, 0, 1, 1}));
}

// Every row has the speaker name "S", so the tests below tell speakers apart by index and mint,
// never by name.
MeetingTranscriptSegment timed(qint64 id, double start, const QString& text, qint64 index = 0,
                               std::optional<qint64> mint = std::nullopt)
{
    return {id, Speaker{index, "S", mint, std::nullopt}, start, text, {}};
}

std::vector<qint64> ids(const Rows& rows)
{
    std::vector<qint64> result;
    for (const MeetingTranscriptSegment& r : rows)
        result.push_back(r.id);
    return result;
}

TEST(TranscriptRowIdentityTest, RowsKeepTheIdsOfTheRowsTheyContinue)
{
    // NaN equals nothing, itself included, and the difference of two infinities is NaN. Neither
    // can say how far apart two rows are, so such rows must not be matched.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry gives the rows shown before, the rebuilt rows and the ids expected for them. A
    // rebuilt row's own id has no effect: with nothing shown before, two rows that carry 9 get 0
    // and 1. A new row gets the number after the highest previous id, such as 6 after 4 and 5.
    const struct {
        const char* what;
        Rows previous;
        Rows current;
        std::vector<qint64> ids;
    } cases[] = {
        {"same start, grown text, new row",
         {timed(4, 1.0, "Hi"), timed(5, 2.5, "So")},
         {timed(0, 1.0004, "Hi there"), timed(0, 2.51, "So we"), timed(0, 9, "New")},
         {4, 5, 6}},
        {"same speaker 2 s away", {timed(3, 10, "a")}, {timed(0, 12, "b")}, {3}},
        {"same speaker 4 s away", {timed(3, 10, "a")}, {timed(0, 14, "b")}, {4}},
        {"other speaker nearby", {timed(3, 10, "a", 1)}, {timed(0, 11, "b", 2)}, {4}},
        {"voices decide when both have one", {timed(3, 10, "a", 1, 5)}, {timed(0, 11, "b", 2, 5)}, {3}},
        {"unassigned previous fits anyone", {timed(3, 10, "a", -1)}, {timed(0, 11, "b", 2)}, {3}},
        {"each previous row once", {timed(2, 1, "a")}, {timed(0, 1, "a"), timed(0, 1, "a")}, {2, 3}},
        {"closest wins", {timed(1, 10, "a"), timed(2, 11, "b")}, {timed(0, 10.9, "c")}, {2}},
        {"empty previous", {}, {timed(9, 1, "a"), timed(9, 2, "b")}, {0, 1}},
        {"non-finite starts get new ids",
         {timed(1, nan, "a"), timed(2, inf, "b")},
         {timed(0, nan, "a"), timed(0, inf, "b")},
         {3, 4}},
        {"huge start", {timed(1, 1e300, "a")}, {timed(0, 1e300, "a")}, {1}},
    };
    for (const auto& c : cases) {
        // Starting afresh keeps the ids of one case from raising the first new id of the next.
        TranscriptRowIdentity identity;
        EXPECT_EQ(ids(identity.assignIDs(c.previous, c.current)), c.ids) << c.what;
    }
}

TEST(TranscriptRowIdentityTest, IdsAreNeverHandedOutTwice)
{
    TranscriptRowIdentity identity;
    // A counter already ahead must be respected: the first new row gets 10, although no earlier
    // rows are passed in.
    identity.nextID = 10;
    EXPECT_EQ(ids(identity.assignIDs({}, {timed(0, 1, "a")})), (std::vector<qint64>{10}));
    // The start moved from 1 s to 50 s, so this is no continuation. Row 10 is gone from the
    // result, yet its id is not used again.
    EXPECT_EQ(ids(identity.assignIDs({timed(10, 1, "a")}, {timed(0, 50, "z")})), (std::vector<qint64>{11}));
    EXPECT_EQ(identity.nextID, 12);
}

// Makes a hypothesis whose words follow each other without gaps. speech(3.2f, 3) has words at 3.2,
// 3.7 and 4.2 s and ends at 4.7 s. The text is the same words joined by spaces, so text and
// timings agree.
RecordingSegment speech(float start, int words, float secondsPerWord = 0.5f)
{
    RecordingSegment segment;
    segment.start = start;
    QStringList texts;
    std::vector<RecordingWordTiming> timings;
    for (int i = 0; i < words; ++i) {
        const QString word = QStringLiteral("w%1").arg(i);
        texts.append(word);
        timings.push_back({word, start + float(i) * secondsPerWord, start + float(i + 1) * secondsPerWord});
    }
    segment.text = texts.join(u' ');
    segment.end = start + float(words) * secondsPerWord;
    segment.words = timings;
    return segment;
}

// A block lasts one second and holds its whole text as a single timed word, even when the text has
// several. Tests that count words depend on this. An empty rank makes the speaker unassigned.
WindowTranscriptSegment block(std::optional<qint64> rank, std::optional<qint64> mint, const QString& name, float start,
                              const QString& text)
{
    WindowTranscriptSegment segment;
    segment.speakerRank = rank;
    segment.speakerMint = mint;
    segment.speakerName = name;
    segment.text = text;
    segment.start = start;
    segment.end = start + 1;
    segment.words = {{text, start, start + 1}};
    return segment;
}

TEST(MeetingLiveTranscriptRowsTest, RowsFromWindowBlocks)
{
    // Without a rank the given name must not show: the row reads "Speaker" with index -1. The mint
    // 9 is still kept.
    WindowTranscriptSegment anonymous = block(std::nullopt, 9, "ignored", 1, "Hi");
    // This word ends before it starts. The row must raise the end to the start, giving 2.0 to 2.0,
    // so that no word has a negative length.
    anonymous.words = {{"Hi", 2.0f, 1.5f}};
    const MeetingTranscriptSegment row = MeetingLiveTranscriptRows::transcriptSegment(anonymous, 4);
    EXPECT_EQ(row.id, 4);
    EXPECT_EQ(row.speaker.index, -1);
    EXPECT_EQ(row.speaker.name, "Speaker");
    EXPECT_EQ(row.speaker.mint, 9);
    ASSERT_EQ(row.timedWords.size(), 1u);
    EXPECT_EQ(row.timedWords[0].start, 2.0);
    EXPECT_EQ(row.timedWords[0].end, 2.0);

    const MeetingTranscriptSegment named =
        MeetingLiveTranscriptRows::transcriptSegment(block(2, 5, "Ana", 3, "Yes"), 0);
    EXPECT_EQ(named.speaker, (Speaker{2, "Ana", 5, std::nullopt}));
}

TEST(MeetingLiveTranscriptRowsTest, HypothesisMerging)
{
    // Blank unconfirmed text changes nothing.
    RecordingSegment blank;
    blank.text = QStringLiteral("  \n");
    const std::vector<WindowTranscriptSegment> blocks{block(2, 5, "Ana", 0, "Hello")};
    // The rows without any hypothesis are the reference; adding a hypothesis of blanks and a line
    // break must give exactly the same rows.
    const Rows confirmed = MeetingLiveTranscriptRows::liveSegments(blocks, std::nullopt);
    EXPECT_EQ(MeetingLiveTranscriptRows::liveSegments(blocks, blank), confirmed);

    // Fifty seconds of speech with nothing confirmed: anonymous rows of at
    // most thirty seconds.
    const Rows draftOnly = MeetingLiveTranscriptRows::liveSegments({}, speech(0, 100));
    // One hundred words of half a second make 50 s, which cannot fit in one row of at most 30 s.
    ASSERT_GE(draftOnly.size(), 2u);
    for (std::size_t k = 0; k < draftOnly.size(); ++k) {
        // With no confirmed rows before them, the draft rows number themselves from 0.
        EXPECT_EQ(draftOnly[k].id, qint64(k));
        EXPECT_EQ(draftOnly[k].speaker, MeetingLiveTranscriptRows::anonymousSpeaker());
        // The hypothesis has word timings, but rows made from it alone carry none. A draft that
        // joins a confirmed row, further down, does bring its words along.
        EXPECT_TRUE(draftOnly[k].timedWords.empty());
        // A row's length is measured up to the start of the next one, so the last row has nothing
        // to be compared with.
        if (k + 1 < draftOnly.size()) {
            EXPECT_LE(draftOnly[k + 1].start - draftOnly[k].start, 30.0);
        }
    }

    // Confirmed rows and a hypothesis: it joins the last row's speaker.
    const std::vector<WindowTranscriptSegment> two{block(1, 4, "Bo", 0, "First."), block(2, 5, "Ana", 2, "Hello")};
    // The hypothesis starts at 3.2 s, just after Ana's block ends at 3 s, so it extends her row
    // and adds no third one.
    const Rows merged = MeetingLiveTranscriptRows::liveSegments(two, speech(3.2f, 3));
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0], MeetingLiveTranscriptRows::liveSegments(two, std::nullopt)[0]);
    EXPECT_EQ(merged[1].speaker.index, 2);
    EXPECT_EQ(merged[1].text, "Hello w0 w1 w2");
    // One timed word from the block and three from the hypothesis.
    EXPECT_EQ(merged[1].timedWords.size(), 4u);
}

// Stands in for the window: it keeps what is shown, passes it to every rebuild and takes over only
// the parts the result contains. The rows object lives as long as the fixture, so ids and colours
// can carry over from one rebuild to the next.
struct LiveFixture {
    MeetingLiveTranscriptRows rows;
    Rows shownSegments;
    QStringList shownNames;
    std::optional<qint64> shownDraft;
    MeetingPhase phase = MeetingPhase::recording;
    bool visible = true;

    MeetingLiveTranscriptRows::Result rebuild(const std::vector<WindowTranscriptSegment>& blocks,
                                              const std::optional<RecordingSegment>& hypothesis, bool recording = true,
                                              QStringList names = {})
    {
        const MeetingLiveTranscriptRows::Source source{recording, blocks, hypothesis, names};
        // The tests vary only phase and visible among the flags; the others stay fixed. The last
        // three values are what earlier results left on show.
        const MeetingLiveTranscriptRows::Shown shown{true,  phase,         false,      visible,
                                                     false, shownSegments, shownNames, shownDraft};
        auto result = rows.rebuild(source, shown);
        if (result.segments)
            shownSegments = *result.segments;
        if (result.knownSpeakerNames)
            shownNames = *result.knownSpeakerNames;
        // There are two levels here: an empty result means the draft row did not change, while a
        // result that holds an empty value means there is no draft row any more.
        if (result.draftRowID)
            shownDraft = *result.draftRowID;
        return result;
    }
};

TEST(MeetingLiveTranscriptRowsTest, RebuildKeepsIdsAndColoursAndMarksTheDraft)
{
    LiveFixture live;
    std::vector<WindowTranscriptSegment> blocks{block(1, 4, "Bo", 0, "First."), block(2, 5, "Ana", 8, "Hello")};
    auto result = live.rebuild(blocks, speech(9.5f, 2), true, {"Bo", "Ana"});
    EXPECT_EQ(result.outcome, MeetingLiveTranscriptRows::Outcome::applied);
    ASSERT_TRUE(result.segments);
    ASSERT_EQ(live.shownSegments.size(), 2u);
    // The draft mark points to the row that took in the hypothesis, here Ana's, the last one.
    EXPECT_EQ(live.shownDraft, live.shownSegments.back().id);
    EXPECT_EQ(live.shownNames, (QStringList{"Bo", "Ana"}));
    EXPECT_TRUE(live.shownSegments[1].text.endsWith("w0 w1"));
    // Kept to compare with after the speakers are renumbered below.
    const auto firstIds = ids(live.shownSegments);
    const auto firstSlots = slotsOf(live.shownSegments);

    // The same again changes nothing.
    result = live.rebuild(blocks, speech(9.5f, 2), true, {"Bo", "Ana"});
    // Unset fields tell the window that nothing needs replacing. All three must be unset when the
    // input repeats.
    EXPECT_FALSE(result.segments);
    EXPECT_FALSE(result.draftRowID);
    EXPECT_FALSE(result.knownSpeakerNames);

    // Confirmed text grows, the speakers are renumbered: ids and colours stay.
    blocks = {block(7, 4, "Bo", 0, "First."), block(8, 5, "Ana", 8, "Hello w0 w1"), block(7, 4, "Bo", 20, "Then.")};
    // The ranks changed from 1 and 2 to 7 and 8, but the mints 4 and 5 did not, and it is the
    // voice that has to carry the colour. The new block at 20 s is Bo again and so must get his
    // first slot. Without a hypothesis the draft mark goes away.
    live.rebuild(blocks, std::nullopt);
    ASSERT_EQ(live.shownSegments.size(), 3u);
    EXPECT_EQ(ids(live.shownSegments)[0], firstIds[0]);
    EXPECT_EQ(ids(live.shownSegments)[1], firstIds[1]);
    EXPECT_EQ(live.shownSegments[0].speaker.colorIndex, firstSlots[0]);
    EXPECT_EQ(live.shownSegments[1].speaker.colorIndex, firstSlots[1]);
    EXPECT_EQ(live.shownSegments[2].speaker.colorIndex, firstSlots[0]);
    EXPECT_EQ(live.shownDraft, std::nullopt);

    // Processing: the hypothesis is ignored.
    live.rebuild(blocks, speech(21, 2));
    // The same hypothesis is passed again, now with recording off. The draft mark must go, and the
    // last row must read exactly "Then." without the words w0 and w1.
    live.rebuild(blocks, speech(21, 2), false);
    EXPECT_EQ(live.shownDraft, std::nullopt);
    EXPECT_EQ(live.shownSegments.back().text, "Then.");
}

TEST(MeetingLiveTranscriptRowsTest, HiddenOrIdleWindowsAreNotRebuilt)
{
    LiveFixture live;
    const std::vector<WindowTranscriptSegment> blocks{block(1, 4, "Bo", 0, "First.")};
    live.visible = false;
    // A hidden window puts the work off and nothing is handed over, so the shown rows stay empty.
    EXPECT_EQ(live.rebuild(blocks, std::nullopt).outcome, MeetingLiveTranscriptRows::Outcome::deferred);
    EXPECT_TRUE(live.shownSegments.empty());
    live.phase = MeetingPhase::idle;
    // The window is still hidden here, so the idle phase decides before visibility does: the
    // outcome is skipped, not deferred.
    EXPECT_EQ(live.rebuild(blocks, std::nullopt).outcome, MeetingLiveTranscriptRows::Outcome::skipped);
    live.phase = MeetingPhase::recording;
    live.visible = true;
    // The blocks are the same as in the two calls before. Those must not have marked them as
    // shown, or the window would stay empty once visible.
    EXPECT_EQ(live.rebuild(blocks, std::nullopt).outcome, MeetingLiveTranscriptRows::Outcome::applied);
    EXPECT_EQ(live.shownSegments.size(), 1u);
}

TEST(MeetingLiveTranscriptRowsTest, KnownNamesAreOneEachAndSorted)
{
    // Ana is in both lists and appears once. The order is case-sensitive, so "Zed" comes before
    // "bo", and the empty name is kept and sorts first.
    EXPECT_EQ(MeetingLiveTranscriptRows::knownSpeakerNames({"Zed", "Ana", ""}, {"Ana", "bo"}),
              (QStringList{"", "Ana", "Zed", "bo"}));
}

class MeetingPillWaveformTest : public ::testing::Test {
protected:
    // Turns seconds from a fixed start into a time, so the tests choose the spacing of updates
    // themselves. Negative values give a time before the start.
    QDateTime at(double seconds) const { return m_start.addMSecs(qint64(seconds * 1000)); }
    QDateTime m_start = QDateTime::fromMSecsSinceEpoch(1700000000000, utcZone());
    MeetingPillWaveform waveform;
    using L = MeetingPillWaveform::Levels;
};

TEST_F(MeetingPillWaveformTest, SpeechRisesAndSilenceFalls)
{
    // A peak of 0.1 is -20 dB. The ceiling starts at -40 and moves half the way, to -30, while the
    // noise value, infinite at first, takes the -20 at once.
    waveform.update(0.1f, 0, at(0));
    EXPECT_EQ(waveform.micLevels(), (L{25, 0, 0, 0}));
    EXPECT_NEAR(waveform.micCeiling(), -30, 0.01);
    EXPECT_NEAR(waveform.micNoise(), -20, 0.01);
    // The system channel got only silence, so its ceiling and noise keep their starting values.
    // The two channels do not affect each other.
    EXPECT_EQ(waveform.systemLevels(), (L{0, 0, 0, 0}));
    EXPECT_EQ(waveform.systemCeiling(), -40);
    EXPECT_TRUE(std::isinf(waveform.systemNoise()));
    waveform.update(0.1f, 0, at(0.1));
    // The newest bar is first and older ones move to the right. It climbs in shrinking steps, 25,
    // 38, 44, towards the largest value of 50.
    EXPECT_EQ(waveform.micLevels(), (L{38, 25, 0, 0}));
    waveform.update(0.1f, 0, at(0.2));
    EXPECT_EQ(waveform.micLevels(), (L{44, 38, 25, 0}));
    // Half the remaining way each time: -30, then -25, then -22.5 dB.
    EXPECT_NEAR(waveform.micCeiling(), -22.5, 0.01);
    waveform.update(0, 0, at(0.3));
    // Silence lowers the first bar from 44 to 24 and not straight to 0, so the bars sink
    // gradually.
    EXPECT_EQ(waveform.micLevels(), (L{24, 44, 38, 25}));
}

TEST_F(MeetingPillWaveformTest, StepsAtMostEveryTenthAndKeepTheLargestPeak)
{
    waveform.update(0, 0, at(0));
    waveform.update(0.1f, 0, at(0.05));
    // Only 0.05 s have passed since the last step, so the bars stay as they are, but the peak of
    // 0.1 is remembered.
    EXPECT_EQ(waveform.micLevels(), (L{0, 0, 0, 0}));
    waveform.update(0.01f, 0, at(0.1));
    // The step at 0.1 s uses the louder peak from 0.05 s, not the 0.01 that came with it, so a
    // short sound between two steps is not lost.
    EXPECT_EQ(waveform.micLevels(), (L{25, 0, 0, 0}));
    // A clock that went back does not step.
    waveform.update(0.1f, 0, at(-5));
    EXPECT_EQ(waveform.micLevels(), (L{25, 0, 0, 0}));
}

TEST_F(MeetingPillWaveformTest, SilentLoudAndNaNInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative, NaN and infinite peaks count as silence. A finite peak counts as loud however
    // large it is: 1e30 gives the same first bar as 1.0.
    const struct {
        float peak;
        int firstBar;
    } cases[] = {{0, 0}, {-1, 0}, {nan, 0}, {1.0f, 25}, {1e30f, 25}, {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases) {
        // Each case begins at time 0 again. Without the reset that would be a clock that went back
        // after the 1.9 s of the case before, and no step would follow.
        waveform.reset();
        waveform.update(c.peak, c.peak, at(0));
        EXPECT_EQ(waveform.micLevels()[0], c.firstBar) << c.peak;
        EXPECT_EQ(waveform.systemLevels()[0], c.firstBar) << c.peak;
        // Nineteen more steps with the same input show that the bars stay between 0 and 50 and do
        // not drift out over time.
        for (int i = 1; i < 20; ++i)
            waveform.update(c.peak, c.peak, at(0.1 * i));
        for (const int bar : waveform.micLevels()) {
            EXPECT_GE(bar, 0);
            EXPECT_LE(bar, 50);
        }
    }
}

TEST_F(MeetingPillWaveformTest, CeilingFallsSlowlyAndTheFloorClimbsBack)
{
    MeetingPillWaveform steady;
    steady.update(0.1f, 0, at(0)); // ceiling -30
    // Three more steps bring the ceiling from -30 over -25 and -22.5 to -21.25 dB.
    for (int i = 1; i < 4; ++i)
        steady.update(0.1f, 0, at(0.1 * i)); // towards -20
    const double ceiling = steady.micCeiling();
    const float minus35 = float(std::pow(10.0, -35.0 / 20.0));
    steady.update(minus35, 0, at(1));
    // The ceiling falls by 0.4 dB, although 0.7 s have passed since the last update: the fall
    // belongs to the step, not to the time between.
    EXPECT_NEAR(steady.micCeiling(), ceiling - 0.4, 1e-6);
    // The noise floor drops to a quieter peak at once, but climbs back slowly: the next loud step
    // at -20 dB lifts it only from -35 to -34.9.
    EXPECT_NEAR(steady.micNoise(), -35, 1e-4);
    steady.update(0.1f, 0, at(1.1));
    EXPECT_NEAR(steady.micNoise(), -34.9, 1e-4);

    const double before = steady.micCeiling();
    // At -45 dB the peak lies below the floor of about -34.9 dB. Such a step must not pull the
    // ceiling down, so the value is compared exactly.
    steady.update(float(std::pow(10.0, -45.0 / 20.0)), 0, at(1.2));
    EXPECT_EQ(steady.micCeiling(), before);

    steady.reset();
    EXPECT_EQ(steady.micLevels(), (L{0, 0, 0, 0}));
    EXPECT_EQ(steady.ceilingDecay(), 4.0);
    // This has the same time as the last update before the reset. That it steps at once shows that
    // reset() also forgets when the last step was.
    steady.update(0.1f, 0, at(1.2));
    EXPECT_EQ(steady.micLevels(), (L{25, 0, 0, 0}));
}

} // namespace
} // namespace velm
