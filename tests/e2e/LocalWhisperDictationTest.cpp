// A dictation with a local whisper.cpp model, end to end, in builds that have
// whisper.cpp: the real application, a mode on the whisper test model, speech
// into the pipe microphone. The test model carries no trained weights, so the
// dictation must reach whisper.cpp and then end as for a recording in which
// nothing was recognised: nothing pasted, the clipboard untouched, the
// application still running.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "transcription/whisper/WhisperEngine.h"

#include <QElapsedTimer>
#include <QFile>

#include <iostream>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

QString engineData(const QString& name)
{
    QString folder = qEnvironmentVariable("VELM_ENGINE_DATA");
    if (folder.isEmpty())
        folder = QStringLiteral(VELM_ENGINE_DATA_DIR);
    return folder + QLatin1Char('/') + name;
}

} // namespace

TEST(LocalWhisperDictationTest, TheDictationReachesWhisperAndEndsWithNothingRecognised)
{
    if (!velm::isWhisperLibraryBuilt())
        GTEST_SKIP() << "this build has no whisper.cpp";
    const QString modelFile = engineData(QStringLiteral("for-tests-ggml-tiny.en.bin"));
    if (!QFile::exists(modelFile))
        SKIP_OR_FAIL_UNDER_CI("no whisper test model at " << modelFile.toStdString());

    // The lease and whisper.cpp lines are debug lines; the application inherits this.
    qputenv("VELMORANDINE_DEBUG_LOG", "1");
    DictationRun run;
    run.writeMode = [&](const DictationDesktop& desktop, quint16) {
        return writeLocalWhisperMode(desktop, QStringLiteral("tiny.en"), modelFile);
    };
    const QString error = run.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    const qint64 stoppedMs = clock.elapsed();

    // The run reaches whisper.cpp (its prompt line is logged right before the
    // library runs) and ends with an empty result.
    ASSERT_TRUE(waitUntil([&] { return run.app->log().contains(QStringLiteral("resultString.isEmpty=")); }, 120000))
        << "the dictation never finished\n"
        << run.diagnosis();
    const QString log = run.app->log();
    EXPECT_TRUE(log.contains(QStringLiteral("Runner lease acquired: whisperCpp (batch-transcribe)")))
        << run.diagnosis();
    EXPECT_TRUE(log.contains(QStringLiteral("Using a prompt of"))) << "whisper.cpp never ran\n" << run.diagnosis();
    EXPECT_FALSE(log.contains(QStringLiteral("is not available in this version"))) << run.diagnosis();
    // What the run and the completion said, for the closing figures.
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("handleCompletion")) || line.contains(QStringLiteral("Transcri")) ||
            line.contains(QStringLiteral("paste"), Qt::CaseInsensitive))
            std::cout << "app: " << line.toStdString() << "\n";
    std::cout << "local dictation: stop to result " << clock.elapsed() - stoppedMs << " ms\n";

    EXPECT_TRUE(log.contains(QStringLiteral("resultString.isEmpty=true"))) << run.diagnosis();

    spinFor(1500); // anything pasted late would show now
    EXPECT_TRUE(run.field->text().isEmpty()) << "inserted: " << run.field->text().toStdString();
    EXPECT_EQ(run.field->readClipboard(), QString::fromLatin1(DictationRun::kClipboard));
    ASSERT_TRUE(run.app->isRunning()) << "the application ended\n" << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
