// A logout during a dictation, with the real application: the session says
// it ends (SIGTERM, SIGINT, SIGHUP, the terminal it was started from closing,
// its session manager's save request and then its end) while the dictation
// records or while its transcription is on its way, or the display ends
// under it while it records, alone or followed by the sound server and the
// session bus, as a desktop session ends them. The application must end by
// itself without a crash and keep what it recorded, told by the session with
// its audio's length and marked as not transcribed; so too when the session
// ends while the agent panel shows an agent's request. A logout the user
// cancels after the save ends nothing: the dictation goes on to its text.
#include "DictationEvidence.h"
#include "DictationRun.h"
#include "PseudoTerminal.h"
#include "WindowWatcher.h"
#include "XsmpSessionManager.h"
#include "audio/OggOpusReader.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <numeric>

using namespace velm::test;

namespace {

/// How the session tells the application it ends.
enum class Word {
    signal,                       ///< `signalNumber`.
    terminalCloses,               ///< The terminal window it was started from closes.
    programsEnd,                  ///< `programs` end under it.
    sessionManagerSaveThenDie,    ///< Its session manager's save request, then its end.
    sessionManagerSaveThenCancel, ///< The save request, then the logout cancelled.
};

// The fault the programs' end guards against was a race between the exit and
// the sound server's threads: a few runs make a miss unlikely.
constexpr int kRuns = 2;

/// What the dictation is doing when the session ends.
enum class Flight {
    recording,    ///< The user has spoken and the microphone still records.
    transcribing, ///< Stopped, its audio at the speech server, whose answer is held.
};

struct SessionEnd {
    const char* name;
    Word word;
    int signalNumber = 0;
    QStringList programs = {}; ///< Ended in this order, as the session goes.
    int runs = 1;
    Flight flight = Flight::recording;
};

class SessionEndEndToEndTest : public ::testing::TestWithParam<SessionEnd> {};

} // namespace

TEST_P(SessionEndEndToEndTest, TheApplicationEndsWithoutACrashAndKeepsTheDictation)
{
    const SessionEnd& end = GetParam();
    for (int attempt = 0; attempt < end.runs; ++attempt) {
        SCOPED_TRACE(attempt);
        XsmpSessionManager sessionManager;
        PseudoTerminal terminal;
        DictationRun run;
        if (end.word == Word::terminalCloses) {
            ASSERT_TRUE(terminal.open()) << "no pseudo-terminal";
            run.appTerminal = terminal.otherEnd();
        }
        const bool fromSessionManager =
            end.word == Word::sessionManagerSaveThenDie || end.word == Word::sessionManagerSaveThenCancel;
        if (fromSessionManager) {
            ASSERT_FALSE(sessionManager.address().isEmpty()) << sessionManager.error().toStdString();
            run.appVariables.insert(QStringLiteral("SESSION_MANAGER"), sessionManager.address());
        }
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        run.endpoint->holdAnswers(end.flight == Flight::transcribing);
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
        if (end.flight == Flight::transcribing) {
            ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
            ASSERT_TRUE(waitUntil([&] { return run.endpoint->heldAnswers() == 1; }, 30000))
                << "the recording never reached the speech server\n"
                << run.diagnosis();
        }
        if (fromSessionManager) {
            ASSERT_TRUE(waitUntil([&] { return sessionManager.clients() == 1; }, 10000))
                << "the application never registered with the session manager\n"
                << run.diagnosis();
            ASSERT_TRUE(sessionManager.askToSaveForShutdown());
            ASSERT_TRUE(waitUntil([&] { return sessionManager.savesDone() == 1 || !run.app->isRunning(); }, 10000))
                << "the application never said it saved\n"
                << run.diagnosis();
        }
        if (end.word == Word::sessionManagerSaveThenCancel) {
            ASSERT_TRUE(sessionManager.cancelShutdown());
            // The user goes on: the dictation ends by the shortcut (or its
            // transcription comes), and its text lands in the field.
            if (end.flight == Flight::transcribing)
                EXPECT_EQ(run.endpoint->releaseHeldAnswers(), 1);
            else
                ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
            const QString sentence = QString::fromLatin1(DictationRun::kSentence);
            ASSERT_TRUE(
                waitUntil([&] { return !run.app->isRunning() || run.field->text().trimmed() == sentence; }, 30000));
            ASSERT_TRUE(run.app->isRunning()) << "a cancelled logout ended the application\n" << run.diagnosis();
            EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
            const QList<RecordingFolder> folders = findRecordingFolders(run.desktop.home());
            ASSERT_EQ(folders.size(), 1);
            EXPECT_TRUE(folders[0].metaText.contains(sentence)) << folders[0].metaText.left(2000).toStdString();
            continue;
        }
        run.keys.reset();
        if (end.word == Word::signal) {
            ASSERT_EQ(::kill(pid_t(run.app->processId()), end.signalNumber), 0);
        } else if (end.word == Word::terminalCloses) {
            terminal.close();
        } else if (end.word == Word::programsEnd) {
            ASSERT_TRUE(run.desktop.endPrograms(end.programs));
        } else {
            ASSERT_TRUE(sessionManager.tellToDie());
        }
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
        if (end.word != Word::programsEnd) {
            // Told by the session, its record says it was not transcribed and
            // holds the audio's length, for the history to offer its transcription.
            const QJsonObject meta = QJsonDocument::fromJson(folders[0].metaText.toUtf8()).object();
            const double spokenSeconds = double(run.speech.size()) / 16000.0;
            EXPECT_GE(meta.value(QStringLiteral("duration")).toDouble() / 1000.0, spokenSeconds - 0.5)
                << folders[0].metaText.left(2000).toStdString();
            EXPECT_TRUE(meta.value(QStringLiteral("endedUnexpectedly")).toBool())
                << folders[0].metaText.left(2000).toStdString();
            EXPECT_TRUE(meta.value(QStringLiteral("result")).toString().isEmpty());
        }
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Logout, SessionEndEndToEndTest,
                         ::testing::Values(SessionEnd{"Sigterm", Word::signal, SIGTERM, {}, kRuns},
                                           SessionEnd{"Sigint", Word::signal, SIGINT},
                                           SessionEnd{"Sighup", Word::signal, SIGHUP},
                                           SessionEnd{"TheTerminalCloses", Word::terminalCloses},
                                           SessionEnd{"SessionManagerSaveThenItsEnd", Word::sessionManagerSaveThenDie},
                                           SessionEnd{"SessionManagerSaveThenTheLogoutIsCancelled",
                                                      Word::sessionManagerSaveThenCancel},
                                           SessionEnd{"TranscribingThenSigterm", Word::signal, SIGTERM, {}, 1,
                                                      Flight::transcribing},
                                           SessionEnd{"TranscribingThenSigint", Word::signal, SIGINT, {}, 1,
                                                      Flight::transcribing},
                                           SessionEnd{"TranscribingThenSighup", Word::signal, SIGHUP, {}, 1,
                                                      Flight::transcribing},
                                           SessionEnd{"TranscribingThenTheTerminalCloses", Word::terminalCloses, 0, {},
                                                      1, Flight::transcribing},
                                           SessionEnd{"TranscribingThenSessionManagerSaveThenItsEnd",
                                                      Word::sessionManagerSaveThenDie, 0, {}, 1, Flight::transcribing},
                                           SessionEnd{"TranscribingThenSessionManagerSaveThenTheLogoutIsCancelled",
                                                      Word::sessionManagerSaveThenCancel, 0, {}, 1,
                                                      Flight::transcribing},
                                           SessionEnd{"DisplayOnly", Word::programsEnd, 0, {QStringLiteral("Xvfb")},
                                                      kRuns},
                                           SessionEnd{"DisplaySoundServerAndBus", Word::programsEnd, 0,
                                                      {QStringLiteral("Xvfb"), QStringLiteral("pulseaudio"),
                                                       QStringLiteral("dbus-daemon")},
                                                      kRuns}),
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
