// Meeting detection in auto-start mode with the real application: a call
// application (a window titled like Zoom's call window, with a "Leave"
// button, whose helper child records the microphone) starts the meeting by
// itself; leaving the call raises the end reminder once, whose countdown
// then ends the recording. The accessibility trees say nothing here (every
// presence read is inconclusive), so the call is confirmed by its
// microphone use and holds alone, as the application does without a tree.
#include "DictationDesktop.h"
#include "DictationEvidence.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "VelmorandineProcess.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kReminderHeading = QStringLiteral("Meeting ending in");

class MeetingDetectionEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        desktop.leaveOutTray();
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeLoopbackMeetingMode(desktop, server.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // "Auto" as the Notifications card stores it (picking it there has
        // its own end-to-end test).
        QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                           QSettings::IniFormat);
        defaults.setValue(QStringLiteral("meetingDetectionMode"), QStringLiteral("autoStart"));
        defaults.sync();
        ASSERT_EQ(defaults.status(), QSettings::NoError);

        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << "velmorandine did not start\n" << app->log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("[MeetingDetection] browsers: ")); }, 10000))
            << "meeting detection never started listening\n"
            << diagnosis();
        // The microphone carries a voice for the whole test, so the meeting's
        // capture sees live audio.
        desktop.microphone().play(script.microphoneTrack(60, 0.08, 0.3));
    }

    void TearDown() override
    {
        if (call)
            endGroup(*call, 500);
        if (app)
            app->stop();
    }

    /// Starts the call: the call application, under a Zoom program name so
    /// that its recording child is attributed to Zoom through its parent.
    void joinCall()
    {
        const QString zoom = QDir(desktop.root()).filePath(QStringLiteral("zoom"));
        QFile::remove(zoom);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELM_E2E_CALL_APP), zoom));
        ASSERT_TRUE(QFile::setPermissions(zoom, QFile::permissions(QStringLiteral(VELM_E2E_CALL_APP))));
        const QString pacat = QStandardPaths::findExecutable(QStringLiteral("pacat"));
        ASSERT_FALSE(pacat.isEmpty()) << "pacat is not installed";
        call = std::make_unique<QProcess>();
        call->setProcessEnvironment(desktop.environment());
        call->setStandardErrorFile(QDir(desktop.root()).filePath(QStringLiteral("call-app.log")));
        ASSERT_TRUE(startInOwnGroup(*call, zoom, {pacat, QStringLiteral("--record")}));
        ASSERT_TRUE(waitUntil([&] { return callOutput().contains("recording "); }, 10000))
            << "the call application never recorded: " << callOutput().toStdString();
    }

    QByteArray callOutput()
    {
        if (call)
            m_callOutput += call->readAllStandardOutput();
        return m_callOutput;
    }

    /// How many lines of the whole log hold `text`.
    int logCount(const QString& text) const
    {
        int count = 0;
        for (std::optional<qint64> at = app->lineArrival(text, 0); at; at = app->lineArrival(text, *at))
            ++count;
        return count;
    }
    bool logged(const QString& text) const { return logCount(text) > 0; }
    /// The meeting controller's state, as its lifecycle lines tell it.
    bool recording() const
    {
        return logCount(QStringLiteral("[MeetingLifecycle] idle -> recording")) >
               logCount(QStringLiteral("[MeetingLifecycle] recording -> "));
    }
    bool backToIdle() const { return logged(QStringLiteral("[MeetingLifecycle] processing -> idle")) && !recording(); }

    std::string diagnosis() const
    {
        return ("answers:\n" + server.describe() + "application log:\n" + (app ? app->log().right(5000) : QString()))
            .toStdString();
    }

    MeetingScript script = MeetingScript::alternating(8, 2.0, 3.4);
    MeetingSpeechServer server{script};
    DictationDesktop desktop;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<QProcess> call;

private:
    QByteArray m_callOutput;
};

} // namespace

TEST_F(MeetingDetectionEndToEndTest, ACallStartsTheMeetingAndLeavingItEndsItThroughTheReminder)
{
    joinCall();
    ASSERT_TRUE(waitUntil([&] { return recording(); }, 20000)) << "the call did not start a meeting\n" << diagnosis();
    EXPECT_TRUE(logged(QStringLiteral("[MeetingDetection] auto-starting us.zoom.xos"))) << diagnosis();
    EXPECT_EQ(logCount(QStringLiteral("[MeetingDetection] auto-starting ")), 1) << diagnosis();

    // The call goes on for a while; nothing reminds the user meanwhile.
    waitUntil([] { return false; }, 4000);
    ASSERT_TRUE(app->isRunning()) << diagnosis();
    EXPECT_EQ(logCount(QStringLiteral("[MeetingDetection] presenting stop prompt")), 0) << diagnosis();
    ASSERT_TRUE(recording()) << "the meeting stopped on its own\n" << diagnosis();

    // The user leaves the call: the call window's "Leave" button, pressed
    // through its accessibility tree; its recording child ends with it.
    AtspiClient accessibility(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    ASSERT_TRUE(accessibility.isConnected()) << "no accessibility bus on the test desktop";
    std::optional<AtspiNode> callApp;
    ASSERT_TRUE(waitUntil([&] { return (callApp = accessibility.application(call->processId())).has_value(); }, 20000))
        << "the call application never appeared on the accessibility bus";
    std::optional<AtspiNode> leave;
    ASSERT_TRUE(waitUntil(
        [&] { return (leave = accessibility.findControl(*callApp, QStringLiteral("Leave"))).has_value(); }, 10000))
        << "no \"Leave\" button in the call window";
    ASSERT_TRUE(accessibility.doAction(*leave, QStringLiteral("Press")));
    ASSERT_TRUE(waitUntil([&] { return callOutput().contains("left"); }, 10000)) << callOutput().toStdString();

    // The end reminder: raised once, shown as the ended toast with its countdown.
    ASSERT_TRUE(
        waitUntil([&] { return logCount(QStringLiteral("[MeetingDetection] presenting stop prompt")) > 0; }, 10000))
        << "leaving the call raised no end reminder\n"
        << diagnosis();
    EXPECT_TRUE(logged(QStringLiteral("[MeetingDetection] presenting stop prompt: confirmed call end"))) << diagnosis();
    std::optional<AtspiNode> application = accessibility.application(app->processId());
    ASSERT_TRUE(application) << "the application is not on the accessibility bus";
    std::optional<AtspiNode> reminder;
    ASSERT_TRUE(waitUntil(
        [&] {
            reminder = accessibility.find(*application, [&](const AtspiNode& node) {
                return accessibility.name(node).startsWith(kReminderHeading) &&
                       accessibility.hasState(node, AtspiClient::State::showing);
            });
            return reminder.has_value();
        },
        10000))
        << "no end reminder toast on screen\n"
        << diagnosis();

    // Nobody keeps the recording: the reminder's countdown ends the meeting.
    ASSERT_TRUE(waitUntil([&] { return backToIdle(); }, 60000)) << "the end reminder did not end the meeting\n"
                                                                << diagnosis();
    std::optional<RecordingFolder> folder;
    for (const RecordingFolder& candidate : findRecordingFolders(userDataFolder(desktop))) {
        if (QFileInfo::exists(QDir(candidate.path).filePath(QStringLiteral("output.ogg"))))
            folder = candidate;
    }
    EXPECT_TRUE(folder) << "the meeting left no recording";

    // Nothing raises the reminder again for this recording, and no other
    // meeting starts while the call application is gone.
    waitUntil([] { return false; }, 3000);
    EXPECT_EQ(logCount(QStringLiteral("[MeetingDetection] presenting stop prompt")), 1) << diagnosis();
    EXPECT_EQ(logCount(QStringLiteral("[MeetingDetection] auto-starting ")), 1) << diagnosis();
}

namespace {

/// The desktop's screen-reader flag (org.a11y.Status on the test desktop's session bus).
class ScreenReaderSwitch {
public:
    explicit ScreenReaderSwitch(const DictationDesktop& desktop)
        : m_bus(QDBusConnection::connectToBus(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                              QStringLiteral("screen-reader-switch")))
    {
    }
    ~ScreenReaderSwitch() { QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader-switch")); }

    std::optional<bool> isOn() const
    {
        const QDBusMessage reply = m_bus.call(message(QStringLiteral("Get"), {}), QDBus::Block, 3000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }
    bool set(bool on) const
    {
        const QDBusMessage reply =
            m_bus.call(message(QStringLiteral("Set"), {QVariant::fromValue(QDBusVariant(on))}), QDBus::Block, 3000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    static QDBusMessage message(const QString& method, QVariantList arguments)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), method);
        arguments.prepend(QStringLiteral("ScreenReaderEnabled"));
        arguments.prepend(QStringLiteral("org.a11y.Status"));
        call.setArguments(arguments);
        return call;
    }
    QDBusConnection m_bus;
};

} // namespace

// A run that was killed while it held call windows' trees open left the
// desktop-wide screen-reader flag on; its record makes the next launch turn
// it off. Without the record the flag is the user's (a screen reader of
// theirs) and stays as it is.
TEST(MeetingDetectionLaunchEndToEnd, TurnsOffTheScreenReaderFlagOnlyWhenACrashedRunLeftItOn)
{
    DictationDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(writeLoopbackSpeechMode(desktop, 9).isEmpty());
    const QString record =
        QDir(desktop.dataHome()).filePath(QStringLiteral("velmorandine/screen-reader-flag-turned-on"));
    const ScreenReaderSwitch screenReader(desktop);
    // Newer accessibility buses (at-spi2-core) dropped the screen-reader flag;
    // there is nothing a crashed run could have left on.
    if (!screenReader.isOn().has_value())
        GTEST_SKIP() << "this desktop's accessibility bus has no screen-reader flag";
    ASSERT_TRUE(screenReader.set(true)) << "the accessibility bus does not take the flag";
    ASSERT_EQ(screenReader.isOn(), true);

    for (const bool crashedRunLeftIt : {false, true}) {
        SCOPED_TRACE(crashedRunLeftIt ? "record left by a crashed run" : "no record");
        if (crashedRunLeftIt) {
            QDir().mkpath(QFileInfo(record).path());
            QFile file(record);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("on\n");
        }
        VelmorandineProcess app(desktop);
        ASSERT_TRUE(app.start()) << app.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return app.lineArrival(QStringLiteral("Launch finished"), 0).has_value(); }, 30000))
            << app.log().toStdString();
        if (crashedRunLeftIt) {
            EXPECT_TRUE(waitUntil([&] { return screenReader.isOn() == false; }, 5000))
                << "the flag a crashed run left on is still on\n"
                << app.log().toStdString();
            EXPECT_FALSE(QFileInfo::exists(record)) << "the record outlived the recovery";
        } else {
            EXPECT_EQ(screenReader.isOn(), true) << "the user's own flag was turned off";
        }
        app.stop();
    }
}
