// The desktop session ends while a meeting records, with the real
// application: the session or the user tells it (SIGTERM, SIGINT, SIGHUP,
// the terminal it was started from closing, or its session manager's request
// to save at logout and then its end), alone or with the display going a
// moment later, as a logout takes the X server down with every client, just
// after the user typed private notes that their 0.8 s pause has not let be
// written yet. What the user has is stored at the end: the notes, the audio to
// its end and the meeting's end, so the next start finds a finished meeting.
// A logout the user cancels after the save ends nothing: the meeting records on.
#include "DictationDesktop.h"
#include "DictationEvidence.h"
#include "MeetingNotesServer.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "PseudoTerminal.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "XsmpSessionManager.h"
#include "history/RecordingSession.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>

using namespace velm::test;

namespace {

/// How the session tells the application it ends.
enum class Word {
    sigterm,
    sigint,
    sighup,
    terminalCloses,               ///< The terminal window it was started from closes.
    sessionManagerSave,           ///< Its save request, and nothing after it.
    sessionManagerSaveThenDie,    ///< Its save request, then its end.
    sessionManagerSaveThenCancel, ///< Its save request, the logout cancelled; SIGTERM later.
};

bool fromSessionManager(Word word)
{
    return word == Word::sessionManagerSave || word == Word::sessionManagerSaveThenDie ||
           word == Word::sessionManagerSaveThenCancel;
}

struct SessionEnd {
    const char* name;
    Word word;
    QStringList afterward; ///< Programs of the session ended once the application took the word.
};

class MeetingSessionEndEndToEndTest : public ::testing::TestWithParam<SessionEnd> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(notes.listen());
        desktop.leaveOutTray();
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeLoopbackMeetingMode(desktop, server.port(), notes.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app = std::make_unique<VelmorandineProcess>(desktop);
        if (GetParam().word == Word::terminalCloses) {
            ASSERT_TRUE(terminal.open()) << "no pseudo-terminal";
            app->setTerminal(terminal.otherEnd());
        }
        QProcessEnvironment environment = desktop.environment();
        if (fromSessionManager(GetParam().word)) {
            ASSERT_FALSE(sessionManager.address().isEmpty()) << sessionManager.error().toStdString();
            environment.insert(QStringLiteral("SESSION_MANAGER"), sessionManager.address());
        }
        ASSERT_TRUE(app->start(20000, environment)) << "velmorandine did not start\n" << app->log().toStdString();
        road = std::make_unique<MeetingWindowRoad>(desktop, *app);
        error = road->connect(30000);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    }
    void TearDown() override
    {
        if (app && app->isRunning())
            app->stop();
    }

    std::optional<AtspiNode> live() { return road->window(QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle)); }

    /// Clicks `target`, waits until a text field under `notes` has the
    /// focus, and types `text` at the end of the notes.
    ::testing::AssertionResult typeIntoNotes(const AtspiNode& target, const AtspiNode& notesField, const QString& text)
    {
        AtspiClient& accessibility = road->accessibility();
        if (!road->click(target))
            return ::testing::AssertionFailure() << "the notes could not be clicked";
        const auto focused = [&] {
            return accessibility.isFocusedTextField(notesField) ||
                   accessibility
                       .find(notesField,
                             [&](const AtspiNode& inside) { return accessibility.isFocusedTextField(inside); })
                       .has_value();
        };
        if (!waitUntil(focused, 10000))
            return ::testing::AssertionFailure() << "the notes never took the focus";
        if (!road->keys().press({QStringLiteral("Control_L"), QStringLiteral("End")}) || !road->keys().type(text))
            return ::testing::AssertionFailure() << "the keys could not be typed";
        return ::testing::AssertionSuccess();
    }

    std::string diagnosis() const
    {
        return ("application log:\n" + (app ? app->log().right(4000) : QString())).toStdString();
    }

    XsmpSessionManager sessionManager;
    PseudoTerminal terminal;
    MeetingScript script = MeetingScript::alternating(4, 1.0, 3.0);
    MeetingSpeechServer server{script};
    MeetingNotesServer notes{QStringLiteral("# Harrier review\nThe review is on Monday.\n")};
    DictationDesktop desktop;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<MeetingWindowRoad> road;
};

} // namespace

TEST_P(MeetingSessionEndEndToEndTest, TheMeetingItsNotesAndItsEndAreStored)
{
    ASSERT_TRUE(desktop.microphone().isOpen()) << "the microphone's pipe did not open";
    QString error = road->openMeetingsPage();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    error = road->clickNewRecording();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto window = live();
            return window && road->shown(QStringLiteral("End recording"), true, 0, window).has_value();
        },
        15000))
        << "the meeting window never showed the meeting recording\n"
        << road->shownElements().toStdString() << diagnosis();
    const qint64 recordingSinceNs = monotonicNs();
    ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000)) << "nobody records the microphone";
    desktop.microphone().play(script.microphoneTrack(12, 0.08, 0.0));

    const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
    ASSERT_TRUE(privateNotes) << "no private notes in the live window\n" << road->shownElements(live()).toStdString();
    const auto placeholder =
        road->shown(QStringLiteral("A space for private notes about your meeting."), false, 10000, privateNotes);
    ASSERT_TRUE(placeholder) << road->shownElements(privateNotes).toStdString();
    // Some seconds of the meeting, then the notes, then at once the session's end.
    ASSERT_TRUE(waitUntil([&] { return monotonicNs() - recordingSinceNs > 6'000'000'000; }, 20000));
    const QString typed = QStringLiteral("osprey");
    ASSERT_TRUE(typeIntoNotes(*placeholder, *privateNotes, typed));
    // The notes show what was typed (they are written 0.8 s after the last key).
    AtspiClient& accessibility = road->accessibility();
    const auto showsTyped = [&] {
        const AtspiNode notesField = *privateNotes;
        if (accessibility.text(notesField).contains(typed))
            return true;
        return accessibility
            .find(notesField, [&](const AtspiNode& inside) { return accessibility.text(inside).contains(typed); })
            .has_value();
    };
    ASSERT_TRUE(waitUntil(showsTyped, 10000)) << "the typed notes never showed\n"
                                              << road->shownElements(privateNotes).toStdString();
    // The test's own display connection goes before the display does.
    road.reset();
    qint64 signalledNs = monotonicNs();
    double recordedSeconds = double(signalledNs - recordingSinceNs) / 1e9;
    const Word word = GetParam().word;
    if (word == Word::sigterm || word == Word::sigint || word == Word::sighup) {
        const int signalNumber = word == Word::sighup ? SIGHUP : word == Word::sigint ? SIGINT : SIGTERM;
        ASSERT_EQ(::kill(pid_t(app->processId()), signalNumber), 0);
    } else if (word == Word::terminalCloses) {
        terminal.close();
    } else {
        ASSERT_TRUE(waitUntil([&] { return sessionManager.clients() == 1; }, 10000))
            << "the application never registered with the session manager\n"
            << diagnosis();
        ASSERT_TRUE(sessionManager.askToSaveForShutdown());
        ASSERT_TRUE(waitUntil([&] { return sessionManager.savesDone() == 1 || !app->isRunning(); }, 10000))
            << "the application never said it saved\n"
            << diagnosis();
    }
    if (word == Word::sessionManagerSaveThenDie) {
        ASSERT_TRUE(sessionManager.tellToDie());
    }
    if (word == Word::sessionManagerSaveThenCancel) {
        ASSERT_TRUE(sessionManager.cancelShutdown());
        // The meeting records on: its audio grows by some seconds more.
        const QList<RecordingFolder> recording = findRecordingFolders(userDataFolder(desktop));
        ASSERT_EQ(recording.size(), 1) << diagnosis();
        const QString audio = QDir(recording[0].path).filePath(QStringLiteral("output.ogg"));
        const qint64 sizeAtCancel = QFileInfo(audio).size();
        const qint64 cancelledNs = monotonicNs();
        ASSERT_TRUE(waitUntil(
            [&] {
                return !app->isRunning() ||
                       (monotonicNs() - cancelledNs > 3'000'000'000 && QFileInfo(audio).size() > sizeAtCancel);
            },
            20000));
        ASSERT_TRUE(app->isRunning()) << "a cancelled logout ended the application\n" << diagnosis();
        EXPECT_TRUE(QFileInfo::exists(QDir(recording[0].path).filePath(velm::kMeetingInProgressFileName)))
            << "a cancelled logout ended the meeting";
        // Later the session ends after all.
        signalledNs = monotonicNs();
        recordedSeconds = double(signalledNs - recordingSinceNs) / 1e9;
        ASSERT_EQ(::kill(pid_t(app->processId()), SIGTERM), 0);
    }
    if (!GetParam().afterward.isEmpty()) {
        if (word != Word::sessionManagerSave) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    return app->lineArrival(QStringLiteral("The session ends"), signalledNs).has_value() ||
                           !app->isRunning();
                },
                10000))
                << diagnosis();
        }
        ASSERT_TRUE(desktop.endPrograms(GetParam().afterward));
    }
    const std::optional<int> status = app->waitForExit(30000);
    ASSERT_TRUE(status.has_value()) << "the application outlived the session\n" << diagnosis();

    QList<RecordingFolder> folders = findRecordingFolders(userDataFolder(desktop));
    ASSERT_EQ(folders.size(), 1) << diagnosis();
    const RecordingFolder& folder = folders[0];
    EXPECT_FALSE(QFileInfo::exists(QDir(folder.path).filePath(velm::kMeetingInProgressFileName)))
        << "the meeting's end was not stored: it is still marked as recording\n"
        << folder.metaText.left(2000).toStdString() << "\n"
        << diagnosis();
    const QJsonObject meta = QJsonDocument::fromJson(folder.metaText.toUtf8()).object();
    EXPECT_TRUE(meta.value(QStringLiteral("privateNotes")).toString().contains(typed))
        << "the notes typed before the end were not stored\n"
        << folder.metaText.left(2000).toStdString();
    EXPECT_GE(meta.value(QStringLiteral("duration")).toDouble() / 1000.0, recordedSeconds - 1.5)
        << folder.metaText.left(2000).toStdString();
    const QString wav = QDir(desktop.root()).filePath(QStringLiteral("decoded.wav"));
    QByteArray output;
    ASSERT_EQ(desktop.run(QStringLiteral("opusdec"),
                          {QStringLiteral("--quiet"), QStringLiteral("--rate"), QStringLiteral("16000"),
                           QDir(folder.path).filePath(QStringLiteral("output.ogg")), wav},
                          &output, 30000),
              0)
        << "output.ogg does not decode: " << output.toStdString();
    EXPECT_GE(double(QFileInfo(wav).size() - 44) / (2 * 16000), recordedSeconds - 1.5)
        << "output.ogg lost the meeting's last seconds";
}

INSTANTIATE_TEST_SUITE_P(
    SessionEnd, MeetingSessionEndEndToEndTest,
    ::testing::Values(
        SessionEnd{"Sigterm", Word::sigterm, {}},
        SessionEnd{"SigtermThenTheDisplayGoes", Word::sigterm, {QStringLiteral("Xvfb")}},
        SessionEnd{"Sigint", Word::sigint, {}},
        SessionEnd{"Sighup", Word::sighup, {}},
        SessionEnd{"TheTerminalCloses", Word::terminalCloses, {}},
        SessionEnd{"SessionManagerThenTheDisplayGoes", Word::sessionManagerSave, {QStringLiteral("Xvfb")}},
        SessionEnd{"SessionManagerSaveThenItsEnd", Word::sessionManagerSaveThenDie, {}},
        SessionEnd{"SessionManagerSaveThenTheLogoutIsCancelled", Word::sessionManagerSaveThenCancel, {}}),
    [](const ::testing::TestParamInfo<SessionEnd>& info) { return std::string(info.param.name); });
