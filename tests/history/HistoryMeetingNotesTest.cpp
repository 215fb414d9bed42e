/*
 * Runs HistoryManager against a database file and a recording folder in a temporary directory, and
 * checks edits to a meeting's notes, share links and speaker names. The fixture writes one meeting
 * to disk; the tests submit edits as QCoro tasks, block on them through awaitResult, then read the
 * metadata file back. A counter of recordingSaved notifications separates edits that were
 * announced from edits that were refused. The last test adds a RecordingSession on the same
 * writer, repository and notification center, so speaker edits meet writes the session still has
 * queued.
 */
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QScopeGuard>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <future>

namespace velm {
namespace {

// Lets a plain test body wait for a coroutine. The task is taken by reference and not moved, so a
// temporary passed in stays alive until the caller's full expression ends, which covers the whole
// wait.
template <typename T> T awaitResult(QCoro::Task<T>&& task)
{
    std::optional<T> result;
    std::exception_ptr error;
    // The lambda needs a name: the coroutine reaches its captures through the closure object, so
    // that object has to outlive every suspension.
    auto take = [&]() -> QCoro::Task<void> {
        try {
            result = co_await task;
        } catch (...) {
            // Kept and rethrown after the wait, so a failing edit surfaces in the test body, where
            // EXPECT_ANY_THROW can catch it.
            error = std::current_exception();
        }
    };
    auto taking = take();
    EXPECT_TRUE(test::waitUntil([&] { return taking.isReady(); }, 20000));
    if (error)
        std::rethrow_exception(error);
    return *result;
}

class HistoryMeetingNotesTest : public ::testing::Test {
protected:
    // Waits for the history to go idle while the members it refers to still exist; they are
    // destroyed right after this.
    void TearDown() override
    {
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_database.open());
        m_center.addObserver(notifications::recordingSaved, &m_context, [this](const Notification&) { ++m_saved; });
        QDir().mkpath(m_folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        metadata.kind = RecordingKind::meeting;
        metadata.privateNotes = "my notes";
        // Three distinct speakers and no speaker list, so a merge shows up as a changed number on
        // a segment.
        metadata.segments = {{.text = "a", .speaker = 1}, {.text = "b", .speaker = 2}, {.text = "c", .speaker = 3}};
        // Written directly through the writer, not through m_history. The tests' exact m_saved
        // counts rely on this write not being counted.
        m_writer.write(m_folder, metadata);
        m_recording = Recording::fromFolder(m_folder);
    }
    // Reads the file anew on each call, so assertions see what is on disk and not what m_recording
    // holds.
    RecordingMetadata stored() const { return RecordingMetadataWriter::read(m_folder); }
    // Derives the texts from the key: "weekly" gives the name "weekly name" and the body "weekly
    // body".
    MeetingTemplateSummary summary(const QString& key) const
    {
        return {.templateKey = key, .templateName = key + " name", .title = "T", .body = key + " body"};
    }
    // Each call makes a fresh id, so two links are told apart even when their addresses match.
    static MeetingShareLink link(const QString& url) { return {.id = QUuid::createUuid(), .url = url}; }

    // Declaration order matters. The directory comes first because the paths are built from it,
    // and m_history follows the repository, center and writer it is given, so it is destroyed
    // before them.
    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    // The folder name equals the meeting's date in Unix seconds: 2024-05-01 09:00 UTC is
    // 1714554000.
    QString m_folder = QDir(m_recordings).filePath("1714554000");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    Recording m_recording;
    QObject m_context;
    int m_saved = 0;
};

TEST_F(HistoryMeetingNotesTest, SummaryTemplateAndNotesChangesLandInSubmissionOrder)
{
    // Submitted one right after the other: both end up in the file.
    auto first = m_history.updateMeetingSummary(m_recording, "", "built-in notes", std::nullopt, std::nullopt);
    auto second = m_history.saveTemplateSummary(m_recording, "Weekly", summary("weekly"), "", std::nullopt, true);
    EXPECT_TRUE(awaitResult(std::move(first)));
    EXPECT_TRUE(awaitResult(std::move(second)));
    auto metadata = stored();
    EXPECT_EQ(metadata.title, "Weekly");
    // Only the first edit supplies this text and only the second supplies "Weekly", so finding
    // both shows that the second edit kept the first one's result.
    EXPECT_EQ(metadata.llmResult, "built-in notes");
    EXPECT_FALSE(metadata.privateNotes.has_value());
    EXPECT_EQ(metadata.templateKey, "weekly");
    EXPECT_EQ(metadata.templateSummary(QString("weekly"))->body, "weekly body");

    // Absent notes remove the stored ones instead of leaving them alone, and a title of two spaces
    // is stored untrimmed.
    EXPECT_TRUE(awaitResult(m_history.updateMeetingSummary(m_recording, "  ", std::nullopt, "kept", std::nullopt)));
    metadata = stored();
    EXPECT_EQ(metadata.title, "  ");
    EXPECT_FALSE(metadata.llmResult.has_value());
    EXPECT_EQ(metadata.privateNotes, "kept");
    EXPECT_TRUE(awaitResult(
        m_history.updateMeetingMetadata(m_recording, HistoryManager::setCurrentTemplate(std::nullopt, std::nullopt))));
    EXPECT_FALSE(stored().templateKey.has_value());
    // One announcement per accepted edit: the two submitted together, the notes change and the
    // template reset.
    ASSERT_TRUE(test::waitUntil([&] { return m_saved == 4; }));

    // A meeting whose folder was deleted: nothing written, nothing announced.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    EXPECT_FALSE(awaitResult(m_history.updateMeetingSummary(m_recording, "x", "y", std::nullopt, std::nullopt)));
    // The refused edit must not bring the folder back either.
    EXPECT_FALSE(QDir(m_folder).exists());
    // The condition is never true, so this just lets time pass in which a stray notification could
    // still arrive.
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_saved, 4);
}

TEST_F(HistoryMeetingNotesTest, MeetingsListReadAfterANotesSaveHoldsWhatItShows)
{
    // Each save reads the list again: unsearched, its row holds what the
    // list shows (title, date, the notes' preview), not the private notes.
    const QString notes = QStringLiteral("agenda\n") + QStringLiteral("a short line of notes\n").repeated(2000);
    ASSERT_TRUE(awaitResult(m_history.updateMeetingMetadata(m_recording, [&](RecordingMetadata& metadata) {
        metadata.title = QStringLiteral("Planning");
        metadata.llmResult = QStringLiteral("## Summary\nWe agreed on the budget");
        metadata.privateNotes = notes;
    })));
    // Null unless the list has exactly one row with metadata, so the waits can poll it while the
    // list is still empty.
    const auto listed = [&] {
        const QList<Recording>& rows = m_history.meetingRecordings();
        return rows.size() == 1 && rows.first().metadata ? rows.first().metadata : nullptr;
    };
    // Being idle does not prove that the list was read again; the new title does.
    ASSERT_TRUE(test::waitUntil([&] { return !m_history.isBusy() && listed() && listed()->title == "Planning"; }));
    EXPECT_EQ(parseRecordingDate(listed()->datetime), parseRecordingDate(stored().datetime));
    EXPECT_EQ(listed()->llmResult, "## Summary\nWe agreed on the budget");
    EXPECT_FALSE(listed()->privateNotes.has_value());
    EXPECT_EQ(stored().privateNotes, notes);

    // A search that found the meeting by its private notes shows the line it found.
    RecordingFilters search;
    search.searchText = QStringLiteral("agenda");
    // awaitResult stores its result in an optional and so cannot take a task of void. This wrapper
    // gives it a bool to hold.
    awaitResult([&]() -> QCoro::Task<bool> {
        auto setting = m_history.setMeetingFilters(search);
        co_await setting;
        co_return true;
    }());
    ASSERT_TRUE(test::waitUntil([&] { return !m_history.isBusy() && listed(); }));
    // Compared with the full text: the row found by the search carries all the private notes.
    EXPECT_EQ(listed()->privateNotes, notes);
}

TEST_F(HistoryMeetingNotesTest, SummaryOutputRecordsTheModelOnlyWhenOneWroteTheNotes)
{
    // succeeded stays at its default and no model is set. The text is still saved as the notes,
    // but the prompt must not reach the file.
    MeetingSummaryOutput failed;
    failed.title = "Standup";
    failed.summaryBody = "the transcript";
    failed.prompt = "[system]\nfailed prompt";
    failed.processingTime = 0;
    EXPECT_TRUE(awaitResult(
        m_history.updateMeetingSummary(m_recording, "Standup", "the transcript", std::nullopt, std::nullopt, failed)));
    auto metadata = stored();
    EXPECT_EQ(metadata.llmResult, "the transcript");
    EXPECT_FALSE(metadata.languageModelKey.has_value()) << "no model wrote these notes";
    EXPECT_NE(metadata.prompt, "[system]\nfailed prompt") << "nor is the prompt copied";

    // Differs from the failed output in having succeeded and naming a model; now the model's id,
    // name, time and prompt are all recorded.
    MeetingSummaryOutput written = failed;
    written.succeeded = true;
    written.summaryBody = "## Decisions";
    written.prompt = "[system]\nsystem\n\n[user]\nuser";
    written.processingTime = 1234;
    Model model;
    model.id = "local-notes-model";
    model.name = "Local Notes";
    written.languageModel = model;
    EXPECT_TRUE(awaitResult(
        m_history.updateMeetingSummary(m_recording, "Standup", "## Decisions", std::nullopt, std::nullopt, written)));
    metadata = stored();
    EXPECT_EQ(metadata.llmResult, "## Decisions");
    EXPECT_EQ(metadata.languageModelKey, "local-notes-model");
    EXPECT_EQ(metadata.languageModelName, "Local Notes");
    EXPECT_EQ(metadata.languageModelProcessingTime, 1234);
    EXPECT_EQ(metadata.prompt, "[system]\nsystem\n\n[user]\nuser");
}

TEST_F(HistoryMeetingNotesTest, ShareLinksReplaceOnlyTheExpectedLink)
{
    // A keyed share link belongs to a stored template summary, so that summary has to exist first.
    EXPECT_TRUE(awaitResult(
        m_history.saveTemplateSummary(m_recording, "T", summary("weekly"), std::nullopt, std::nullopt, false)));
    m_recording = Recording::fromFolder(m_folder);
    ASSERT_TRUE(test::waitUntil([&] { return m_saved == 1; }));
    const int savedBefore = 1;

    const auto first = link("https://share/1");
    EXPECT_TRUE(awaitResult(m_history.updateMeetingShare(m_recording, QString("weekly"), first, std::nullopt)));
    const auto second = link("https://share/2");
    // The last argument is the id of the link the caller believes is stored. It was absent for the
    // first link and is first.id here, which matches, so the link is replaced.
    EXPECT_TRUE(awaitResult(m_history.updateMeetingShare(m_recording, QString("weekly"), second, first.id)));
    EXPECT_EQ(stored().templateSummary(QString("weekly"))->share, second);
    // The caller's own recording is updated along with the file, without a reload.
    EXPECT_EQ(m_recording.metadata->templateSummary(QString("weekly"))->share, second);
    ASSERT_TRUE(test::waitUntil([&] { return m_saved == savedBefore + 2; }));

    // The link changed meanwhile: refused, nothing written or announced.
    EXPECT_FALSE(awaitResult(m_history.updateMeetingShare(m_recording, QString("weekly"), link("x"), first.id)));
    EXPECT_EQ(stored().templateSummary(QString("weekly"))->share, second);
    // No summary for the key: an error, the file unchanged.
    EXPECT_ANY_THROW(awaitResult(m_history.updateMeetingShare(m_recording, QString("other"), link("y"), std::nullopt)));
    EXPECT_FALSE(stored().templateSummary(QString("other")).has_value());
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_saved, savedBefore + 2);

    // No key: the built-in notes' link; no link and no expected id: removed.
    EXPECT_TRUE(awaitResult(m_history.updateMeetingShare(m_recording, QString(), first, std::nullopt)));
    EXPECT_EQ(stored().summaryShare, first);
    EXPECT_TRUE(awaitResult(m_history.updateMeetingShare(m_recording, std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_FALSE(stored().summaryShare.has_value());
    EXPECT_FALSE(m_recording.metadata->summaryShare.has_value());
}

TEST_F(HistoryMeetingNotesTest, SpeakerNamesMergeDuplicatesInMemoryAndInTheFile)
{
    std::optional<Recording> seen;
    // Names are compared without case or surrounding spaces, so "anna " joins "Anna" and the
    // segments' speakers go from 1, 2, 3 to 1, 2, 1. Speaker 2 keeps its entry despite the blank
    // name.
    EXPECT_TRUE(awaitResult(m_history.updateSpeakerNames(m_recording, {{1, "Anna"}, {2, " "}, {3, "anna "}},
                                                         [&](const Recording& recording) { seen = recording; })));
    ASSERT_TRUE(seen.has_value());
    for (const auto& metadata : {*m_recording.metadata, stored()}) {
        ASSERT_EQ(metadata.speakers.size(), 2u);
        EXPECT_EQ(metadata.speakers[0].name, "Anna");
        EXPECT_EQ(metadata.speakers[0].number, 1);
        EXPECT_EQ(metadata.speakers[1].number, 2);
        ASSERT_EQ(metadata.segments.size(), 3u);
        EXPECT_EQ(metadata.segments[0].speaker, 1);
        EXPECT_EQ(metadata.segments[1].speaker, 2);
        EXPECT_EQ(metadata.segments[2].speaker, 1);
    }
}

TEST_F(HistoryMeetingNotesTest, SpeakerEditsOfARecordingMeetingKeepTheTranscriptQueuedBehindThem)
{
    // Speakers alternate by index: three segments get 0, 1, 0, and in nine segments both 2 and 8
    // get 0.
    auto segmentsOf = [](int count) {
        std::vector<RecordingSegment> segments;
        for (int i = 0; i < count; ++i)
            segments.push_back({.text = QString::number(i), .start = float(i), .end = float(i) + 1, .speaker = i % 2});
        return segments;
    };
    // A rename and a reassignment of one segment, both made from a copy
    // read at the last checkpoint.
    struct Case {
        const char* name;
        QMap<qint64, QString> renames;
        // Empty for a plain rename. Returning false reports that the metadata does not fit the
        // edit.
        std::function<bool(RecordingMetadata&)> edit;
        std::optional<qint64> speakerOfSegment2;
    };
    const std::vector<Case> cases{
        {"a rename", {{1, "Bea"}}, {}, 0},
        {"a reassignment",
         {},
         [](RecordingMetadata& metadata) {
             // The same edit runs on the shown copy and is handed to the history, so it checks the
             // length before indexing.
             if (metadata.segments.size() < 3)
                 return false;
             metadata.segments[2].speaker = 1;
             return true;
         },
         1},
    };
    for (const Case& c : cases) {
        RecordingSession::Options options;
        options.kind = RecordingSession::Kind::meeting;
        options.baseDirectory = m_recordings;
        RecordingSession session(options, m_writer, &m_repository, &m_center);
        ASSERT_TRUE(session.folderPath().has_value());
        session.saveResult("checkpoint", segmentsOf(3), {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}},
                           std::nullopt);
        // The checkpoint must be on disk before loadRecording reads the folder.
        session.waitForWrites();
        const std::optional<Recording> shown = m_history.loadRecording(*session.folderPath());
        ASSERT_TRUE(shown && shown->metadata);
        ASSERT_EQ(shown->metadata->segments.size(), 3u);

        // The final transcript waits on the session's writer, held by the test.
        std::promise<void> release;
        auto released = release.get_future().share();
        // A failed ASSERT returns early; the guard then frees the blocked writer before the
        // session, declared earlier, is destroyed.
        auto releasing = qScopeGuard([&] { release.set_value(); });
        session.updateMetadata([released](RecordingMetadata&) { released.wait(); });
        // Passes no speakers, yet the record is expected to keep both from the checkpoint.
        session.saveResult("final", segmentsOf(9), {}, std::nullopt);
        if (c.edit) {
            ASSERT_TRUE(c.edit(*shown->metadata));
        }
        // The copy handed over has three segments while nine are queued; writing it back whole
        // would lose the final transcript.
        auto editing = m_history.updateSpeakerNames(*shown, c.renames, {}, c.edit);
        // Dismissed first, because setting the promise a second time would throw.
        releasing.dismiss();
        release.set_value();
        EXPECT_TRUE(awaitResult(std::move(editing))) << c.name;
        session.waitForWrites();

        for (const RecordingMetadata& record :
             {session.metadata(), RecordingMetadataWriter::read(*session.folderPath())}) {
            ASSERT_EQ(record.segments.size(), 9u) << c.name << ": the final transcript was replaced";
            EXPECT_EQ(record.segments[2].speaker, c.speakerOfSegment2) << c.name;
            EXPECT_EQ(record.segments[8].speaker, 0) << c.name;
            ASSERT_EQ(record.speakers.size(), 2u) << c.name;
            // The rename case expects "Bea"; the reassignment has no entry for speaker 1 and falls
            // back to "Bob".
            EXPECT_EQ(record.speakers[1].name, c.renames.value(1, "Bob")) << c.name;
        }
    }
}

} // namespace
} // namespace velm
