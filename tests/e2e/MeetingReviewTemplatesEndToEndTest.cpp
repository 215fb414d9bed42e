// A saved meeting's notes written again from templates in the real running
// application's review window, read as a screen reader reads them: the
// Summary holds the notes shown and nothing of a template's notes before,
// and a template chosen while a slow model still writes another's is taken.
#include "DictationDesktop.h"
#include "MeetingNotesServer.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ReviewWindowNotes.h"
#include "VelmorandineProcess.h"
#include "history/RecordingMetadata.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace velm;
using namespace velm::test;

namespace {

const QString kReviewWindow = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
// The two lines share no text with each other or with the meeting's own summary, so finding one in
// the window or in meta.json tells whose notes are there.
const QString kActionNotes = QStringLiteral("Ada owns the importer.");
const QString kEmailNotes = QStringLiteral("Hi all, the launch moves to June.");

QString notesAnswer(const QString& line)
{
    return QStringLiteral("# Importer review\n- ") + line + QStringLiteral("\n");
}

/// A saved meeting opened in the review window, its notes written by a
/// loopback chat server.
class MeetingReviewTemplatesEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen before its port is written into the mode, and both the mode and
        // the meeting have to be on disk before the application starts.
        ASSERT_TRUE(notes.listen());
        desktop.leaveOutTray();
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // This fixture has no speech server, since its tests record nothing; the notes port is the
        // one that leads to a server.
        error = writeLoopbackMeetingMode(desktop, 9, notes.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeMeetings(desktop, {shortMeeting(QStringLiteral("Importer review"))}, folders);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << "velmorandine did not start\n" << app->log().toStdString();
        road = std::make_unique<MeetingWindowRoad>(desktop, *app);
        error = road->openMeetingsPage();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << diagnosis();
        const auto row = road->shown(QStringLiteral("Importer review"), true, 60'000);
        ASSERT_TRUE(row) << "the meeting is not listed; shown:\n" << road->shownElements().toStdString();
        ASSERT_TRUE(road->click(*row));
        // The meeting's own notes must show before a template is chosen. The tests check later
        // that this text has left the Summary and is still in the stored file.
        ASSERT_TRUE(waitUntil([&] { return summaryReads(QStringLiteral("Summary of the meeting")); }, 60'000))
            << "the review window never showed the meeting's notes" << diagnosis();
    }
    void TearDown() override
    {
        // The road was made from the application object, so it goes first.
        road.reset();
        if (app)
            app->stop();
    }

    /// The texts of every text element in the review window's Summary,
    /// showing or not, a line each: what a screen reader can come upon there.
    QString summaryTexts()
    {
        const auto window = road->window(kReviewWindow);
        // Hidden elements are accepted and nothing is waited for: this reads the state of the
        // moment.
        const auto summary = window ? road->shown(QStringLiteral("Summary"), false, 0, window) : std::nullopt;
        if (!summary)
            return {};
        AtspiClient& a = road->accessibility();
        QString texts;
        a.find(*summary, [&](const AtspiNode& inside) {
            if (a.interfaces(inside).contains(QStringLiteral("org.a11y.atspi.Text")))
                texts += a.text(inside) + QLatin1Char('\n');
            // Never accepting an element makes the search walk through the whole Summary instead
            // of ending at the first match.
            return false;
        });
        return texts;
    }
    /// Whether the Summary's showing notes field reads `line`.
    bool summaryReads(const QString& line)
    {
        // Made anew on each call, so a poll does not go on with an element found by an earlier
        // one. While the field is not there the result is false, and waitUntil() asks again.
        ReviewWindowNotes reader(desktop, *road);
        const auto field = reader.field(NotesPane::summary);
        return field && road->accessibility().text(*field).contains(line);
    }

    /// Opens the window's template menu and chooses its row named `row`.
    ::testing::AssertionResult chooseTemplate(const QString& row)
    {
        // The button's name ends with the template now chosen, so just its fixed beginning can be
        // matched.
        const auto button =
            road->shownWhere([](const QString& name) { return name.startsWith(QStringLiteral("Change template, ")); },
                             true, 20'000, road->window(kReviewWindow));
        if (!button)
            return ::testing::AssertionFailure() << "no template menu; shown:\n"
                                                 << road->shownElements(road->window(kReviewWindow)).toStdString();
        if (!road->press(*button))
            return ::testing::AssertionFailure() << "the template menu did not take its press";
        // Searched without naming the review window, as an open menu can be a window of its own.
        const auto choice = road->shown(row, true, 10'000);
        if (!choice)
            return ::testing::AssertionFailure()
                   << "the template menu shows no \"" << row.toStdString() << "\"; shown:\n"
                   << road->shownElements().toStdString();
        if (!road->press(*choice))
            return ::testing::AssertionFailure() << "\"" << row.toStdString() << "\" did not take its action";
        return ::testing::AssertionSuccess();
    }

    // Reads the file anew on each call. A missing or half-written file gives an empty object, so a
    // caller that polls just tries again.
    QJsonObject storedMeta() const
    {
        QFile file(QDir(folders.value(0)).filePath(QStringLiteral("meta.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    std::string diagnosis() const
    {
        return "\nchat server:\n" + notes.describe().toStdString() + "log:\n" +
               (app ? app->log().right(3000).toStdString() : std::string());
    }

    // Answers with the action notes until a test calls setNotes().
    MeetingNotesServer notes{notesAnswer(kActionNotes)};
    DictationDesktop desktop;
    // Filled by writeMeetings() in SetUp; the first entry is the folder of the one meeting, where
    // storedMeta() looks.
    QStringList folders;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<MeetingWindowRoad> road;
};

} // namespace

TEST_F(MeetingReviewTemplatesEndToEndTest, TheSummaryReadsOnlyTheNotesOfTheTemplateShown)
{
    ASSERT_TRUE(chooseTemplate(QStringLiteral("Action items"))) << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return summaryReads(kActionNotes); }, 60'000))
        << "the first template's notes never showed" << diagnosis();
    // Changed after the first notes are on screen, so the first request cannot be answered with
    // the second template's line.
    notes.setNotes(notesAnswer(kEmailNotes));
    // The menu button must name the first template before the next is chosen. This keeps the test
    // to a plain change between finished templates; choosing during writing is the other test's
    // case.
    ASSERT_TRUE(waitUntil(
        [&] {
            return road
                ->shownWhere(
                    [](const QString& name) {
                        return name.startsWith(QStringLiteral("Change template, ")) &&
                               name.contains(QStringLiteral("Action items"));
                    },
                    true, 0, road->window(kReviewWindow))
                .has_value();
        },
        20'000))
        << "the window never settled on the first template" << diagnosis();
    ASSERT_TRUE(chooseTemplate(QStringLiteral("Email follow up"))) << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return summaryReads(kEmailNotes); }, 60'000))
        << "the second template's notes never showed" << diagnosis();

    // The wait above proves just that the visible field has the new notes. This reading covers
    // hidden elements too, and finding the new line first shows that the reading worked before the
    // absence of the old ones is checked.
    QString read = summaryTexts();
    EXPECT_TRUE(read.contains(kEmailNotes)) << read.toStdString();
    EXPECT_FALSE(read.contains(kActionNotes)) << "the Summary still reads the first template's notes:\n"
                                              << read.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("Summary of the meeting")))
        << "the Summary still reads the meeting's notes before:\n"
        << read.toStdString();

    // Back to the first template's stored notes: they read alone again.
    ASSERT_TRUE(chooseTemplate(QStringLiteral("Action items"))) << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return summaryReads(kActionNotes); }, 60'000))
        << "the first template's notes never showed again" << diagnosis();
    read = summaryTexts();
    EXPECT_FALSE(read.contains(kEmailNotes)) << "the Summary still reads the second template's notes:\n"
                                             << read.toStdString();
    // One completion for the first choice of each template; a third would mean that going back
    // asked the model again.
    EXPECT_EQ(notes.completions(), 2) << "stored notes were written again" << diagnosis();
}

TEST_F(MeetingReviewTemplatesEndToEndTest, ATemplateChosenWhileAnotherIsStillWrittenIsTaken)
{
    // The model takes its time over the first template's notes.
    notes.hold();
    ASSERT_TRUE(chooseTemplate(QStringLiteral("Action items"))) << diagnosis();
    // The first request must be waiting at the server before the second choice, otherwise the two
    // would not overlap.
    ASSERT_TRUE(waitUntil([&] { return notes.heldAnswers() == 1; }, 60'000))
        << "the first template's notes were never asked for" << diagnosis();

    notes.setNotes(notesAnswer(kEmailNotes));
    ASSERT_TRUE(chooseTemplate(QStringLiteral("Email follow up"))) << diagnosis();
    // The count reaches 2 while the first answer is still held, which shows that the application
    // asks for the second template without waiting for the first.
    ASSERT_TRUE(waitUntil([&] { return notes.completions() == 2; }, 60'000))
        << "the second template's notes were never asked for" << diagnosis();
    // The first answer comes late, after the choice that replaced it.
    notes.release();

    ASSERT_TRUE(waitUntil([&] { return summaryReads(kEmailNotes); }, 60'000))
        << "the second template's notes never showed" << diagnosis();
    QJsonObject meta;
    // The window can show the notes before the file has them, so the file is polled as well. The
    // object that first names the second template is kept, and the checks below all look at that
    // one state.
    ASSERT_TRUE(waitUntil(
        [&] {
            meta = storedMeta();
            return meta.value(QStringLiteral("templateName")).toString() == QStringLiteral("Email follow up");
        },
        60'000))
        << "meta.json never named the second template: " << QJsonDocument(meta).toJson().left(3000).toStdString()
        << diagnosis();
    // The whole object is searched as text, so given-up notes are found under whatever key they
    // were stored. Neither line has characters that JSON escapes, so the plain bytes match.
    const QByteArray stored = QJsonDocument(meta).toJson();
    EXPECT_FALSE(stored.contains(kActionNotes.toUtf8()))
        << "the given-up notes were stored: " << stored.left(3000).toStdString();
    EXPECT_TRUE(stored.contains(kEmailNotes.toUtf8())) << stored.left(3000).toStdString();
    // The meeting's own notes stay under their key; a template's notes are stored beside them and
    // do not replace them.
    EXPECT_EQ(meta.value(QStringLiteral("llmResult")).toString(), QStringLiteral("Summary of the meeting"));
    // Read after the late answer was released, hidden elements included.
    const QString read = summaryTexts();
    EXPECT_FALSE(read.contains(kActionNotes)) << "the given-up notes show:\n" << read.toStdString();
    // The menu must agree with the notes: the late answer may not turn the button's name back to
    // the first template.
    EXPECT_TRUE(waitUntil(
        [&] {
            return road
                ->shownWhere(
                    [](const QString& name) {
                        return name.startsWith(QStringLiteral("Change template, ")) &&
                               name.contains(QStringLiteral("Email follow up"));
                    },
                    true, 0, road->window(kReviewWindow))
                .has_value();
        },
        20'000))
        << "the template menu does not show the second template as chosen";
    // Still two: the given-up notes were not asked for again after their answer was dropped.
    EXPECT_EQ(notes.completions(), 2) << diagnosis();
}
