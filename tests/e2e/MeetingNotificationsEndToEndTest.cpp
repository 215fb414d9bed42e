// The meeting settings sheet's recording suggestion in the real running
// application: chosen over the accessibility bus from the Meetings page's
// gear, it is stored in the settings file, and meeting detection follows
// it live. While it is "Off" a call application's recording brings
// nothing; once it is "Notify" the same call brings the "Meeting detected"
// toast and no recording starts by itself.
#include "DictationDesktop.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <chrono>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kDetectedHeading = QStringLiteral("Meeting detected");
const QString kPickerName = QStringLiteral("Recording suggestion");

class MeetingNotificationsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        desktop.leaveOutTray();
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeLoopbackMeetingMode(desktop, server.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << "velmorandine did not start\n" << app->log().toStdString();
        road = std::make_unique<MeetingWindowRoad>(desktop, *app);
        error = road->openMeetingsPage();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
        desktop.microphone().play(script.microphoneTrack(60, 0.08, 0.3));
    }

    void TearDown() override
    {
        if (call)
            endGroup(*call, 500);
        road.reset();
        if (app)
            app->stop();
    }

    /// The stored detection mode, read from the settings file as it is now.
    QString storedMode() const
    {
        const QSettings file(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                             QSettings::IniFormat);
        return file.value(QStringLiteral("meetingDetectionMode")).toString();
    }

    /// The sheet's segment named `choice`, inside the recording suggestion picker.
    std::optional<AtspiNode> segment(const QString& choice, int timeoutMs)
    {
        AtspiClient& a = road->accessibility();
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found.reset();
                a.find(*road->application(), [&](const AtspiNode& node) {
                    if (a.name(node) != kPickerName || !a.hasState(node, AtspiClient::State::showing))
                        return false;
                    for (const AtspiNode& child : a.children(node)) {
                        if (a.name(child) == choice && !a.actionNames(child).isEmpty()) {
                            found = child;
                            return true;
                        }
                    }
                    return false;
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    void choose(const QString& choice, const QString& stored)
    {
        const auto node = segment(choice, 10000);
        ASSERT_TRUE(node) << "no \"" << choice.toStdString() << "\" in the sheet's recording suggestion; shown:\n"
                          << road->shownElements().toStdString();
        ASSERT_TRUE(road->press(*node));
        ASSERT_TRUE(waitUntil([&] { return storedMode() == stored; }, 10000))
            << "the settings file holds \"" << storedMode().toStdString() << "\", not \"" << stored.toStdString()
            << "\"";
    }

    /// The call application under a Zoom program name, so that its
    /// recording child is attributed to a call application through its parent.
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
        ASSERT_TRUE(waitUntil(
            [&] {
                m_callOutput += call->readAllStandardOutput();
                return m_callOutput.contains("recording ");
            },
            10000))
            << "the call application never recorded: " << m_callOutput.toStdString();
    }

    std::optional<AtspiNode> detectedToast()
    {
        AtspiClient& a = road->accessibility();
        return a.find(*road->application(), [&](const AtspiNode& node) {
            return a.name(node) == kDetectedHeading && a.hasState(node, AtspiClient::State::showing);
        });
    }

    int logCount(const QString& text, qint64 from = 0) const
    {
        int count = 0;
        for (std::optional<qint64> at = app->lineArrival(text, from); at; at = app->lineArrival(text, *at))
            ++count;
        return count;
    }

    std::string diagnosis() const
    {
        return ("answers:\n" + server.describe() + "application log:\n" + (app ? app->log().right(5000) : QString()))
            .toStdString();
    }

    MeetingScript script = MeetingScript::alternating(8, 2.0, 3.4);
    MeetingSpeechServer server{script};
    DictationDesktop desktop;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<MeetingWindowRoad> road;
    std::unique_ptr<QProcess> call;

private:
    QByteArray m_callOutput;
};

} // namespace

TEST_F(MeetingNotificationsEndToEndTest, TheSheetsChoiceIsStoredAndDetectionFollowsIt)
{
    const auto gear = road->shown(QStringLiteral("Meeting settings"), true, 20000);
    ASSERT_TRUE(gear) << "no gear in the Meetings page's header\n" << road->shownElements().toStdString();
    ASSERT_TRUE(road->press(*gear));
    ASSERT_TRUE(segment(QStringLiteral("Notify"), 20000)) << "the gear's sheet has no recording suggestion; shown:\n"
                                                          << road->shownElements().toStdString() << diagnosis();

    // Off: the call records and nothing notices it.
    choose(QStringLiteral("Off"), QStringLiteral("off"));
    joinCall();
    EXPECT_FALSE(detectedToast()) << "a toast showed while detection was off";

    // Notify: the call that goes on brings the suggestion, and only that.
    // Lines are stamped on the monotonic clock as the test reads them.
    const qint64 chosenAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    choose(QStringLiteral("Notify"), QStringLiteral("prompt"));
    std::optional<AtspiNode> toast;
    ASSERT_TRUE(waitUntil([&] { return (toast = detectedToast()).has_value(); }, 30000))
        << "the call brought no \"Meeting detected\" toast\n"
        << diagnosis();
    EXPECT_TRUE(road->accessibility().description(*toast).contains(QStringLiteral("Zoom")))
        << "the toast names \"" << road->accessibility().description(*toast).toStdString() << "\"";
    // The log line is written before the toast shows, but a busy machine
    // hands it to this test later than the accessibility bus shows the toast.
    EXPECT_TRUE(waitUntil([&] { return logCount(QStringLiteral("[MeetingDetection] prompting for "), 0) > 0; }, 10000))
        << "the toast showed but no prompting line reached the log\n"
        << diagnosis();
    EXPECT_EQ(logCount(QStringLiteral("[MeetingDetection] prompting for "), 0), 1) << diagnosis();
    EXPECT_EQ(logCount(QStringLiteral("[MeetingDetection] prompting for "), chosenAt), 1)
        << "the suggestion came while detection was off\n"
        << diagnosis();
    EXPECT_EQ(logCount(QStringLiteral("[MeetingDetection] auto-starting ")), 0) << diagnosis();
    EXPECT_EQ(logCount(QStringLiteral("[MeetingLifecycle] idle -> recording")), 0)
        << "a recording started without the user\n"
        << diagnosis();
}
