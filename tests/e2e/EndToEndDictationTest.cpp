// Dictation from end to end with the real application: a key press (or a
// held key, or a velmorandine:// link), speech into the microphone, the text
// in the focused field of another program, the clipboard given back, the
// recording on disk and in the database's full-text index.
#include "DictationEvidence.h"
#include "DictationRun.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

class EndToEndDictationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    }

    /// What every dictation must leave behind, whichever way it was started.
    void expectDictationLanded()
    {
        const QString sentence = QString::fromLatin1(DictationRun::kSentence);
        ASSERT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
            << "the sentence never reached the field\n"
            << run.diagnosis();
        EXPECT_EQ(run.endpoint->answered(), 1) << run.diagnosis();
        // The field is read for the paste over the accessibility bus on the
        // main thread, which also feeds the upload: only once it went out.
        const QString log = run.app->log();
        const qsizetype sent = log.indexOf(QStringLiteral("Dictation step: audio uploaded"));
        EXPECT_GE(sent, 0) << run.diagnosis();
        EXPECT_GT(log.indexOf(QStringLiteral("Dictation step: paste context read")), sent) << run.diagnosis();
        EXPECT_GT(run.endpoint->lastUpload().seconds, double(run.speech.size()) / 16000.0 * 0.7)
            << "the upload is shorter than what was spoken";

        std::optional<QString> clipboard;
        EXPECT_TRUE(waitUntil(
            [&] {
                clipboard = run.field->readClipboard();
                return clipboard == QString::fromLatin1(DictationRun::kClipboard);
            },
            10000))
            << "the clipboard holds \"" << clipboard.value_or(QStringLiteral("<no answer>")).toStdString()
            << "\" instead of what the user had copied\n"
            << run.diagnosis();

        QList<RecordingFolder> folders;
        ASSERT_TRUE(waitUntil(
            [&] {
                folders = findRecordingFolders(run.desktop.home());
                return folders.size() == 1 && folders[0].metaText.contains(sentence) &&
                       !folders[0].audioFiles.isEmpty();
            },
            10000))
            << "no recording folder with the audio and a meta.json holding the sentence; folders found: "
            << folders.size() << (folders.isEmpty() ? "" : "\nmeta.json: " + folders[0].metaText.toStdString());

        const QString database = findDatabase(run.desktop.root());
        ASSERT_FALSE(database.isEmpty()) << "no velmorandine.sqlite";
        QStringList found;
        QString error;
        EXPECT_TRUE(waitUntil(
            [&] {
                found = fullTextSearch(database, QStringLiteral("horses river"), &error);
                return found.size() == 1;
            },
            10000))
            << "the full-text search finds " << found.size() << " recordings " << error.toStdString();
        EXPECT_TRUE(fullTextSearch(database, QStringLiteral("elephants")).isEmpty());

        ASSERT_TRUE(run.app->isRunning()) << "the application ended\n" << run.diagnosis();
        EXPECT_EQ(run.app->stop(), 0) << "the application did not end cleanly on SIGTERM\n" << run.diagnosis();
    }

    DictationRun run;
};

} // namespace

TEST_F(EndToEndDictationTest, TheToggleShortcutDictatesIntoTheFocusedField)
{
    const WindowWatcher recordingWindow(run.desktop, QStringLiteral("Recording"));
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    EXPECT_TRUE(recordingWindow.waitViewable(true, 10000)) << "the start key did not show the recording window";
    // While the user speaks, the window's bars follow the voice: many shades
    // where flat bars on the plate give a handful.
    PipeSourceFeeder& microphone = run.desktop.microphone();
    microphone.play(run.speech);
    QImage recording;
    const bool waveform = waitUntil(
        [&] {
            recording = recordingWindow.grabAndKeep(QStringLiteral("recording-window-recording.png"));
            return distinctColours(recording, 10, 70) > 8;
        },
        15000);
    ASSERT_TRUE(waitUntil([&] { return !microphone.isPlaying(); }, 30000));
    EXPECT_TRUE(waveform) << "no live waveform in the recording window (" << distinctColours(recording, 10, 70)
                          << " shades, " << recording.width() << "x" << recording.height() << ")";
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    EXPECT_TRUE(recordingWindow.waitViewable(false, 30000)) << "the window stayed after the text was inserted";
    expectDictationLanded();
}

TEST_F(EndToEndDictationTest, HoldingThePushToTalkKeyDictatesWhileHeld)
{
    ASSERT_TRUE(run.keys->hold(DictationRun::kPushToTalkKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "holding the key did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    run.keys->release();
    EXPECT_TRUE(run.waitForCapture(false)) << "releasing the key did not stop the recording";
    expectDictationLanded();
}

TEST_F(EndToEndDictationTest, TheRecordLinkTogglesDictation)
{
    ASSERT_TRUE(run.linkHandlerRegistered()) << "the application did not register itself for velmorandine:// links";
    ASSERT_TRUE(run.openRecordLink()) << "xdg-open failed\n" << run.diagnosis();
    ASSERT_TRUE(run.waitForCapture(true)) << "the link did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.openRecordLink());
    EXPECT_TRUE(run.waitForCapture(false)) << "the second link did not stop the recording";
    expectDictationLanded();
}

// A window of ours that comes up by itself while the user dictates (here the
// notice of an agent plugin installed meanwhile, brought by its link) is
// shown without the keyboard focus: the user's field keeps it, and the text
// lands there.
TEST_F(EndToEndDictationTest, AWindowOfOursThatComesUpDuringADictationLeavesTheFocusAndTheTextToTheField)
{
    const QString fieldWindow = run.desktop.activeWindowName();
    ASSERT_EQ(fieldWindow, QStringLiteral("Dictation target"));
    const WindowWatcher notice(run.desktop, QStringLiteral("Agent Plugin Installed"));
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://agent-installed?agent=some-agent")), 0);
    ASSERT_TRUE(notice.waitViewable(true, 15000)) << "the plugin notice never came up\n" << run.diagnosis();
    EXPECT_EQ(run.desktop.activeWindowName(), fieldWindow) << "the notice took the focus from the user's field";
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    EXPECT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
        << "the text did not land in the user's field: \"" << run.field->text().toStdString() << "\"\n"
        << run.diagnosis();
    EXPECT_EQ(run.desktop.activeWindowName(), fieldWindow);
    EXPECT_TRUE(notice.isViewable()) << "the notice is the user's to dismiss";
    EXPECT_FALSE(run.app->log().contains(QStringLiteral("Dictation not delivered"))) << run.diagnosis();
    std::optional<QString> clipboard;
    EXPECT_TRUE(waitUntil(
        [&] {
            clipboard = run.field->readClipboard();
            return clipboard == QString::fromLatin1(DictationRun::kClipboard);
        },
        10000))
        << "the clipboard holds \"" << clipboard.value_or(QStringLiteral("<no answer>")).toStdString() << "\"";
}

TEST_F(EndToEndDictationTest, TheModeKeyShowsTheModeListDuringADictationAndEscapeTakesItAway)
{
    const WindowWatcher recordingWindow(run.desktop, QStringLiteral("Recording"));
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(recordingWindow.waitViewable(true, 10000)) << "the start key did not show the recording window";
    const int recordingHeight = recordingWindow.grabAndKeep(QStringLiteral("mode-list-before.png")).height();

    // The list of modes takes the waveform's place: the window takes the
    // list's height (one row per mode) and keeps it.
    ASSERT_TRUE(run.keys->press({QStringLiteral("Alt_L"), QStringLiteral("Shift_L"), QStringLiteral("k")}));
    QImage list;
    EXPECT_TRUE(waitUntil(
        [&] {
            list = recordingWindow.grabAndKeep(QStringLiteral("mode-list-shown.png"));
            return list.height() != recordingHeight;
        },
        10000))
        << "the mode key showed no mode list\n"
        << run.diagnosis();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(recordingWindow.grabAndKeep(QStringLiteral("mode-list-settled.png")).height(), list.height());

    // Escape closes the list; the recording goes on in its window.
    ASSERT_TRUE(run.keys->press({QStringLiteral("Escape")}));
    QImage after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = recordingWindow.grabAndKeep(QStringLiteral("mode-list-closed.png"));
            return after.height() == recordingHeight;
        },
        10000))
        << "the mode list stayed (" << after.height() << ")";
    EXPECT_TRUE(recordingWindow.isViewable());
    EXPECT_TRUE(run.app->isRunning()) << run.diagnosis();
}
