// Every place that writes a saved meeting's name, private notes or notes text, met by a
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
    /// Stores `title`, private `notes` and the shown template's notes `text`
    /// (each empty: left) the way that writer does.
    std::function<void(const QString& title, const QString& notes, const QString& text)> store;
};

/// The fields of a meeting a writer changes.
enum class Field { name, privateNotes, notesText };

/// The template whose notes the meeting shows.
const QString kTemplate = QStringLiteral("standup");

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
    /// The window of the kind asked for, showing the saved meeting's notes
    /// of a template (its default notes are there too).
    MeetingViewModel& openWindow(bool ended)
    {
        RecordingMetadata metadata = meetingMetadata();
        MeetingTemplateSummary summary;
        summary.templateKey = kTemplate;
        summary.templateName = QStringLiteral("Stand-up");
        summary.title = metadata.title.value_or(QString());
        summary.body = QStringLiteral("- stand-up point");
        metadata.upsertTemplateSummary(summary);
        metadata.templateKey = kTemplate;
        metadata.templateName = summary.templateName;
        auto& model = makeModel(ended);
        model.loadReviewRecording(saveMeeting(metadata));
        return model;
    }
    static void setShownNotes(RecordingMetadata& metadata, const QString& text)
    {
        MeetingTemplateSummary summary = *metadata.templateSummary(kTemplate);
        summary.body = text;
        metadata.upsertTemplateSummary(summary);
    }
    static QString shownNotes(const RecordingMetadata& metadata)
    {
        const auto summary = metadata.templateSummary(kTemplate);
        return summary ? summary->body : QString();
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
             [this](const QString& title, const QString& notes, const QString& text) {
                 MeetingViewModel other(false, false, manualTiming(), MeetingViewModelServices{&m_history, &m_center});
                 other.loadReviewRecording(Recording::fromFolder(m_folder));
                 if (!title.isEmpty())
                     other.setMeetingName(title);
                 if (!notes.isEmpty())
                     other.setPrivateNotes(notes);
                 if (!text.isEmpty())
                     other.setSummaryBody(text);
                 finish(other.flushSummaryWrites());
             }},
            {"a put-back of what a full disk held",
             [this](const QString& title, const QString& notes, const QString& text) {
                 const QString root = m_dir.filePath("held");
                 {
                     MeetingWriteSpill spill(root, m_folder);
                     RecordingMetadata held = stored();
                     if (!title.isEmpty())
                         held.title = title;
                     if (!notes.isEmpty())
                         held.privateNotes = notes;
                     if (!text.isEmpty())
                         setShownNotes(held, text);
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
             [this](const QString& title, const QString& notes, const QString& text) {
                 finish(m_history.updateMeetingMetadata(Recording::fromFolder(m_folder),
                                                        [title, notes, text](RecordingMetadata& metadata) {
                                                            if (!title.isEmpty())
                                                                metadata.title = title;
                                                            if (!notes.isEmpty())
                                                                metadata.privateNotes = notes;
                                                            if (!text.isEmpty())
                                                                setShownNotes(metadata, text);
                                                        }));
             }},
            {"notes written with a template",
             [this](const QString& title, const QString& notes, const QString& text) {
                 const Recording recording = Recording::fromFolder(m_folder);
                 MeetingTemplateSummary summary = *recording.metadata->templateSummary(kTemplate);
                 if (!text.isEmpty())
                     summary.body = text;
                 finish(m_history.saveTemplateSummary(
                     recording, title.isEmpty() ? recording.metadata->title.value_or(QString()) : title, summary,
                     notes.isEmpty() ? std::nullopt : std::optional<QString>(notes), std::nullopt, false));
             }},
        };
    }

    QObject m_context;
};

// Each window kind × each other writer × each field × whether the window
// typed another field before or after the other stored: the window shows
// what the other stored as it is stored; both are on disk, in the window and
// in the row, and nothing is told.
TEST_F(MeetingNotesWritersTest, AWindowShowsWhatAnotherWriterStoredAndItsNextWriteKeepsIt)
{
    const auto fieldName = [](Field field) {
        return field == Field::name
                   ? ", which renames"
                   : (field == Field::privateNotes ? ", which writes private notes" : ", which writes the notes text");
    };
    for (const bool ended : {false, true}) {
        for (const OtherWriter& writer : otherWriters()) {
            for (const Field field : {Field::name, Field::privateNotes, Field::notesText}) {
                for (const bool windowFirst : {false, true}) {
                    SCOPED_TRACE(std::string(ended ? "the ended window, " : "the review, ") + writer.name +
                                 fieldName(field) +
                                 (windowFirst ? ", after the window typed" : ", before the window typed"));
                    MeetingViewModel& window = openWindow(ended);
                    // A rename writes the notes shown with it: the window
                    // renames while another writes the notes text.
                    const auto type = [&] {
                        if (field == Field::name)
                            window.setPrivateNotes(QStringLiteral("my notes"));
                        else
                            window.setMeetingName(QStringLiteral("My name"));
                    };
                    if (windowFirst)
                        type();
                    writer.store(field == Field::name ? QStringLiteral("Their name") : QString(),
                                 field == Field::privateNotes ? QStringLiteral("their notes") : QString(),
                                 field == Field::notesText ? QStringLiteral("- their point") : QString());
                    if (::testing::Test::HasFatalFailure())
                        return;
                    const auto shown = [&] {
                        const MeetingSession& session = window.session();
                        return field == Field::name
                                   ? session.name
                                   : (field == Field::privateNotes ? session.privateNotes : session.summaryBody);
                    };
                    const QString theirs = field == Field::name
                                               ? QStringLiteral("Their name")
                                               : (field == Field::privateNotes ? QStringLiteral("their notes")
                                                                               : QStringLiteral("- their point"));
                    ASSERT_TRUE(waitUntil([&] { return shown() == theirs; }))
                        << "the window shows " << window.session().name.toStdString() << " / "
                        << window.session().privateNotes.toStdString() << " / "
                        << window.session().summaryBody.toStdString();
                    if (!windowFirst)
                        type();
                    finish(window.flushSummaryWrites());
                    ASSERT_TRUE(writesDone());
                    const RecordingMetadata onDisk = stored();
                    EXPECT_EQ(onDisk.title,
                              field == Field::name ? QStringLiteral("Their name") : QStringLiteral("My name"));
                    EXPECT_EQ(onDisk.privateNotes, field == Field::name
                                                       ? QStringLiteral("my notes")
                                                       : (field == Field::privateNotes ? QStringLiteral("their notes")
                                                                                       : std::optional<QString>()));
                    EXPECT_EQ(shownNotes(onDisk), field == Field::notesText ? QStringLiteral("- their point")
                                                                            : QStringLiteral("- stand-up point"));
                    EXPECT_EQ(window.session().name, onDisk.title.value_or(QString()));
                    EXPECT_EQ(window.session().privateNotes, onDisk.privateNotes.value_or(QString()));
                    EXPECT_EQ(window.session().summaryBody, shownNotes(onDisk));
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
// was not stored over the other's; the other's text stays on disk until the
// user keeps the typing.
TEST_F(MeetingNotesWritersTest, AFieldBothChangedKeepsTheWindowsTextAndSaysSo)
{
    for (const OtherWriter& writer : otherWriters()) {
        for (const Field field : {Field::privateNotes, Field::notesText}) {
            SCOPED_TRACE(std::string(writer.name) +
                         (field == Field::privateNotes ? ", the private notes" : ", the notes text"));
            MeetingViewModel& window = openWindow(false);
            const auto shown = [&] {
                return field == Field::privateNotes ? window.session().privateNotes : window.session().summaryBody;
            };
            const auto onDisk = [&] {
                const RecordingMetadata metadata = stored();
                return field == Field::privateNotes ? metadata.privateNotes.value_or(QString()) : shownNotes(metadata);
            };
            if (field == Field::privateNotes) {
                window.setPrivateNotes(QStringLiteral("typed here"));
                writer.store({}, QStringLiteral("theirs"), {});
            } else {
                window.setSummaryBody(QStringLiteral("typed here"));
                writer.store({}, {}, QStringLiteral("theirs"));
            }
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(waitUntil([&] { return !m_history.isBusy(); }));
            EXPECT_EQ(shown(), QStringLiteral("typed here")) << "the typing stays on screen";
            finish(window.flushSummaryWrites());
            EXPECT_EQ(onDisk(), QStringLiteral("theirs"));
            EXPECT_TRUE(window.editsSaveError().has_value());
            EXPECT_TRUE(window.holdsRefusedTyping()) << "closing asks what becomes of it";
            EXPECT_EQ(shown(), QStringLiteral("typed here"));

            // Kept as closing asks: it is stored in the other's place.
            window.settleRefusedTyping(true);
            finish(window.flushSummaryWrites());
            ASSERT_TRUE(writesDone());
            EXPECT_EQ(onDisk(), QStringLiteral("typed here"));
            EXPECT_FALSE(window.holdsRefusedTyping());
            EXPECT_FALSE(window.editsSaveError().has_value());
        }
    }
}

} // namespace
} // namespace velm::test
