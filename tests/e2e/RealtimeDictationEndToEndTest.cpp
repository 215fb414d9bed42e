// A dictation in a mode with realtime output, with the real application: a
// Deepgram-style stream on the loopback interface hears the microphone and
// answers the words spoken so far; the recording window shows them while the
// user speaks (read as a screen reader reads the window), the final text
// lands in the focused field once, and no web engine process is ever started.
#include "DictationRun.h"
#include "DictationEvidence.h"
#include "DictationStreamServer.h"
#include "ModeFixture.h"
#include "NotificationServer.h"
#include "ProcessGroup.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

class RealtimeDictationEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.writeMode = [this](const DictationDesktop& desktop, quint16) {
            stream = std::make_unique<DictationStreamServer>(QString::fromLatin1(DictationRun::kSentence));
            if (!stream->listen())
                return QStringLiteral("the stream server could not listen");
            return writeLoopbackRealtimeDictationMode(desktop, stream->streamPort(), stream->keyPort());
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        stream->setSpeechSeconds(double(run.speech.size()) / 16000.0);
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
        ASSERT_TRUE(
            waitUntil([&] { return (application = accessibility->application(run.app->processId())).has_value(); },
                      20000))
            << "the application never registered on the accessibility bus";
    }

    /// The words the recording window shows, as a screen reader reads them:
    /// the longest shown name that holds a word of the sentence.
    QString transcriptShown()
    {
        QString shown;
        accessibility->find(*application, [&](const AtspiNode& node) {
            const QString name = accessibility->name(node);
            if (name.size() > shown.size() && name.contains(QLatin1String("Seven")) &&
                accessibility->hasState(node, AtspiClient::State::showing))
                shown = name;
            return false;
        });
        return shown;
    }
    /// Notes a web engine process the moment one shows up under the application.
    bool noWebEngine()
    {
        if (webEngineProcessBelow(run.app->processId()))
            webEngineSeen = true;
        return !webEngineSeen;
    }

    DictationRun run;
    std::unique_ptr<DictationStreamServer> stream;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
    bool webEngineSeen = false;
};

} // namespace

TEST_F(RealtimeDictationEndToEndTest, WordsShowWhileSpeakingAndTheFinalTextLandsOnceWithoutAWebEngine)
{
    ASSERT_TRUE(noWebEngine());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return stream->sessions() > 0 && noWebEngine(); }, 15000))
        << "the realtime stream was never opened\n"
        << run.diagnosis();

    PipeSourceFeeder& microphone = run.desktop.microphone();
    microphone.play(run.speech);
    // Words the window showed while the microphone still played.
    QString whileSpeaking;
    ASSERT_TRUE(waitUntil(
        [&] {
            noWebEngine();
            if (microphone.isPlaying())
                whileSpeaking = transcriptShown();
            return !microphone.isPlaying();
        },
        30000));
    EXPECT_TRUE(whileSpeaking.startsWith(QLatin1String("Seven wild"))) << "shown while speaking: \""
                                                                        << whileSpeaking.toStdString() << "\"";
    EXPECT_GT(stream->interimsSent(), 1);

    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    ASSERT_TRUE(waitUntil([&] { return noWebEngine() && run.field->text().trimmed() == sentence; }, 30000))
        << "the field holds \"" << run.field->text().toStdString() << "\"\n"
        << run.diagnosis();
    // Still once when everything has settled: no second insertion follows.
    const QString clipboard = QString::fromLatin1(DictationRun::kClipboard);
    EXPECT_TRUE(waitUntil([&] { return noWebEngine() && run.field->readClipboard() == clipboard; }, 10000));
    EXPECT_EQ(run.field->text().trimmed(), sentence);
    EXPECT_EQ(run.field->text().count(QLatin1String("horses")), 1);

    EXPECT_TRUE(noWebEngine()) << "a web engine process ran under the application";
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// The stream is cut for good halfway through the sentence, and the batch
// transcription it falls back to fails too (the key server knows no upload):
// what the stream gave, which the user saw while speaking, lands in the
// field; the user is told its end may be missing; the recording is kept.
TEST_F(RealtimeDictationEndToEndTest, AStreamLostForGoodWhoseFallbackFailsDeliversTheStreamedTextAndSaysSo)
{
    NotificationServer notifications(run.desktop);
    ASSERT_TRUE(notifications.start());
    stream->dropAfterWords(5);
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return stream->sessions() > 0; }, 15000))
        << "the realtime stream was never opened\n"
        << run.diagnosis();
    PipeSourceFeeder& microphone = run.desktop.microphone();
    microphone.play(run.speech);
    QString whileSpeaking;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (microphone.isPlaying() && stream->dropped() && whileSpeaking.isEmpty())
                whileSpeaking = transcriptShown();
            return !microphone.isPlaying();
        },
        30000));
    ASSERT_TRUE(stream->dropped()) << "the stream was never cut";
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";

    // The words that were on their way when the connection was cut may be missing.
    const QString streamed = QStringLiteral("Seven wild horses");
    ASSERT_TRUE(waitUntil([&] { return run.field->text().trimmed().startsWith(streamed); }, 60000))
        << "the field holds \"" << run.field->text().toStdString() << "\"; shown while speaking: \""
        << whileSpeaking.toStdString() << "\"\n"
        << run.diagnosis();
    EXPECT_TRUE(QString::fromLatin1(DictationRun::kSentence).startsWith(run.field->text().trimmed()))
        << run.field->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !notifications.notices().isEmpty(); }, 30000))
        << "the user was never told\n"
        << run.diagnosis();
    const NotificationServer::Notice notice = notifications.notices().last();
    EXPECT_EQ(notice.title, QStringLiteral("Dictation may be incomplete"));
    EXPECT_TRUE(notice.body.contains(QStringLiteral("its end may be missing"))) << notice.body.toStdString();

    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
    const QList<RecordingFolder> folders = findRecordingFolders(run.desktop.home());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders[0].audioFiles.contains(QStringLiteral("output.ogg"))) << "the recording was not kept";
    EXPECT_TRUE(folders[0].metaText.contains(streamed)) << folders[0].metaText.left(2000).toStdString();
}
