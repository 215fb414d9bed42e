// A new user's first run with the real application: a fresh home folder,
// the first start, then the README's speech-engine steps taken word for word
// (the JSON blocks are read from README.md itself), then a dictation that
// lands; and the same first run without any engine, where the user is told
// why nothing was inserted. The product's own service must hear nothing.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "NotificationServer.h"
#include "SpeechEndpoint.h"
#include "TextFieldApp.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/PipeSourceFeeder.h"
#include "transcription/whisper/WhisperEngine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

/// The JSON blocks of the README's speech-engine section, in order.
QStringList readmeEngineBlocks()
{
    QFile file(QStringLiteral(VELM_E2E_README));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("### Choosing the speech engine"));
    const qsizetype end = text.indexOf(QStringLiteral("\n### "), start + 1);
    const QString section = text.mid(start, end - start);
    QStringList blocks;
    static const QRegularExpression fence(QStringLiteral("```json\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& match : fence.globalMatch(section)) {
        // The blocks sit in a numbered list: drop the list's indentation.
        QStringList lines = match.captured(1).split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = line.trimmed();
        blocks << lines.join(QLatin1Char('\n'));
    }
    return blocks;
}

bool writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The only setting written ahead: where the product's service would be
        // asked, so that any request to it is seen.
        ASSERT_TRUE(product.listen());
        const QString defaultsPath =
            QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
        QDir().mkpath(QFileInfo(defaultsPath).absolutePath());
        QSettings defaults(defaultsPath, QSettings::IniFormat);
        defaults.setValue(QStringLiteral("apiBaseURL"), product.url().toString());
        // This run follows the README's file steps: the onboarding window,
        // which would take the focus from the text field, is passed over
        // (the data folder stays where a new user's goes).
        defaults.setValue(QStringLiteral("completedOnboarding"), true);
        defaults.setValue(QStringLiteral("appFolderDirectory"), desktop.home());
        defaults.sync();

        speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                  DictationDesktop::kMicrophoneRate);
        ASSERT_GT(speech.size(), size_t(DictationDesktop::kMicrophoneRate)) << "espeak-ng or sox failed";
        speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
        ASSERT_TRUE(desktop.microphone().isOpen());
        ASSERT_TRUE(field.start(desktop)) << "the text-field program did not get the focus";
        ASSERT_TRUE(field.setClipboard(QString::fromLatin1(DictationRun::kClipboard)));
    }

    /// Starts the application and waits until it holds its shortcuts.
    void launch()
    {
        if (!keys)
            keys = std::make_unique<KeyPresser>(desktop.display());
        ASSERT_TRUE(keys->isConnected());
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << app->log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return app->log().contains(QStringLiteral("Launch finished")); }, 20000))
            << app->log().toStdString();
        ASSERT_TRUE(field.focus()) << "the text field lost the focus to the application";
        ASSERT_TRUE(waitUntil([&] { return keys->isGrabbedElsewhere(DictationRun::kToggleKeys); }, 20000))
            << app->log().toStdString();
    }

    /// One dictation by the toggle shortcut.
    void dictate()
    {
        ASSERT_TRUE(keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(waitUntil([&] { return isCapturing(); }, 10000)) << "the shortcut did not start a recording\n"
                                                                     << app->log().toStdString();
        desktop.microphone().play(speech);
        ASSERT_TRUE(waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000));
        ASSERT_TRUE(keys->press(DictationRun::kToggleKeys));
        EXPECT_TRUE(waitUntil([&] { return !isCapturing(); }, 10000));
    }

    bool isCapturing() const { return desktop.isCapturing(); }

    DictationDesktop desktop;
    LoopbackHttpServer product;
    TextFieldApp field;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<KeyPresser> keys;
    std::vector<int16_t> speech;
};

} // namespace

TEST_F(FirstRunTest, TheReadmesEngineStepsMakeTheFirstDictationLand)
{
    SpeechEndpoint endpoint(SpeechEndpoint::Expectation{QString::fromLatin1(DictationRun::kSentence), 1.5, 0.02});
    ASSERT_TRUE(endpoint.listen());

    // 1. The first start, then its end.
    launch();
    const QString data = userDataFolder(desktop);
    EXPECT_TRUE(QFile::exists(QDir(data).filePath(QStringLiteral("modes/default.json"))));
    EXPECT_FALSE(QFile::exists(QDir(data).filePath(QStringLiteral("modes/pro.json"))))
        << "a mode of the product's service was made for a user without its account";
    ASSERT_EQ(app->stop(), 0);

    // 2. and 3. The README's two files, as written there; only the port is this test's.
    const QStringList blocks = readmeEngineBlocks();
    ASSERT_EQ(blocks.size(), 2) << "the README's speech-engine section changed its shape";
    QString model = blocks[0];
    ASSERT_TRUE(model.contains(QStringLiteral("\"hostPort\": 8000")));
    model.replace(QStringLiteral("\"hostPort\": 8000"), QStringLiteral("\"hostPort\": %1").arg(endpoint.port()));
    ASSERT_TRUE(writeFile(QDir(data).filePath(QStringLiteral("models/MY-SPEECH.json")), model));
    ASSERT_TRUE(writeFile(QDir(data).filePath(QStringLiteral("modes/default.json")), blocks[1]));

    // 4. Start again and dictate.
    launch();
    dictate();
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    EXPECT_TRUE(waitUntil([&] { return field.text().trimmed() == sentence; }, 30000))
        << "the sentence never reached the field\n"
        << app->log().toStdString() << "\n"
        << endpoint.lastProblem().toStdString();
    EXPECT_EQ(endpoint.answered(), 1);
    EXPECT_EQ(product.requestCount(), 0) << "the product's service was asked: "
                                         << product.requests().value(0).path.toStdString();
    EXPECT_EQ(app->stop(), 0);
}

TEST_F(FirstRunTest, WithoutAnEngineTheUserIsToldWhyAndNothingIsInserted)
{
    NotificationServer notifications(desktop);
    ASSERT_TRUE(notifications.start());

    launch();
    dictate();
    ASSERT_TRUE(waitUntil([&] { return !notifications.notices().isEmpty(); }, 30000))
        << "no notification told why the dictation failed\n"
        << app->log().toStdString();
    const NotificationServer::Notice notice = notifications.notices().first();
    EXPECT_EQ(notice.application, QStringLiteral("Velmorandine"));
    EXPECT_EQ(notice.title, QStringLiteral("Dictation failed"));
    // A build with whisper.cpp starts on a local model the user has yet to download.
    const QString reason = velm::isWhisperLibraryBuilt() ? QStringLiteral("voice model is not downloaded")
                                                         : QStringLiteral("No speech engine chosen");
    EXPECT_TRUE(notice.body.contains(reason)) << notice.body.toStdString();
    EXPECT_TRUE(notice.actions.contains(QStringLiteral("Open Settings"))) << notice.actions.join(",").toStdString();

    spinFor(1500); // anything pasted late would show now
    EXPECT_TRUE(field.text().isEmpty()) << "inserted: " << field.text().toStdString();
    EXPECT_EQ(field.readClipboard(), QString::fromLatin1(DictationRun::kClipboard));
    EXPECT_EQ(product.requestCount(), 0) << "the product's service was asked: "
                                         << product.requests().value(0).path.toStdString();
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(app->stop(), 0);
}

namespace {

/// A desktop without a panel: no tray owner, no status-notifier host.
class FirstRunWithoutTrayTest : public FirstRunTest {
protected:
    void SetUp() override
    {
        desktop.leaveOutTray();
        FirstRunTest::SetUp();
    }
};

} // namespace

TEST_F(FirstRunWithoutTrayTest, ASecondStartBringsTheClosedMainWindowBack)
{
    // No status-notifier host on this desktop's bus: the main window is the
    // program's only face.
    launch();
    const WindowWatcher main(desktop, QStringLiteral("Settings"));
    ASSERT_TRUE(main.waitViewable(true, 20000)) << "no main window without a tray\n" << app->log().toStdString();

    // The user closes it with the window manager's close key.
    // The window manager may not have taken the new window in yet: activate
    // it once it can be, then close it.
    ASSERT_TRUE(waitUntil(
        [&] {
            return desktop.run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^Settings"), QStringLiteral("windowactivate"),
                                QStringLiteral("--sync")}) == 0;
        },
        10000))
        << "the main window could never be activated";
    ASSERT_EQ(desktop.run(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")}),
              0);
    ASSERT_TRUE(main.waitViewable(false, 10000)) << "the main window did not close";
    ASSERT_TRUE(app->isRunning()) << "closing the main window ended the program";

    // Started again from the desktop entry: the running program shows it.
    EXPECT_EQ(app->startSecondInstance(), 0);
    EXPECT_TRUE(main.waitViewable(true, 20000)) << "the second start did not bring the main window back\n"
                                                << app->log().toStdString();
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(app->stop(), 0);
}
