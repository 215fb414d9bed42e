/*
 * Follows edits made in a meeting window to the stored record and back into the window. An edit
 * changes the recording in memory at once and reaches the disk after a debounce pause or an
 * explicit flush; the tests move the manual clock for the first and run flushSummaryWrites for the
 * second, then compare stored() with what was typed. Further cases cover two windows on one
 * meeting, refused writes, quitting, regeneration and deletion. The last group splits transcript
 * segments between speakers and checks that window and record agree on text, speaker numbers and
 * names.
 */
#include "MeetingViewModelFixture.h"

#include "ui/meeting/MeetingViewsQuitParticipant.h"
#include "util/FileUtilities.h"
#include "util/NotificationNames.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm::test {
namespace {

// Adds to the fixture a way to run a coroutine task to its end inside a test body that is not a
// coroutine itself.
class MeetingViewModelPersistenceTest : public MeetingViewModelFixture {
protected:
    /// Runs a task to its end on the event loop.
    void finish(QCoro::Task<void> task)
    {
        bool done = false;
        QCoro::connect(std::move(task), &m_context, [&] { done = true; });
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // Receiver for the callbacks that finish and the tests connect. As a member of the derived
    // class it is destroyed before the fixture's own members.
    QObject m_context;
};

TEST_F(MeetingViewModelPersistenceTest, EditsReachTheFileOnce08SecondsAfterTheLastOne)
{
    auto& model = reviewModel();
    int saves = 0;
    m_center.addObserver(QString(notifications::recordingSaved), &m_context, [&](const Notification&) { ++saves; });
    model.setSummaryBody(QStringLiteral("- edited once"));
    advance(0.5);
    // The second edit comes at 0.5 s and restarts the pause, so the write is due at 1.3 s. The
    // steps below stop at 1.29 s and then at 1.31 s. A pause counted from the first edit would end
    // at 0.8 s and put the text on disk too early for the check in between.
    model.setSummaryBody(QStringLiteral("- edited twice"));
    model.setPrivateNotes(QStringLiteral("remember the budget"));
    model.setMeetingName(QStringLiteral("Planning, revised"));
    EXPECT_EQ(model.reviewRecording()->metadata->llmResult, "- edited twice") << "the recording in memory at once";
    advance(0.79);
    ASSERT_TRUE(writesDone());
    EXPECT_EQ(stored().llmResult, "- first point") << "nothing on disk before the pause ends";
    advance(0.02);
    ASSERT_TRUE(writesDone());
    ASSERT_TRUE(waitUntil([&] { return saves == 1; }));
    const auto metadata = stored();
    EXPECT_EQ(metadata.llmResult, "- edited twice");
    EXPECT_EQ(metadata.privateNotes, "remember the budget");
    EXPECT_EQ(metadata.title, "Planning, revised");
    // The condition is never true, so this just runs the event loop for its full limit and gives a
    // second notification time to arrive.
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(saves, 1) << "one write for the whole burst";
}

// Two windows show one meeting: what one stores is shown in the other at
// once, and never written over by the other's older copy of a field it did
// not change; typing over what it was shown is stored (both typing before
// either stored: MeetingNotesWritersTest).
TEST_F(MeetingViewModelPersistenceTest, TwoWindowsOfOneMeetingKeepEachOthersNotes)
{
    // One edit made in the first window, with the title and private notes the file must hold
    // afterwards.
    struct Case {
        const char* name;
        std::function<void(MeetingViewModel&)> editInFirst;
        QString title;
        QString privateNotes;
    };
    const std::vector<Case> cases{
        {"the first renames the meeting", [](MeetingViewModel& m) { m.setMeetingName(QStringLiteral("Renamed")); },
         "Renamed", "typed in the second"},
        {"the first types private notes over the second's",
         [](MeetingViewModel& m) { m.setPrivateNotes(QStringLiteral("typed in the first")); }, "Planning",
         "typed in the first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& first = reviewModel();
        // Built by hand on the same history, notification center and folder, so that both models
        // work on one stored meeting. It ends with each pass of the loop.
        MeetingViewModel second(false, false, manualTiming(), MeetingViewModelServices{&m_history, &m_center});
        second.loadReviewRecording(Recording::fromFolder(m_folder));
        second.setPrivateNotes(QStringLiteral("typed in the second"));
        finish(second.flushSummaryWrites());
        ASSERT_EQ(stored().privateNotes, QString("typed in the second"));
        // The first window must have taken over the other's notes before it edits; otherwise this
        // would be the case of both typing before either stored.
        ASSERT_TRUE(waitUntil([&] { return first.session().privateNotes == "typed in the second"; }))
            << "the first window shows what the second stored";

        // In the first case only the title changes and the notes from the second window must
        // survive; in the second case the title stays "Planning" and the newer notes win, since
        // they were typed over text the window had already been shown.
        c.editInFirst(first);
        finish(first.flushSummaryWrites());
        const auto onDisk = stored();
        EXPECT_EQ(onDisk.title, c.title);
        EXPECT_EQ(onDisk.privateNotes, c.privateNotes);
        EXPECT_FALSE(first.editsSaveError().has_value());
        EXPECT_FALSE(second.editsSaveError().has_value());
        EXPECT_TRUE(waitUntil([&] { return second.session().privateNotes == c.privateNotes; }))
            << "the second window shows what the first stored";
    }

    // One window alone goes on storing each of its edits.
    auto& alone = reviewModel();
    for (const QString& notes : {QStringLiteral("one"), QStringLiteral("two")}) {
        alone.setPrivateNotes(notes);
        finish(alone.flushSummaryWrites());
        EXPECT_EQ(stored().privateNotes, notes);
    }
    alone.setMeetingName(QStringLiteral("Renamed alone"));
    finish(alone.flushSummaryWrites());
    EXPECT_EQ(stored().title, QString("Renamed alone"));
    // The rename was stored after two edits of the notes and must carry the latest of them, not
    // the copy the window was loaded with.
    EXPECT_EQ(stored().privateNotes, QString("two"));
    EXPECT_FALSE(alone.editsSaveError().has_value());
}

TEST_F(MeetingViewModelPersistenceTest, AFlushLeavesTheEditsOnDiskWhenItReturns)
{
    auto& model = reviewModel();
    model.setPrivateNotes(QStringLiteral("typed just before closing"));
    finish(model.flushSummaryWrites());
    EXPECT_EQ(stored().privateNotes, "typed just before closing");
    EXPECT_FALSE(model.hasPendingWrites());
    // One second is longer than the 0.8 s pause, so a timer that the flush had left running would
    // start its write now.
    advance(1);
    EXPECT_EQ(model.writesInFlight(), 0) << "the debounced write was cancelled, not run twice";
}

TEST_F(MeetingViewModelPersistenceTest, NotesTooLargeToBeReadBackAreRefusedWithTheReason)
{
    // A record past what the reader accepts is never written: the meeting
    // would open no more after a restart. The file keeps what it held, and
    // the window says why the edit was not saved.
    auto& model = reviewModel();
    const auto before = stored();
    // Each x takes one byte in UTF-8, so the notes alone are one byte over the limit, whatever the
    // other fields add.
    model.setPrivateNotes(QString(qsizetype(FileSizeLimit::recordingMetadata) + 1, QLatin1Char('x')));
    finish(model.flushSummaryWrites());
    ASSERT_TRUE(waitUntil([&] { return model.editsSaveError().has_value(); }));
    EXPECT_TRUE(model.editsSaveError()->contains(u"larger than 64 MB")) << model.editsSaveError()->toStdString();
    EXPECT_EQ(stored().privateNotes, before.privateNotes);
    // The refusal must not stick to the model: the next edit that fits is stored and takes the
    // message away.
    model.setPrivateNotes(QStringLiteral("short again"));
    finish(model.flushSummaryWrites());
    EXPECT_TRUE(waitUntil([&] { return !model.editsSaveError().has_value(); }));
    EXPECT_EQ(stored().privateNotes, "short again");
}

// A full disk refuses the notes and a speaker's new name: the strip goes
// once what was refused is on disk.
TEST_F(MeetingViewModelPersistenceTest, TheStripOfRefusedEditsGoesOnceEachWasStoredAgain)
{
    auto& model = reviewModel();
    const auto ann = model.session().segments.front().speaker;
    m_diskFull = true;
    model.setPrivateNotes(QStringLiteral("kestrel"));
    finish(model.flushSummaryWrites());
    // A second refused edit of another kind. The message now stands for both the notes and the
    // name, and may go only when neither is outstanding.
    model.speakers().renameSpeaker(ann, QStringLiteral("Annabel"));
    finish(model.flushSummaryWrites());
    ASSERT_TRUE(writesDone());
    ASSERT_TRUE(model.editsSaveError().has_value());
    EXPECT_TRUE(model.editsSaveError()->contains(u"No space left")) << model.editsSaveError()->toStdString();

    // Room again: the next rename stores the notes with the name.
    m_diskFull = false;
    // The notes are not typed again. This one rename has to bring "kestrel" to the disk as well,
    // and the refused "Annabel" is replaced by the newer name, so nothing refused is left.
    model.speakers().renameSpeaker(model.session().segments.front().speaker, QStringLiteral("Anna"));
    finish(model.flushSummaryWrites());
    ASSERT_TRUE(writesDone());
    EXPECT_EQ(stored().privateNotes, "kestrel");
    EXPECT_FALSE(model.editsSaveError().has_value()) << model.editsSaveError()->toStdString();

    // A rename refused alone goes with the next stored rename.
    m_diskFull = true;
    model.speakers().renameSpeaker(model.session().segments.front().speaker, QStringLiteral("Annie"));
    finish(model.flushSummaryWrites());
    ASSERT_TRUE(writesDone());
    ASSERT_TRUE(model.editsSaveError().has_value());
    m_diskFull = false;
    // "Annie" never reaches the disk itself; a later name for the same speaker settles the
    // refusal.
    model.speakers().renameSpeaker(model.session().segments.front().speaker, QStringLiteral("Ann B."));
    finish(model.flushSummaryWrites());
    ASSERT_TRUE(writesDone());
    EXPECT_FALSE(model.editsSaveError().has_value()) << model.editsSaveError()->toStdString();
}

TEST_F(MeetingViewModelPersistenceTest, TheQuitParticipantStoresEveryWindowsEdits)
{
    auto& model = reviewModel();
    MeetingViewsQuitParticipant participant;
    participant.addModel(model);
    model.setMeetingName(QStringLiteral("Renamed before quitting"));
    // The clock is not advanced, so the title can only reach the file through the participant and
    // not through the end of the pause.
    finish(participant.finishForQuit());
    EXPECT_EQ(stored().title, "Renamed before quitting");
}

TEST_F(MeetingViewModelPersistenceTest, QuittingDuringAMeetingStoresItsNotesBeforeTheMeetingStops)
{
    auto& model = makeModel(true);
    model.resetForLiveMeeting();
    QStringList steps;
    std::function<void(bool)> pendingDone;
    // For a live meeting the notes go to this sink instead of the file. It keeps the callback
    // without calling it, which holds the save open until the test decides that it has ended.
    model.setLiveNotesSink(QStringLiteral("1"), [&](const MeetingNotesDraft& notes, std::function<void(bool)> done) {
        steps << QStringLiteral("notes: ") + notes.privateNotes;
        pendingDone = std::move(done); // the recording's writer answers later
    });
    MeetingViewsQuitParticipant participant;
    participant.addModel(model);
    participant.setStopRecordingMeeting([&]() -> QCoro::Task<void> {
        steps << QStringLiteral("stop");
        co_return;
    });
    model.setPrivateNotes(QStringLiteral("typed a moment before quitting"));
    bool finished = false;
    // finish cannot be used here: the task ends only after pendingDone is called further down, so
    // waiting for its end at this point would time out.
    QCoro::connect(participant.finishForQuit(), &m_context, [&] { finished = true; });
    // A callback that is set shows that the sink has been reached; the save is still unanswered,
    // so a stop recorded by now would have come too early.
    ASSERT_TRUE(waitUntil([&] { return bool(pendingDone); }));
    EXPECT_EQ(steps, QStringList{"notes: typed a moment before quitting"}) << "no stop before the notes are stored";
    pendingDone(true);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(steps, (QStringList{"notes: typed a moment before quitting", "stop"}));
}

TEST_F(MeetingViewModelPersistenceTest, WhileTheNotesAreProducedOnlyTheNameAndPrivateNotesAreStored)
{
    auto& model = reviewModel();
    // From here on the summary counts as being produced. Of the three edits below, the body must
    // stay out of the file, while the other two do not depend on the summary and are stored.
    model.summary().beginSummaryProcessing();
    model.setPrivateNotes(QStringLiteral("typed while the notes are written"));
    model.setMeetingName(QStringLiteral("Renamed meanwhile"));
    model.setSummaryBody(QStringLiteral("- half-written notes"));
    finish(model.flushSummaryWrites());
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.privateNotes, "typed while the notes are written");
    EXPECT_EQ(onDisk.title, "Renamed meanwhile");
    EXPECT_EQ(onDisk.llmResult, "- first point") << "notes being written are not the user's text";
}

TEST_F(MeetingViewModelPersistenceTest, AMissingTemplateSummaryStillStoresTheNameAndPrivateNotes)
{
    auto metadata = meetingMetadata();
    // The key names a template for which the record holds no summary, so there is no entry to
    // which an edited body could go.
    metadata.templateKey = "retired-template";
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    model.setDisplayedTemplateKey(QStringLiteral("retired-template"));
    ASSERT_EQ(model.displayedTemplateKey(), QString("retired-template"));
    model.setMeetingName(QStringLiteral("Kept title"));
    model.setPrivateNotes(QStringLiteral("kept notes"));
    // The recording in memory takes the edit before the flush, even though the displayed template
    // has no summary.
    EXPECT_EQ(model.reviewRecording()->metadata->privateNotes, "kept notes");
    finish(model.flushSummaryWrites());
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.title, "Kept title");
    EXPECT_EQ(onDisk.privateNotes, "kept notes");
    EXPECT_EQ(onDisk.llmResult, "- first point") << "the built-in notes are not touched";
}

TEST_F(MeetingViewModelPersistenceTest, ARegenerationKeepsTheNameAndNotesTypedJustBefore)
{
    auto& model = reviewModel();
    model.setMeetingName(QStringLiteral("My own title"));
    model.setPrivateNotes(QStringLiteral("last second notes"));
    model.setSummaryBody(QStringLiteral("- edited notes, about to be replaced"));
    // Must come before the new summary is stored. A debounced write still waiting at that point
    // could later put the old body back over "- regenerated"; the title and private notes typed
    // before it have to survive all the same.
    model.settlePendingWriteForRegeneration(model.displayedTemplateKey());
    EXPECT_FALSE(model.hasPendingWrites());

    MeetingSummaryOutput output;
    output.title = QStringLiteral("Generated title");
    output.summaryBody = QStringLiteral("- regenerated");
    output.succeeded = true;
    model.storeDefaultSummary(*model.reviewRecording(), output);
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.privateNotes, "last second notes");
    EXPECT_EQ(onDisk.title, "My own title") << "the generated title never replaces the user's";
    EXPECT_EQ(onDisk.llmResult, "- regenerated");
}

TEST_F(MeetingViewModelPersistenceTest, TemplateCompletionStoresTheSessionsName)
{
    auto& model = reviewModel();
    MeetingSummaryOutput output;
    // A null title stands for an output that brought none; the stored title must then stay
    // "Planning" and not become empty.
    output.title = QString();
    output.summaryBody = QStringLiteral("- weekly notes");
    output.succeeded = true;
    model.storeTemplateSummary(*model.reviewRecording(), output, QStringLiteral("weekly"), QStringLiteral("Weekly"));
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.title, "Planning") << "an output without a title does not remove the meeting's";
    EXPECT_EQ(onDisk.templateKey, "weekly");
    EXPECT_EQ(onDisk.templateSummary(QString("weekly"))->body, "- weekly notes");
    // Storing a template's summary also switches the window to it.
    EXPECT_EQ(model.displayedTemplateKey(), QString("weekly"));
}

TEST_F(MeetingViewModelPersistenceTest, AnEditOfThePrivateNotesLeavesEveryOtherStoredFieldAsItWas)
{
    // Reads the file as plain JSON and not through stored(), so that keys the typed record does
    // not know would be compared too.
    const auto fileObject = [this] {
        QFile file(QDir(m_folder).filePath(QStringLiteral("meta.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    // The notes shown: a template's (whose stored title is not the
    // meeting's) or the built-in ones.
    for (const std::optional<QString>& shown :
         {std::optional<QString>(QStringLiteral("weekly")), std::optional<QString>()}) {
        auto metadata = meetingMetadata();
        metadata.templateKey = QStringLiteral("weekly");
        metadata.templateName = QStringLiteral("Weekly");
        metadata.templateSummaries = std::vector<MeetingTemplateSummary>{{.templateKey = "weekly",
                                                                          .templateName = "Weekly",
                                                                          .title = "Title the notes were written with",
                                                                          .body = "- weekly point",
                                                                          .createdAt = "2024-05-01T09:30:00"}};
        auto& model = makeModel();
        model.loadReviewRecording(saveMeeting(metadata));
        model.setDisplayedTemplateKey(shown);
        // While notes are being produced only the name and private notes are stored, so the
        // comparison below would say little about an ordinary save unless the status is ready.
        ASSERT_EQ(model.summaryStatus(), SummaryStatus::ready);
        // Taken after the switch of template, so that only the edit of the private notes lies
        // between the two readings.
        const QJsonObject before = fileObject();

        model.setPrivateNotes(QStringLiteral("one key"));
        finish(model.flushSummaryWrites());
        ASSERT_TRUE(writesDone());
        const QJsonObject after = fileObject();
        EXPECT_EQ(after.value(QStringLiteral("privateNotes")).toString(), "one key");
        // Keys of both readings are joined, so that a field which was added or removed is found as
        // well: value() gives Undefined for a missing key, which differs from any stored value,
        // null included.
        QStringList keys = before.keys() + after.keys();
        keys.removeDuplicates();
        keys.removeAll(QStringLiteral("privateNotes"));
        for (const QString& key : keys) {
            EXPECT_EQ(before.value(key), after.value(key))
                << key.toStdString() << " changed, showing " << shown.value_or("the built-in notes").toStdString();
        }
    }
}

TEST_F(MeetingViewModelPersistenceTest, WritesOfADeletedMeetingAreDropped)
{
    auto& model = reviewModel();
    model.setPrivateNotes(QStringLiteral("never written"));
    // Makes sure that there is a waiting write for the deletion to drop; without one the test
    // would prove nothing.
    ASSERT_TRUE(model.hasPendingWrites());
    bool deleted = false;
    auto deleting = m_history.deleteRecording(m_folder);
    QCoro::connect(std::move(deleting), &m_context, [&](bool gone) { deleted = gone; });
    ASSERT_TRUE(waitUntil([&] { return deleted; }));
    EXPECT_FALSE(model.hasPendingWrites());
    finish(model.flushSummaryWrites());
    // Goes past the debounce pause, so that a timer which outlived the deletion would show itself
    // by a write into the deleted folder.
    advance(1);
    ASSERT_TRUE(writesDone());
    EXPECT_FALSE(QDir(m_folder).exists());
}

TEST_F(MeetingViewModelPersistenceTest, PersistKeysUseUpperCaseIdsAndTheTemplateKey)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8e6d2c-1b3a-4c5d-9e7f-a1b2c3d4e5f6}"));
    // Without a template the key still ends in the colon, so the built-in notes and each template
    // of one meeting have different keys. The id is written without its braces.
    EXPECT_EQ(MeetingViewModel::persistKey(id, std::nullopt), "0F8E6D2C-1B3A-4C5D-9E7F-A1B2C3D4E5F6:");
    EXPECT_EQ(MeetingViewModel::persistKey(id, QString("weekly")), "0F8E6D2C-1B3A-4C5D-9E7F-A1B2C3D4E5F6:weekly");
}

TEST_F(MeetingViewModelPersistenceTest, RenameAndMergeEndUpInMetaJson)
{
    auto& model = reviewModel();
    model.setPrivateNotes(QStringLiteral("ask @Ann about @Ann Smith"));
    auto ann = model.session().segments.front().speaker;
    auto bob = model.session().segments[1].speaker;
    ASSERT_EQ(ann.name, "Ann");
    // The trailing space is trimmed and the rest differs from "Ann" only in case. The match is the
    // speaker's own name, so this is a plain rename and not a merge.
    model.speakers().renameSpeaker(ann, QStringLiteral("ann "));
    EXPECT_FALSE(model.pendingSpeakerMerge().has_value()) << "a change of case needs no confirmation";
    EXPECT_EQ(model.speakerNames().value(ann.index), "ann");

    // Compared without case, "ANN" is the name of another speaker. The rename is therefore held
    // back as a pending merge, which reports the existing name in its present spelling, "ann".
    model.speakers().renameSpeaker(bob, QStringLiteral("ANN"));
    ASSERT_TRUE(model.pendingSpeakerMerge().has_value());
    EXPECT_EQ(model.pendingSpeakerMerge()->currentName, "Bob");
    EXPECT_EQ(model.pendingSpeakerMerge()->existingName, "ann");
    // Copied before the pending merge is cleared, because clearing it empties the optional that
    // the next call's arguments come from.
    const auto merge = *model.pendingSpeakerMerge();
    model.setPendingSpeakerMerge(std::nullopt);
    model.speakers().applySpeakerRename(merge.speaker, merge.newName);
    finish(model.flushSummaryWrites());
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    // Bob's number 1 disappears and his segments take number 0, the number of the speaker merged
    // into.
    ASSERT_EQ(onDisk.speakers.size(), 1u);
    EXPECT_EQ(onDisk.speakers.front().number, 0);
    for (const auto& segment : onDisk.segments)
        EXPECT_EQ(segment.speaker, 0) << segment.text.toStdString();
    for (const auto& block : model.session().segments)
        EXPECT_EQ(block.speaker.index, 0) << "the window shows the merged speaker";
    // Neighbouring blocks of one speaker can be joined, so the count is compared with the blocks
    // that remain and not with a fixed number.
    EXPECT_EQ(model.revealedSegments(), int(model.session().segments.size()));
}

} // namespace
} // namespace velm::test

namespace velm::test {
namespace {

using MeetingViewModelReassignmentTest = MeetingViewModelFixture;

// Reduces segments to text and speaker number, so that a failed comparison is about who said what
// and not about the other fields. A segment without a speaker keeps its empty optional.
std::vector<std::pair<QString, std::optional<qint64>>> spokenTexts(const std::vector<RecordingSegment>& segments)
{
    std::vector<std::pair<QString, std::optional<qint64>>> texts;
    for (const auto& segment : segments)
        texts.emplace_back(segment.text, segment.speaker);
    return texts;
}

TEST_F(MeetingViewModelReassignmentTest, MovedWordsEndUpInMetaJsonAndTheWindow)
{
    auto& model = reviewModel();
    const auto hello = model.session().segments.front(); // "Hello there", speaker 0
    ASSERT_EQ(hello.text, "Hello there");
    // The range covers only "he", characters 7 and 8 of "Hello there". It is widened to the whole
    // word, so "there" moves and "Hello" stays behind as a segment of its own.
    model.speakers().reassignTranscript(hello, 7, 2, TranscriptBlockReassignment::existing(1));
    ASSERT_TRUE(writesDone());
    using Texts = std::vector<std::pair<QString, std::optional<qint64>>>;
    EXPECT_EQ(spokenTexts(stored().segments),
              (Texts{{"Hello", 0}, {"there", 1}, {"Hi Ann", 1}, {"Shall we start", 0}}));
    // The file now has four segments but the window three blocks, as neighbouring segments of one
    // speaker are shown together. The window follows the write through the event loop, hence the
    // wait.
    ASSERT_TRUE(waitUntil([&] { return model.session().segments.size() == 3u; }))
        << "\"there\" joins Bob's block in the window";
    EXPECT_EQ(model.session().segments[1].text, "there Hi Ann");
    EXPECT_EQ(model.revealedSegments(), 3);

    // A new speaker without a name is numbered after the highest one in use.
    const auto shall = model.session().segments.back();
    // The whole block moves. A name of only blanks counts as none, so with 0 and 1 in use the new
    // speaker gets number 2 and the name "Speaker 3", one more than its number.
    model.speakers().reassignTranscript(shall, 0, shall.text.size(),
                                        TranscriptBlockReassignment::newSpeaker(QStringLiteral(" ")));
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    EXPECT_EQ(spokenTexts(onDisk.segments), (Texts{{"Hello", 0}, {"there", 1}, {"Hi Ann", 1}, {"Shall we start", 2}}));
    // Keyed by number, so the order of the speakers in the file does not matter.
    std::map<qint64, QString> speakers;
    for (const auto& speaker : onDisk.speakers)
        speakers[speaker.number] = speaker.name;
    EXPECT_EQ(speakers, (std::map<qint64, QString>{{0, "Ann"}, {1, "Bob"}, {2, "Speaker 3"}}));
    EXPECT_EQ(model.speakers().systemBeepCount(), 0);
}

TEST_F(MeetingViewModelReassignmentTest, AMoveOfWordsTheStoredTranscriptNoLongerHoldsIsRefusedAndTold)
{
    auto& model = reviewModel();
    // The stored record moved on after the window read it: its first
    // segment now reads otherwise.
    auto later = stored();
    later.segments.front().text = QStringLiteral("Hello again");
    m_writer.write(m_folder, later);

    const auto hello = model.session().segments.front();
    // Characters 6 to 10 are "there" in the window and "again" in the record. Both texts are 11
    // characters long, so the range would fit either one; only comparing the words themselves
    // shows that the record has changed.
    model.speakers().reassignTranscript(hello, 6, 5, TranscriptBlockReassignment::existing(1));
    ASSERT_TRUE(writesDone());
    EXPECT_EQ(stored().segments, later.segments) << "the stored transcript was replaced by the window's";
    ASSERT_TRUE(model.editsSaveError().has_value()) << "the refusal was not told";
    EXPECT_FALSE(model.editsSaveError()->isEmpty());
}

// The stored record gained a speaker after the window read it (another view
// of the meeting, or its session, wrote it): a new speaker made in the window
// has one number in the window and the record, and a rename by that number
// reaches the new speaker and nobody else.
TEST_F(MeetingViewModelReassignmentTest, ANewSpeakerHasOneNumberWhenTheRecordMovedOn)
{
    auto& model = reviewModel();
    auto later = stored();
    // The window knows speakers 0 and 1 and would number the next one 2, which the record has
    // meanwhile given to Dana. Carol must not end up with that number.
    later.segments.back().speaker = 2;
    later.speakers.push_back({.name = "Dana", .number = 2});
    m_writer.write(m_folder, later);

    const auto hello = model.session().segments.front(); // "Hello there"
    model.speakers().reassignTranscript(hello, 0, 5, TranscriptBlockReassignment::newSpeaker(QStringLiteral("Carol")));
    ASSERT_TRUE(writesDone());
    // Gives the name of the speaker of the first attributed segment with this text. A number
    // without a speaker entry comes back as "#2", for example, and a text that is not found as an
    // empty string, so a failure shows which of the two happened.
    const auto speakerOf = [](const RecordingMetadata& record, const QString& text) {
        for (const auto& segment : record.segments) {
            if (segment.text != text || !segment.speaker)
                continue;
            for (const auto& speaker : record.speakers)
                if (speaker.number == *segment.speaker)
                    return speaker.name.toStdString();
            return QStringLiteral("#%1").arg(*segment.speaker).toStdString();
        }
        return std::string();
    };
    EXPECT_EQ(speakerOf(stored(), "Hello"), "Carol");
    EXPECT_EQ(speakerOf(stored(), "Shall we start"), "Dana");

    std::optional<Speaker> carol;
    // Waits for the window's own block and keeps its speaker, so that the rename below uses the
    // number the window holds and not one read from the file.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& block : model.session().segments)
            if (block.text == "Hello" && model.speakers().displayName(block.speaker) == "Carol")
                carol = block.speaker;
        return carol.has_value();
    })) << "the window shows Carol's words";
    model.speakers().renameSpeaker(*carol, QStringLiteral("Caroline"));
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    EXPECT_EQ(speakerOf(onDisk, "Hello"), "Caroline");
    EXPECT_EQ(speakerOf(onDisk, "Shall we start"), "Dana") << "the rename reached another speaker";
    EXPECT_EQ(speakerOf(onDisk, "there"), "Ann");
    EXPECT_EQ(speakerOf(onDisk, "Hi Ann"), "Bob");
}

TEST_F(MeetingViewModelReassignmentTest, ANewSpeakersNameSkipsNamesInUse)
{
    auto metadata = meetingMetadata();
    // The new speaker gets number 2, for which the name would be "Speaker 3". That name is taken,
    // as case is ignored, so the name moves on to "Speaker 4" while the number stays 2.
    metadata.speakers = {{.name = "Ann", .number = 0}, {.name = "speaker 3", .number = 1}};
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    const auto hello = model.session().segments.front();
    model.speakers().reassignTranscript(hello, 0, 5, TranscriptBlockReassignment::newSpeaker(QString()));
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    ASSERT_EQ(onDisk.speakers.size(), 3u);
    EXPECT_EQ(onDisk.speakers.back().number, 2);
    EXPECT_EQ(onDisk.speakers.back().name, "Speaker 4");
}

TEST_F(MeetingViewModelReassignmentTest, RefusedMovesChangeNothing)
{
    auto& model = reviewModel();
    const auto before = stored().segments;
    const auto hello = model.session().segments.front();
    // A range of the block, the speaker it should go to and the beeps expected by then. The beeps
    // are a running total, since one model goes through all the cases.
    struct Case {
        const char* name;
        qsizetype location;
        qsizetype length;
        TranscriptBlockReassignment to;
        int beeps;
    };
    // "Hello there" has 11 characters. Moving "Hello" to its own speaker is silently ignored;
    // character 5 is the space and holds no word, which beeps once; 6 + 50 runs far past the end
    // and raises the total to 2. Changing the order of the rows changes the totals.
    const std::vector<Case> cases{
        {"to the block's own speaker", 0, 5, TranscriptBlockReassignment::existing(0), 0},
        {"only the space between words", 5, 1, TranscriptBlockReassignment::existing(1), 1},
        {"past the end", 6, 50, TranscriptBlockReassignment::existing(1), 2},
    };
    for (const auto& c : cases) {
        model.speakers().reassignTranscript(hello, c.location, c.length, c.to);
        EXPECT_EQ(model.speakers().systemBeepCount(), c.beeps) << c.name;
    }
    // Refusal comes before any write is started, so there is nothing to wait for, and the
    // transcript in memory is still the stored one.
    EXPECT_EQ(model.writesInFlight(), 0);
    EXPECT_EQ(model.reviewRecording()->metadata->segments, before);

    auto& live = makeModel(true);
    live.resetForLiveMeeting();
    // The same range and target would be a valid move in a loaded meeting; here the call is
    // ignored without even a beep.
    live.speakers().reassignTranscript(hello, 0, 5, TranscriptBlockReassignment::existing(1));
    EXPECT_EQ(live.speakers().systemBeepCount(), 0) << "a live meeting is never reassigned";
}

} // namespace
} // namespace velm::test
