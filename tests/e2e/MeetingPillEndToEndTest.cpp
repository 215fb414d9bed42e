// The recorder pill in its meeting form with the real application: a meeting
// started with "New recording", the user back in a text program, brings up
// the pill with its running timer; its bars follow speech in the microphone
// (green) and then speech another program plays (blue); the end takes it
// away.
#include "DictationDesktop.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "TextFieldApp.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kPillTitle = QStringLiteral("Mini recorder");

// The side of the meeting whose bars are counted: the user's own microphone, or the sound other
// programs play.
enum class Channel { microphone, call };

/// Pixels of one channel's bars: green for the microphone, blue for the call.
int barPixels(const QImage& image, Channel channel)
{
    int count = 0;
    // A null image has no rows, so it counts as 0 pixels and a caller that polls simply tries
    // again.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Green must lead both other colours, which leaves out white and grey: (60, 200, 100)
            // counts, since 200 is above 140, 90 and 160, while (200, 200, 200) does not.
            const bool green = c.green() > 140 && c.green() > c.red() + 30 && c.green() > c.blue() + 60;
            // The blue looked for has some green in it: (40, 140, 230) counts, while pure blue (0,
            // 0, 255) fails because its green does not exceed its red by 30.
            const bool blue = c.blue() > 160 && c.blue() > c.red() + 80 && c.green() > c.red() + 30;
            count += (channel == Channel::microphone ? green : blue) ? 1 : 0;
        }
    }
    return count;
}

// Runs the application on a desktop of its own against a loopback speech server. When an assertion
// in SetUp fails, the test body is skipped but TearDown still runs, so TearDown and diagnosis()
// must cope with members that were not made yet.
class MeetingPillEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen first, because its port is written into the meeting mode below,
        // and that mode has to be in place before the application starts.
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
        // Started last, so that the text program and not the application's own window has the
        // focus when the test begins.
        ASSERT_TRUE(field.start(desktop)) << "the text program did not get the focus";
    }

    void TearDown() override
    {
        // Made late in the test, so it is still null when an earlier step failed.
        if (speakers)
            endGroup(*speakers, 500);
        field.stop();
        if (app)
            app->stop();
    }

    std::string diagnosis() const
    {
        return ("application log:\n" + (app ? app->log().right(4000) : QString())).toStdString();
    }

    // Members are built in this order and destroyed in reverse: the server is made from the
    // script, and the processes and the road are made from the desktop, so the script and the
    // desktop must stay above them.
    MeetingScript script = MeetingScript::alternating(6, 0.5, 2.0);
    MeetingSpeechServer server{script};
    DictationDesktop desktop;
    TextFieldApp field;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<MeetingWindowRoad> road;
    std::unique_ptr<QProcess> speakers;
};

} // namespace

TEST_F(MeetingPillEndToEndTest, ThePillShowsTheMeetingItsTimerAndBothChannels)
{
    const WindowWatcher pill(desktop, kPillTitle);
    QString error = road->clickNewRecording();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    // The window is checked before it is searched. Its "End recording" button is the sign that the
    // meeting really records and is not just being opened.
    const auto live = road->window(QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle));
    ASSERT_TRUE(live && road->shown(QStringLiteral("End recording"), true, 15000, live))
        << "the meeting never started recording\n"
        << diagnosis();
    // Back in the text program, the pill stands for the meeting.
    ASSERT_TRUE(field.focus()) << "the text program did not take the focus back";
    ASSERT_TRUE(pill.waitViewable(true, 15000)) << "the pill did not come up for the meeting\n" << diagnosis();

    // The timer runs: the picture changes while nothing is said.
    const QImage first = pill.grabAndKeep(QStringLiteral("meeting-pill-start.png"));
    ASSERT_FALSE(first.isNull());
    // Bar pixels at rest are the baseline for the speech checks below, so the resting look of the
    // bars does not matter: with 12 pixels in silence, at least 33 are needed to pass.
    const int quietMicrophone = barPixels(first, Channel::microphone);
    const int quietCall = barPixels(first, Channel::call);
    EXPECT_TRUE(waitUntil([&] { return pill.grabAndKeep(QStringLiteral("meeting-pill-later.png")) != first; }, 5000))
        << "the meeting timer does not run";

    // Speech into the microphone raises the green bars.
    ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000)) << "nobody records the microphone";
    desktop.microphone().play(script.microphoneTrack(12, 0.08, 0.0));
    // Set on each poll, so a failure message prints the count of the last picture taken.
    int heard = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            heard = barPixels(pill.grabAndKeep(QStringLiteral("meeting-pill-microphone.png")), Channel::microphone);
            return heard > quietMicrophone + 20;
        },
        15000))
        << "the microphone bars did not follow the speech (" << heard << " bar pixels, " << quietMicrophone
        << " in silence)";

    // Speech another program plays raises the blue bars.
    const QString speakerFile = QDir(desktop.root()).filePath(QStringLiteral("remote-voice.wav"));
    QFile file(speakerFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.speakerTrackWav(12));
    // Closing writes out what is still buffered; paplay must find the whole file when it starts.
    file.close();
    speakers = std::make_unique<QProcess>();
    // With the test desktop's environment, paplay plays there and not in the session the tests
    // were started from.
    speakers->setProcessEnvironment(desktop.environment());
    speakers->setStandardOutputFile(QProcess::nullDevice());
    speakers->setStandardErrorFile(QDir(desktop.root()).filePath(QStringLiteral("paplay.log")));
    // A group of its own lets TearDown end the player together with anything it started; until
    // then it may go on playing, even while the meeting is ended.
    ASSERT_TRUE(
        startInOwnGroup(*speakers, QStringLiteral("paplay"),
                        {QStringLiteral("--device=speakers"), QStringLiteral("--client-name=Call"), speakerFile}));
    EXPECT_TRUE(waitUntil(
        [&] {
            heard = barPixels(pill.grabAndKeep(QStringLiteral("meeting-pill-call.png")), Channel::call);
            return heard > quietCall + 20;
        },
        15000))
        << "the call bars did not follow the other program's speech (" << heard << " bar pixels, " << quietCall
        << " in silence)";

    error = road->endMeeting();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    // Waits for the pill to go, with a longer limit than for its coming up.
    EXPECT_TRUE(pill.waitViewable(false, 60000)) << "the pill stayed after the meeting\n" << diagnosis();
}
