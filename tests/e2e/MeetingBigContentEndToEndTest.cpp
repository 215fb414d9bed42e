// Big meetings opened from the Meetings page of the real running
// application, in one launch: the review window shows each with its notes, the
// notes take a key typed with XTest, opening leaves meta.json as it was, and
// the typed key reaches meta.json in front of the notes.
#include "DictationDesktop.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ReviewWindowNotes.h"
#include "VelmorandineProcess.h"
#include "history/RecordingMetadata.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace velm;
using namespace velm::test;

namespace {

// One oversized meeting: `fill` enlarges a short one in place, and `notesStart` holds exactly four
// characters, because the test reads four back.
struct BigContentCase {
    const char* title;
    NotesPane typedInto;
    /// How the pane's notes start once shown.
    QString notesStart;
    std::function<void(RecordingMetadata&)> fill;
};

// A file that cannot be opened reads as empty. The test therefore asserts that its first read is
// not empty, as two failed reads would compare equal.
QByteArray bytesOfFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(MeetingBigContentEndToEndTest, BigNotesAndListsOpenTakeATypedKeyAndAreStoredUnchanged)
{
    // The first case's lambda captures this by reference, so it has to outlive `cases`.
    const QString words = QStringLiteral("word ");
    // The size sits in a different place each time: "word " a million times makes private notes of
    // 5,000,000 characters, the summary is a single unbroken run of 5,000,000, and the last case
    // passes 100,000 to makeEveryoneSpeak().
    const std::vector<BigContentCase> cases{
        {"Pasted notes", NotesPane::privateNotes, QStringLiteral("word"),
         [&](RecordingMetadata& m) { m.privateNotes = words.repeated(1'000'000); }},
        {"Pasted summary", NotesPane::summary, QStringLiteral("xxxx"),
         [](RecordingMetadata& m) { m.llmResult = QString(5'000'000, u'x'); }},
        {"Crowded meeting", NotesPane::privateNotes, QStringLiteral("Benc"),
         [](RecordingMetadata& m) { makeEveryoneSpeak(m, 100'000); }},
    };
    DictationDesktop desktop;
    desktop.leaveOutTray();
    QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    error = writeLoopbackMeetingMode(desktop, 9);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    std::vector<RecordingMetadata> meetings;
    for (const BigContentCase& c : cases) {
        meetings.push_back(shortMeeting(QString::fromLatin1(c.title)));
        c.fill(meetings.back());
    }
    // The loop below takes folders[i] for cases[i], so the meetings are built and handed over in
    // the order of the cases.
    QStringList folders;
    error = writeMeetings(desktop, std::move(meetings), folders);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // Started once the meetings are on disk. Being declared after the desktop, it is also
    // destroyed before it.
    VelmorandineProcess app(desktop);
    ASSERT_TRUE(app.start()) << "velmorandine did not start\n" << app.log().toStdString();
    MeetingWindowRoad road(desktop, app);
    error = road.openMeetingsPage();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << app.log().toStdString();
    ReviewWindowNotes notes(desktop, road);
    const QString review = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);

    // An ASSERT that fails ends the whole test and leaves the later meetings untried, while a
    // failed EXPECT lets the round go on.
    for (size_t index = 0; index < cases.size(); ++index) {
        const BigContentCase& c = cases[index];
        SCOPED_TRACE(c.title);
        const QString metaPath = QDir(folders[qsizetype(index)]).filePath(QStringLiteral("meta.json"));
        // Read before the click, so that anything the opening itself writes shows up as a
        // difference.
        const QByteArray before = bytesOfFile(metaPath);
        ASSERT_FALSE(before.isEmpty());
        const auto row = road.shown(QString::fromLatin1(c.title), true, 60'000);
        ASSERT_TRUE(row) << "the meeting is not listed; shown:\n" << road.shownElements().toStdString();
        ASSERT_TRUE(road.click(*row));
        std::optional<AtspiNode> field;
        ASSERT_TRUE(waitUntil(
            [&] {
                // The field is looked up only until it is found; later polls just read its first
                // four characters, which keeps them small beside millions of characters of notes.
                if (!field)
                    field = notes.field(c.typedInto);
                return field && notes.textStart(*field, 4) == c.notesStart;
            },
            60'000))
            << "the review window never showed the notes; shown:\n"
            << road.shownElements().toStdString() << "running: " << app.isRunning() << "\n"
            << app.log().right(3000).toStdString();
        // This has to come before the key is typed, which changes the file by design. Comparing
        // inside EXPECT_TRUE keeps a failure from printing both files in full.
        EXPECT_TRUE(bytesOfFile(metaPath) == before) << "opening changed meta.json";

        error = notes.focusStart(*field);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(road.keys().press({QStringLiteral("q")}));
        // The key must land in front of the first character: "word" has to turn into "qword",
        // hence five characters here instead of four.
        EXPECT_TRUE(waitUntil([&] { return notes.textStart(*field, 5) == QLatin1Char('q') + c.notesStart; }, 60'000))
            << "the notes start with \"" << notes.textStart(*field, 5).toStdString() << "\"";
        // The pane can show the key before the file has it, so the stored notes are polled
        // separately, for up to 20 seconds.
        EXPECT_TRUE(waitUntil(
            [&] {
                return storedNotesStartWith(folders[qsizetype(index)], c.typedInto, QLatin1Char('q') + c.notesStart);
            },
            20'000))
            << "the typed key never reached meta.json\n"
            << app.log().right(3000).toStdString();

        // Closed as a user closes it, before the next meeting opens.
        const auto close = road.shown(QStringLiteral("Close"), true, 10'000, road.window(review));
        ASSERT_TRUE(close) << "the review window offers no Close";
        ASSERT_TRUE(road.press(*close));
        // The window is looked up by a title shared by all the meetings, so the old one must be
        // gone or the next round could find it instead.
        ASSERT_TRUE(waitUntil([&] { return !road.window(review).has_value(); }, 20'000))
            << "the review window did not close";
    }
    app.stop();
}
