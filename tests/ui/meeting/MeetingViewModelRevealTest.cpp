/*
 * Checks how a finished transcript is played out word by word, and the time that the reveal has
 * reached. The model keeps two counters, the segments fully shown and the words shown of the next
 * one; revealedTime() is derived from them, and the reveal moves them on with timers. Manual time
 * lets the tests stop a millisecond or so before and after a pause runs out. Pausing, a window
 * transition and stopping act on the same counters.
 */
#include "MeetingViewModelFixture.h"

#include "ui/meeting/MeetingWaveformState.h"

namespace velm::test {
namespace {

class MeetingViewModelRevealTest : public MeetingViewModelFixture {
protected:
    /// A review model showing three segments at 0, 10 and 25 s of a 40 s
    /// meeting; the second has four words.
    MeetingViewModel& threeSegmentModel()
    {
        auto& model = makeModel();
        MeetingSession session;
        session.duration = 40;
        session.segments = {{0, {0, "Ann"}, 0, "Good morning.", {}},
                            {1, {1, "Bob"}, 10, "we start with numbers", {}},
                            {2, {0, "Ann"}, 25, "Fine", {}}};
        model.setSession(session);
        model.setPhase(MeetingPhase::review);
        return model;
    }
};

TEST_F(MeetingViewModelRevealTest, EachWordIsFollowedByAPauseOfItsPunctuationAndLength)
{
    // A plain word pauses 150 ms plus 12 ms a letter, up to 260: nine letters give 258, ten would
    // give 270 and are cut. The marks at the end of a word give longer pauses, 340 ms for both
    // "no!" and "done.". "über" counts as four letters, 150 + 48 = 198, although it takes five
    // bytes in UTF-8.
    const struct {
        const char* word;
        int milliseconds;
    } cases[] = {{"ab", 174},         {"abcdefg", 234},       {"abcdefgh", 246}, {"abcdefghi", 258},
                 {"abcdefghij", 260}, {"extraordinary", 260}, {"well,", 240},    {"done.", 340},
                 {"why?", 340},       {"no!", 340},           {"über", 198}};
    for (const auto& c : cases)
        EXPECT_EQ(qRound(MeetingViewModel::revealPause(QString::fromUtf8(c.word)) * 1000), c.milliseconds) << c.word;
}

TEST_F(MeetingViewModelRevealTest, RevealedTimeFollowsTheCounters)
{
    auto& model = threeSegmentModel();
    model.setRevealedSegments(1);
    model.setCurrentWords(0);
    EXPECT_DOUBLE_EQ(model.revealedTime(), 10);
    // Two of the four words are half of the segment that runs from 10 to 25 s: 10 + 15 x 2/4 =
    // 17.5. With all three segments shown, the time is the meeting's 40 s.
    model.setCurrentWords(2);
    EXPECT_DOUBLE_EQ(model.revealedTime(), 17.5);
    model.setRevealedSegments(2);
    model.setCurrentWords(0);
    EXPECT_DOUBLE_EQ(model.revealedTime(), 25);
    model.setRevealedSegments(3);
    EXPECT_DOUBLE_EQ(model.revealedTime(), 40);
}

TEST_F(MeetingViewModelRevealTest, TheRevealShowsWordsAfterTheirPausesAndSegmentsAfter440Ms)
{
    auto& model = threeSegmentModel();
    model.startTranscriptReveal(true);
    // The first word is shown from a timer with no delay, so time has to be advanced by zero
    // before it can be seen.
    advance(0);
    EXPECT_EQ(model.currentWords(), 1) << "the first word at once";
    EXPECT_NEAR(model.waveform().speechBump(), 0.5 + 0.045 * 4, 1e-9);
    advance(0.197); // "Good" pauses 150 + 4 x 12 ms
    EXPECT_EQ(model.currentWords(), 1);
    advance(0.002);
    EXPECT_EQ(model.currentWords(), 2);
    advance(0.339); // "morning." pauses 340 ms, then the segment 440 ms
    // 339 + 430 = 769 ms is still short of the 340 + 440 = 780 ms needed; the next 20 ms pass it.
    advance(0.43);
    EXPECT_EQ(model.revealedSegments(), 0);
    advance(0.02);
    EXPECT_EQ(model.revealedSegments(), 1);
    EXPECT_EQ(model.currentWords(), 1) << "the next segment's first word follows at once";

    // Paused between words: nothing more until resumed, then the next word at once.
    model.togglePause();
    EXPECT_FALSE(model.isRevealingTranscript());
    advance(5);
    EXPECT_EQ(model.currentWords(), 1);
    model.togglePause();
    advance(0);
    EXPECT_EQ(model.currentWords(), 2);

    // A genie transition holds it; it goes on within 30 ms after.
    model.setWindowTransitioning(true);
    advance(3);
    EXPECT_EQ(model.currentWords(), 2);
    model.setWindowTransitioning(false);
    advance(0.03);
    EXPECT_EQ(model.currentWords(), 3);

    // The limit of 100 rounds, 10 s of manual time, keeps a reveal that never ends from hanging
    // the test.
    for (int i = 0; i < 100 && model.isRevealingTranscript(); ++i)
        advance(0.1);
    EXPECT_FALSE(model.isRevealingTranscript()) << "ends by itself";
    EXPECT_EQ(model.revealedSegments(), 3);
    EXPECT_DOUBLE_EQ(model.revealedTime(), 40);
}

TEST_F(MeetingViewModelRevealTest, StoppingShowsEverythingAndALiveModelNeverReveals)
{
    auto& model = threeSegmentModel();
    model.startTranscriptReveal(true);
    advance(0);
    model.stopTranscriptReveal(true);
    EXPECT_EQ(model.revealedSegments(), 3);
    EXPECT_EQ(model.currentWords(), 0);
    // Two seconds are longer than the word and segment pauses, so a timer left running after the
    // stop would show up here.
    advance(2);
    EXPECT_EQ(model.revealedSegments(), 3);

    auto& live = makeModel(true);
    live.startTranscriptReveal(true);
    EXPECT_FALSE(live.isRevealingTranscript());
}

} // namespace
} // namespace velm::test
