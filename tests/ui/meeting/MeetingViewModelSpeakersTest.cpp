/*
 * Checks renaming speakers and giving a block a speaker, in live and saved meetings. A live rename
 * is passed on to the controller, while in a saved meeting the model keeps the name itself and
 * writes it to the stored metadata. Mentions in the private notes follow the new name in both.
 * Large meetings are cut into blocks again on a worker thread, so those tests wait for the result
 * and check that a late one does not land in another meeting.
 */
#include "MeetingViewModelFixture.h"

#include <QThreadPool>

namespace velm::test {
namespace {

using MeetingViewModelSpeakersTest = MeetingViewModelFixture;

TEST_F(MeetingViewModelSpeakersTest, ALiveRenameGoesToTheControllerByVoice)
{
    auto& model = makeModel(true);
    model.resetForLiveMeeting();
    MeetingSession session = model.session();
    // The first speaker has voice 7, by which the controller is told of the rename; the second has
    // none.
    session.segments = {{0, {0, "Speaker 1", 7, 0}, 0, "hello", {}},
                        {1, {1, "Speaker 2", std::nullopt, 1}, 2, "hi", {}}};
    session.privateNotes = QStringLiteral("ask @Speaker 1 about it");
    model.setSession(session);
    model.speakers().renameSpeaker(session.segments[0].speaker, QStringLiteral("Ann"));
    ASSERT_EQ(m_controls.renamed.size(), 1);
    EXPECT_EQ(m_controls.renamed.front(), qMakePair(qint64(7), QString("Ann")));
    EXPECT_TRUE(model.speakerNames().isEmpty()) << "the controller keeps the live name";
    EXPECT_EQ(model.session().privateNotes, "ask @Ann about it");

    model.speakers().renameSpeaker(session.segments[1].speaker, QStringLiteral("Bob"));
    EXPECT_EQ(m_controls.renamed.size(), 1) << "a speaker without a voice is not renamed live";
    // Neither request may reach the controller: the first speaker has a voice but the new name is
    // blank, and the other speaker is unknown to the session.
    model.speakers().renameSpeaker(session.segments[0].speaker, QStringLiteral("  "));
    model.speakers().renameSpeaker(Speaker{-1, "nobody"}, QStringLiteral("Carl"));
    EXPECT_EQ(m_controls.renamed.size(), 1);
}

// A meeting from elsewhere with a hundred thousand people speaking: a rename
// answers and rewrites only the mentions of that speaker.
TEST_F(MeetingViewModelSpeakersTest, ARenameAmongAHundredThousandSpeakersRewritesItsMentions)
{
    auto& model = makeModel();
    MeetingSession session = model.session();
    constexpr int kSpeakers = 100'000;
    session.segments.reserve(kSpeakers);
    for (int i = 0; i < kSpeakers; ++i)
        session.segments.push_back({i, {i, QStringLiteral("Person %1").arg(i), std::nullopt, i}, double(i), "yes", {}});
    // "Person 5" is also the beginning of "Person 50", so replacing bare text would turn the
    // second mention into "@Ann0". Names have to be matched whole.
    session.privateNotes = QStringLiteral("ask @Person 5, not @Person 50");
    model.setSession(session);
    model.speakers().renameSpeaker(model.session().segments[5].speaker, QStringLiteral("Ann"));
    EXPECT_EQ(model.session().privateNotes, QStringLiteral("ask @Ann, not @Person 50"));
    EXPECT_EQ(model.speakerNames().value(5), QStringLiteral("Ann"));
}

// A meeting of thousands of blocks is cut into blocks again aside after a
// rename: the blocks keep their ids and show the name; a reload that comes
// after another meeting was opened changes nothing.
TEST_F(MeetingViewModelSpeakersTest, ARenameInAMeetingOfThousandsOfBlocksShowsOnceTheBlocksAreCutAgain)
{
    auto metadata = meetingMetadata();
    metadata.segments.clear();
    // The two speakers take turns, so neighbouring segments are not merged and the 6000 segments
    // give 6000 blocks.
    for (int i = 0; i < 6000; ++i)
        metadata.segments.push_back({.text = "Yes.", .start = float(i), .end = float(i) + 0.9f, .speaker = i % 2});
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    ASSERT_EQ(model.session().segments.size(), 6000u);
    // A copy, because the rename replaces the session's blocks and the ids are compared with the
    // earlier ones afterwards.
    const auto before = model.session().segments;
    model.speakers().renameSpeaker(before[0].speaker, QStringLiteral("Ann Lee"));
    // Rows of the other speaker pass unchecked. The session is read afresh at each call, since the
    // new blocks arrive while the test waits.
    const auto renamed = [&] {
        const auto& rows = model.session().segments;
        return std::all_of(rows.begin(), rows.end(), [](const auto& row) {
            return row.speaker.index != 0 || row.speaker.name == QStringLiteral("Ann Lee");
        });
    };
    ASSERT_TRUE(waitUntil(renamed));
    ASSERT_EQ(model.session().segments.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(model.session().segments[i].id, before[i].id) << i;
    ASSERT_TRUE(writesDone());

    // The other meeting is opened straight after the rename, with no wait between, so that the cut
    // for the first meeting can still be under way when the session changes.
    model.speakers().renameSpeaker(model.session().segments[1].speaker, QStringLiteral("Bo Ek"));
    model.loadReviewRecording(saveMeeting(meetingMetadata()));
    const auto other = model.session().segments;
    ASSERT_TRUE(writesDone());
    // The cut made aside has finished and been delivered.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.session().segments == other) << "the first meeting's blocks came back";
}

TEST_F(MeetingViewModelSpeakersTest, OddSpeakerNumbersInMetaJsonAreShownAndRenamed)
{
    auto metadata = meetingMetadata();
    // A negative number, one too large for 32 bits (2 to the power of 40), none at all and an
    // ordinary 0. The speaker list adds a negative number that no segment uses and an empty name.
    metadata.segments = {{.text = "negative", .start = 0, .end = 1, .speaker = -5},
                         {.text = "huge", .start = 2, .end = 3, .speaker = qint64(1) << 40},
                         {.text = "none", .start = 4, .end = 5},
                         {.text = "again", .start = 6, .end = 7, .speaker = 0}};
    metadata.speakers = {{.name = "Ann", .number = 0}, {.name = "Ghost", .number = -3}, {.name = "", .number = 9}};
    metadata.templateKey = QStringLiteral("no-such-template");
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    EXPECT_EQ(model.phase(), MeetingPhase::review);
    EXPECT_EQ(model.revealedSegments(), int(model.session().segments.size()));
    (void)model.speakerMentionColors();
    // Iterates over a copy, because a rename inside the loop may replace the session's own blocks.
    const auto blocks = model.session().segments;
    for (const auto& block : blocks) {
        model.playback().playSegment(block);
        model.speakers().renameSpeaker(block.speaker, QStringLiteral("Renamed %1").arg(block.id));
    }
    // A speaker handed in straight from the shown session, which the rename replaces.
    model.speakers().renameSpeaker(model.session().segments.front().speaker,
                                   QStringLiteral("Straight from the session"));
    bool flushed = false;
    QObject context;
    // The flush is a coroutine; the callback sets the flag when it has finished, and waitUntil
    // keeps the event loop running until then.
    QCoro::connect(model.flushSummaryWrites(), &context, [&] { flushed = true; });
    ASSERT_TRUE(waitUntil([&] { return flushed; }));
    ASSERT_TRUE(writesDone());
    EXPECT_NO_THROW(stored());
}

// A meeting recorded where no speaker separation runs has blocks with no
// speaker: naming one gives it that speaker, shown, stored and read back.
TEST_F(MeetingViewModelSpeakersTest, ABlockWithoutASpeakerIsNamedShownAndStored)
{
    auto metadata = meetingMetadata();
    metadata.segments = {{.text = "We open the budget.", .start = 0, .end = 2},
                         {.text = "Travel is over plan.", .start = 3, .end = 5}};
    metadata.speakers = {};
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    ASSERT_FALSE(model.session().segments.empty());
    const MeetingTranscriptSegment block = model.session().segments.front();
    EXPECT_LT(block.speaker.index, 0) << "the block has no speaker yet";
    // The range from 0 to the text's size covers the whole block. No existing speaker is given,
    // just a name, so a new speaker has to be made for it.
    model.speakers().reassignTranscript(block, 0, block.text.size(),
                                        TranscriptBlockReassignment{std::nullopt, "Harriet"});
    bool flushed = false;
    QObject context;
    QCoro::connect(model.flushSummaryWrites(), &context, [&] { flushed = true; });
    ASSERT_TRUE(waitUntil([&] { return flushed; }));
    ASSERT_TRUE(writesDone());
    ASSERT_TRUE(waitUntil([&] {
        const auto& rows = model.session().segments;
        return !rows.empty() && model.speakers().displayName(rows.front().speaker) == QStringLiteral("Harriet");
    })) << "the block does not show the name";
    const RecordingMetadata saved = stored();
    ASSERT_EQ(saved.speakers.size(), 1u);
    EXPECT_EQ(saved.speakers.front().name, QStringLiteral("Harriet"));
    // Building a session from the stored metadata alone shows that the name does not depend on
    // what the open model remembers.
    const MeetingSession reread = MeetingSession::fromMetadata(saved);
    ASSERT_FALSE(reread.segments.empty());
    EXPECT_EQ(reread.segments.front().speaker.name, QStringLiteral("Harriet")) << "read back after a restart";
}

} // namespace
} // namespace velm::test
