// Every place that writes a saved meeting's name or private notes, met by a
// window that shows the meeting at the same time: the window shows what the
// other stored as it is stored, and the next write of either keeps both; a
// field both changed keeps the window's text on screen and says so. Through
// the real history manager, meta.json writer, SQLite and held-copy put-back.
#include "MeetingViewModelFixture.h"

#include "database/DatabaseQueue.h"
#include "history/MeetingWriteSpill.h"
#include "meeting/MeetingHeldWritesRestore.h"
#include "meeting/MeetingScheduler.h"

namespace velm::test {
namespace {

/// What another writer changes, and how it gets to the file.
struct OtherWriter {
    const char* name;
    /// Stores `title` (empty: left) and `notes` (empty: left) the way that writer does.
    std::function<void(const QString& title, const QString& notes)> store;
};

class MeetingNotesWritersTest : public MeetingViewModelFixture {
protected:
    void finish(QCoro::Task<void> task)
    {
        bool done = false;
        QCoro::connect(std::move(task), &m_context, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    void finish(QCoro::Task<bool> task)
    {
        std::optional<bool> stored;
        QCoro::connect(std::move(task), &m_context, [&](bool ok) { stored = ok; });
        ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }));
        ASSERT_TRUE(*stored);
    }
    /// The window of the kind asked for, showing the saved meeting.
    MeetingViewModel& openWindow(bool ended)
    {
        auto& model = makeModel(ended);
        model.loadReviewRecording(saveMeeting(meetingMetadata()));
        return model;
    }
    QString rowTitle()
    {
        const QString folderName = QFileInfo(m_folder).fileName();
        const auto row = m_database.queue()->read(
            [&](SqlConnection& db) { return RecordingRepository::fetchRecording(folderName, db); });
        return row ? row->title : QString();
    }

    std::vector<OtherWriter> otherWriters()
    {
        return {
            {"another window",
             [this](const QString& title, const QString& notes) {
                 MeetingViewModel other(false, false, manualTiming(), MeetingViewModelServices{&m_history, &m_center});
                 other.loadReviewRecording(Recording::fromFolder(m_folder));
                 if (!title.isEmpty())
                     other.setMeetingName(title);
                 if (!notes.isEmpty())
                     other.setPrivateNotes(notes);
                 finish(other.flushSummaryWrites());
             }},
            {"a put-back of what a full disk held",
             [this](const QString& title, const QString& notes) {
                 const QString root = m_dir.filePath("held");
                 {
                     MeetingWriteSpill spill(root, m_folder);
                     RecordingMetadata held = stored();
                     if (!title.isEmpty())
                         held.title = title;
                     if (!notes.isEmpty())
                         held.privateNotes = notes;
                     spill.recordRefused(held.toJson(), false);
                 }
                 SystemMeetingScheduler scheduler;
                 int adopted = 0;
                 MeetingHeldWritesRestore::Dependencies deps{
                     {root}, [this] { return m_recordings; }, m_writer, nullptr, scheduler, &m_center};
                 deps.putBackStored = [&](const QString& folderPath) {
                     QCoro::connect(m_history.adoptWrittenMetadata(folderPath), &m_context, [&](bool) { ++adopted; });
                 };
                 MeetingHeldWritesRestore restore(std::move(deps));
                 restore.restore();
                 ASSERT_TRUE(waitUntil([&] { return adopted == 1; }));
                 ASSERT_FALSE(restore.holdsCopies());
             }},
            {"a rename from the history",
             [this](const QString& title, const QString& notes) {
                 finish(m_history.updateMeetingMetadata(Recording::fromFolder(m_folder),
                                                        [title, notes](RecordingMetadata& metadata) {
                                                            if (!title.isEmpty())
                                                                metadata.title = title;
                                                            if (!notes.isEmpty())
                                                                metadata.privateNotes = notes;
                                                        }));
             }},
            {"notes written with a template",
             [this](const QString& title, const QString& notes) {
                 const Recording recording = Recording::fromFolder(m_folder);
                 MeetingTemplateSummary summary;
                 summary.templateKey = QStringLiteral("standup");
                 summary.templateName = QStringLiteral("Stand-up");
                 summary.body = QStringLiteral("- from the template");
                 finish(m_history.saveTemplateSummary(
                     recording, title.isEmpty() ? recording.metadata->title.value_or(QString()) : title, summary,
                     notes.isEmpty() ? std::nullopt : std::optional<QString>(notes), std::nullopt, false));
             }},
        };
    }

    QObject m_context;
};

// Each window kind × each other writer × both fields × whether the window
// typed its field before or after the other stored: the window shows what
// the other stored as it is stored; both are on disk, in the window and in
// the row, and nothing is told.
TEST_F(MeetingNotesWritersTest, AWindowShowsWhatAnotherWriterStoredAndItsNextWriteKeepsIt)
{
    for (const bool ended : {false, true}) {
        for (const OtherWriter& writer : otherWriters()) {
            for (const bool otherRenames : {true, false}) {
                for (const bool windowFirst : {false, true}) {
                    SCOPED_TRACE(std::string(ended ? "the ended window, " : "the review, ") + writer.name +
                                 (otherRenames ? ", which renames" : ", which writes private notes") +
                                 (windowFirst ? ", after the window typed" : ", before the window typed"));
                    MeetingViewModel& window = openWindow(ended);
                    const auto type = [&] {
                        if (otherRenames)
                            window.setPrivateNotes(QStringLiteral("my notes"));
                        else
                            window.setMeetingName(QStringLiteral("My name"));
                    };
                    if (windowFirst)
                        type();
                    if (otherRenames)
                        writer.store(QStringLiteral("Their name"), {});
                    else
                        writer.store({}, QStringLiteral("their notes"));
                    if (::testing::Test::HasFatalFailure())
                        return;
                    const QString theirs = otherRenames ? QStringLiteral("Their name") : QStringLiteral("their notes");
                    ASSERT_TRUE(waitUntil([&] {
                        return (otherRenames ? window.session().name : window.session().privateNotes) == theirs;
                    })) << "the window shows "
                        << window.session().name.toStdString() << " / " << window.session().privateNotes.toStdString();
                    if (!windowFirst)
                        type();
                    finish(window.flushSummaryWrites());
                    ASSERT_TRUE(writesDone());
                    const RecordingMetadata onDisk = stored();
                    EXPECT_EQ(onDisk.title, otherRenames ? QStringLiteral("Their name") : QStringLiteral("My name"));
                    EXPECT_EQ(onDisk.privateNotes,
                              otherRenames ? QStringLiteral("my notes") : QStringLiteral("their notes"));
                    EXPECT_EQ(window.session().name, onDisk.title.value_or(QString()));
                    EXPECT_EQ(window.session().privateNotes, onDisk.privateNotes.value_or(QString()));
                    EXPECT_FALSE(window.editsSaveError().has_value())
                        << window.editsSaveError().value_or(QString()).toStdString();
                    EXPECT_TRUE(waitUntil([&] { return rowTitle() == onDisk.title; }))
                        << "the row says " << rowTitle().toStdString();
                }
            }
        }
    }
}

// The window types into a field, and before its write another writer stores
// that same field: the window keeps its text on screen and says its typing
// was not stored over the other's; the other's text stays on disk.
TEST_F(MeetingNotesWritersTest, AFieldBothChangedKeepsTheWindowsTextAndSaysSo)
{
    for (const OtherWriter& writer : otherWriters()) {
        SCOPED_TRACE(writer.name);
        MeetingViewModel& window = openWindow(false);
        window.setPrivateNotes(QStringLiteral("typed here"));
        writer.store({}, QStringLiteral("their notes"));
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return !m_history.isBusy(); }));
        EXPECT_EQ(window.session().privateNotes, QStringLiteral("typed here")) << "the typing stays on screen";
        finish(window.flushSummaryWrites());
        EXPECT_EQ(stored().privateNotes, QStringLiteral("their notes"));
        EXPECT_TRUE(window.editsSaveError().has_value());
        EXPECT_EQ(window.session().privateNotes, QStringLiteral("typed here"));
    }
}

} // namespace
} // namespace velm::test
