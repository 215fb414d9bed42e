// The real application ended in each way a desktop session ends it, while
// the user does each of the things that keep it busy: a dictation records, a
// meeting records, an agent's request waits in the panel. The session sends
// SIGTERM and then takes the display away during the quit, or the sound
// server or the session bus goes first and SIGTERM follows. The application
// must end by itself, never by a signal of its own fault (a crash, or an
// abort of a sanitizer build).
#include "DictationRun.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace velm::test;

namespace {

enum class Activity { dictation, meeting, agentRequest };

struct SessionEnding {
    const char* name;
    QStringList before;     ///< Ended before SIGTERM, in this order.
    QStringList duringQuit; ///< Ended once the quit has begun.
};

struct TeardownCase {
    Activity activity;
    SessionEnding ending;
};

const QString kLiveWindow = QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle);

class TeardownOrderEndToEndTest : public ::testing::TestWithParam<TeardownCase> {
protected:
    /// Brings the application to the case's activity.
    void begin(Activity activity)
    {
        switch (activity) {
        case Activity::dictation: {
            ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
            ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
            run.desktop.microphone().play(run.speech);
            break;
        }
        case Activity::meeting: {
            ASSERT_TRUE(run.desktop.microphone().isOpen()) << "the microphone's pipe did not open";
            road = std::make_unique<MeetingWindowRoad>(run.desktop, *run.app);
            QString error = road->connect(30000);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
            error = road->openMeetingsPage();
            ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
            error = road->clickNewRecording();
            ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto live = road->window(kLiveWindow);
                    return live && road->shown(QStringLiteral("End recording"), true, 0, live).has_value();
                },
                20000))
                << "the meeting window never showed the meeting recording\n"
                << run.diagnosis();
            ASSERT_TRUE(waitUntil([&] { return run.isCapturing(); }, 10000)) << "nobody records the microphone";
            run.desktop.microphone().play(run.speech);
            break;
        }
        case Activity::agentRequest: {
            QFile request(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/grok/pre-tool-use.json"));
            ASSERT_TRUE(request.open(QIODevice::ReadOnly));
            hook.setProcessEnvironment(run.desktop.environment());
            hook.setWorkingDirectory(run.desktop.home());
            hook.start(QStringLiteral(VELM_E2E_BRONTEL), {QStringLiteral("grok")});
            ASSERT_TRUE(hook.waitForStarted());
            hook.write(request.readAll());
            hook.closeWriteChannel();
            ASSERT_TRUE(waitUntil(
                [&] { return run.app->lineArrival(QStringLiteral("is now DISPLAYED"), 0).has_value(); }, 20000))
                << "the application never showed the request\n"
                << run.diagnosis();
            break;
        }
        }
    }

    void TearDown() override
    {
        if (hook.state() != QProcess::NotRunning) {
            hook.kill();
            hook.waitForFinished();
        }
    }

    DictationRun run;
    std::unique_ptr<MeetingWindowRoad> road;
    QProcess hook;
};

} // namespace

TEST_P(TeardownOrderEndToEndTest, TheApplicationEndsWithoutACrash)
{
    const TeardownCase& teardown = GetParam();
    run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
        return writeLoopbackMeetingMode(desktop, port);
    };
    const QString error = run.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    begin(teardown.activity);
    if (HasFatalFailure())
        return;
    // The keys' display connection would go with the display.
    run.keys.reset();
    road.reset();

    if (!teardown.ending.before.isEmpty()) {
        ASSERT_TRUE(run.desktop.endPrograms(teardown.ending.before));
    }
    const qint64 sinceNs = run.app->startedAtNs();
    ASSERT_EQ(::kill(pid_t(run.app->processId()), SIGTERM), 0);
    if (!teardown.ending.duringQuit.isEmpty()) {
        ASSERT_TRUE(waitUntil(
            [&] {
                return run.app->lineArrival(QStringLiteral("Termination requested by signal"), sinceNs).has_value() ||
                       !run.app->isRunning();
            },
            20000))
            << "the application never began to quit\n"
            << run.diagnosis();
        ASSERT_TRUE(run.desktop.endPrograms(teardown.ending.duringQuit));
    }
    const std::optional<int> status = run.app->waitForExit(40000);
    ASSERT_TRUE(status.has_value()) << "the application outlived the session\n" << run.diagnosis();
    EXPECT_NE(*status, -1) << "the application was ended by signal " << run.app->endingSignal() << "\n"
                           << run.diagnosis();
}

namespace {

const SessionEnding kSigterm{"Sigterm", {}, {}};
const SessionEnding kDisplayDuringQuit{"DisplayDuringQuit", {}, {QStringLiteral("Xvfb")}};
const SessionEnding kSoundServerFirst{"SoundServerFirst", {QStringLiteral("pulseaudio")}, {}};
const SessionEnding kBusFirst{"BusFirst", {QStringLiteral("dbus-daemon")}, {}};

/// Each activity with each way the session ends.
std::vector<TeardownCase> everyCase()
{
    std::vector<TeardownCase> cases;
    for (const Activity activity : {Activity::dictation, Activity::meeting, Activity::agentRequest}) {
        for (const SessionEnding& ending : {kSigterm, kDisplayDuringQuit, kSoundServerFirst, kBusFirst})
            cases.push_back({activity, ending});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<TeardownCase>& info)
{
    const char* activity = info.param.activity == Activity::dictation ? "Dictation"
                           : info.param.activity == Activity::meeting ? "Meeting"
                                                                      : "AgentRequest";
    return std::string(activity) + info.param.ending.name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Session, TeardownOrderEndToEndTest, ::testing::ValuesIn(everyCase()), caseName);
