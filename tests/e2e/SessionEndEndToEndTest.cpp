// A logout during a dictation, with the real application: the display ends
// under it while it records, alone or followed by the sound server and the
// session bus, as a desktop session ends them. The application must end by
// itself without a crash and keep what it recorded; so too when the session
// ends while the agent panel shows an agent's request.
#include "DictationEvidence.h"
#include "DictationRun.h"
#include "WindowWatcher.h"
#include "audio/OggOpusReader.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <numeric>

using namespace velm::test;

namespace {

struct SessionEnd {
    const char* name;
    QStringList programs; ///< Ended in this order, as the session goes.
};

class SessionEndEndToEndTest : public ::testing::TestWithParam<SessionEnd> {};

// The fault this guards against was a race between the exit and the sound
// server's threads: a few runs make a miss unlikely.
constexpr int kRuns = 2;

} // namespace

TEST_P(SessionEndEndToEndTest, TheApplicationEndsWithoutACrashAndKeepsTheDictation)
{
    for (int attempt = 0; attempt < kRuns; ++attempt) {
        SCOPED_TRACE(attempt);
        DictationRun run;
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
        PipeSourceFeeder& microphone = run.desktop.microphone();
        microphone.play(run.speech);
        // The session ends once the user has spoken, the voice on the window's bars.
        const WindowWatcher recordingWindow(run.desktop, QStringLiteral("Recording"));
        ASSERT_TRUE(waitUntil(
            [&] {
                const QImage shown = recordingWindow.grabAndKeep(QStringLiteral("session-end-recording.png"));
                return distinctColours(shown, 10, 70) > 8;
            },
            15000))
            << "no live waveform in the recording window\n"
            << run.diagnosis();
        ASSERT_TRUE(waitUntil([&] { return !microphone.isPlaying(); }, 30000));
        run.keys.reset();
        if (GetParam().programs.isEmpty())
            ::kill(pid_t(run.app->processId()), SIGTERM);
        else
            ASSERT_TRUE(run.desktop.endPrograms(GetParam().programs));
        const std::optional<int> status = run.app->waitForExit(30000);
        ASSERT_TRUE(status.has_value()) << "the application outlived the session\n" << run.diagnosis();
        EXPECT_NE(*status, -1) << "the application crashed\n" << run.diagnosis();

        // What was spoken until then is in the recording's file, closed.
        const QList<RecordingFolder> folders = findRecordingFolders(run.desktop.home());
        ASSERT_EQ(folders.size(), 1);
        ASSERT_TRUE(folders[0].audioFiles.contains(QStringLiteral("output.ogg")))
            << "the recorded audio was not kept: " << folders[0].path.toStdString();
        std::vector<float> kept;
        try {
            kept = velm::OggOpusReader::decodeFile(folders[0].path + QStringLiteral("/output.ogg"));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "output.ogg cannot be read: " << error.what();
        }
        const float loudest = std::accumulate(
            kept.begin(), kept.end(), 0.0f, [](float peak, float sample) { return std::max(peak, std::abs(sample)); });
        EXPECT_GT(loudest, 0.05f) << "output.ogg holds no speech (" << kept.size() << " samples)";
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Logout, SessionEndEndToEndTest,
                         ::testing::Values(SessionEnd{"Sigterm", {}},
                                           SessionEnd{"DisplayOnly", {QStringLiteral("Xvfb")}},
                                           SessionEnd{"DisplaySoundServerAndBus",
                                                      {QStringLiteral("Xvfb"), QStringLiteral("pulseaudio"),
                                                       QStringLiteral("dbus-daemon")}}),
                         [](const ::testing::TestParamInfo<SessionEnd>& info) { return std::string(info.param.name); });

TEST(SessionEndEndToEndTest, TheSessionEndingUnderTheAgentPanelEndsTheApplicationWithoutACrash)
{
    QFile request(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/grok/pre-tool-use.json"));
    ASSERT_TRUE(request.open(QIODevice::ReadOnly));
    const QByteArray event = request.readAll();
    // Without a recording each run is short: more of them.
    for (int attempt = 0; attempt < 2 * kRuns; ++attempt) {
        SCOPED_TRACE(attempt);
        DictationRun run;
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        // An agent waits on the user's answer in the panel.
        QProcess hook;
        hook.setProcessEnvironment(run.desktop.environment());
        hook.setWorkingDirectory(run.desktop.home());
        hook.start(QStringLiteral(VELM_E2E_BRONTEL), {QStringLiteral("grok")});
        ASSERT_TRUE(hook.waitForStarted());
        hook.write(event);
        hook.closeWriteChannel();
        ASSERT_TRUE(
            waitUntil([&] { return run.app->lineArrival(QStringLiteral("is now DISPLAYED"), 0).has_value(); }, 20000))
            << "the application never showed the request\n"
            << run.diagnosis();
        run.keys.reset();
        ASSERT_TRUE(run.desktop.endPrograms(
            {QStringLiteral("Xvfb"), QStringLiteral("pulseaudio"), QStringLiteral("dbus-daemon")}));
        const std::optional<int> status = run.app->waitForExit(30000);
        hook.kill();
        hook.waitForFinished();
        ASSERT_TRUE(status.has_value()) << "the application outlived the session\n" << run.diagnosis();
        ASSERT_NE(*status, -1) << "the application crashed\n" << run.diagnosis();
    }
}
