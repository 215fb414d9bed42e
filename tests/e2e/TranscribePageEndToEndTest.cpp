// The Transcribe page in the real running application: a user with the
// default mode and a speech server of their own (described in a model file
// as the README shows) opens the page from the settings sidebar, opens
// "Advanced settings", picks the server in the Voice Model picker with the
// mouse, and dictates: the mode file holds the choice, the audio goes to
// that server and its answer lands in the focused field.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "WindowWatcher.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

/// The default mode on a speech model that answers nowhere, and the user's
/// own server, "My speech server", on the loopback endpoint.
QString writeDefaultModeAndSpeechServer(const DictationDesktop& desktop, quint16 port)
{
    // Settings and a first model pointing at a closed port.
    QString error = writeLoopbackSpeechMode(desktop, 9);
    if (!error.isEmpty())
        return error;
    const QDir folder(userDataFolder(desktop));
    QFile::remove(folder.filePath(QStringLiteral("modes/e2e.json")));
    error = writeJsonFile(folder.filePath(QStringLiteral("models/MY-SPEECH.json")),
                          loopbackModel(QStringLiteral("MY-SPEECH"), QStringLiteral("My speech server"),
                                        QStringLiteral("whisper-1"), port));
    if (!error.isEmpty())
        return error;
    error = writeJsonFile(folder.filePath(QStringLiteral("modes/default.json")),
                          {{QStringLiteral("key"), QStringLiteral("default")},
                           {QStringLiteral("name"), QStringLiteral("Default")},
                           {QStringLiteral("type"), QStringLiteral("voice")},
                           {QStringLiteral("voiceModelID"), QStringLiteral("E2E-VOICE")},
                           {QStringLiteral("language"), QStringLiteral("en")}});
    if (!error.isEmpty())
        return error;
    QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                       QSettings::IniFormat);
    defaults.setValue(QStringLiteral("activeModeKey"), QStringLiteral("default"));
    defaults.setValue(QStringLiteral("lastSelectedModeKey"), QStringLiteral("default"));
    defaults.setValue(QStringLiteral("dictationLanguageSeeded"), true);
    defaults.sync();
    return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the settings");
}

class TranscribePageEndToEndTest : public ::testing::Test {
protected:
    /// The files the run starts with.
    virtual std::function<QString(const DictationDesktop&, quint16)> modeWriter()
    {
        return writeDefaultModeAndSpeechServer;
    }

    void SetUp() override
    {
        run.writeMode = modeWriter();
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// The shown element named `name` (with an action when `actionable`);
    /// a label with that text never matches.
    std::optional<AtspiNode> shown(const QString& name, bool actionable, int timeoutMs = 10000)
    {
        constexpr unsigned kLabelRole = 29;
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return accessibility->name(node) == name && accessibility->role(node) != kLabelRole &&
                           accessibility->hasState(node, AtspiClient::State::showing) &&
                           (!actionable || !accessibility->actionNames(node).isEmpty());
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    QJsonObject defaultModeFile() const
    {
        QFile file(QDir(userDataFolder(run.desktop)).filePath(QStringLiteral("modes/default.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    /// Opens the settings window as a link does and then the Transcribe page.
    void openTranscribePage()
    {
        ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
        const std::optional<AtspiNode> tab = shown(QStringLiteral("Transcribe"), true, 20000);
        ASSERT_TRUE(tab) << "no Transcribe entry in a shown settings window\n" << run.diagnosis();
        ASSERT_TRUE(accessibility->doAction(*tab, QStringLiteral("Press")));
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

/// The Default mode without a speech engine, and the product's service on a
/// loopback stand-in that records every request.
class TranscribePageWithoutEngineTest : public TranscribePageEndToEndTest {
protected:
    std::function<QString(const DictationDesktop&, quint16)> modeWriter() override
    {
        if (!product.listen())
            return
                [](const DictationDesktop&, quint16) { return QStringLiteral("the product stand-in did not listen"); };
        const QString productURL = product.url().toString();
        return [productURL](const DictationDesktop& desktop, quint16 port) {
            QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            const QDir folder(userDataFolder(desktop));
            QFile::remove(folder.filePath(QStringLiteral("modes/e2e.json")));
            QFile::remove(folder.filePath(QStringLiteral("models/E2E-VOICE.json")));
            error = writeJsonFile(folder.filePath(QStringLiteral("modes/default.json")),
                                  {{QStringLiteral("key"), QStringLiteral("default")},
                                   {QStringLiteral("name"), QStringLiteral("Default")},
                                   {QStringLiteral("type"), QStringLiteral("voice")},
                                   {QStringLiteral("language"), QStringLiteral("en")}});
            if (!error.isEmpty())
                return error;
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("activeModeKey"), QStringLiteral("default"));
            defaults.setValue(QStringLiteral("lastSelectedModeKey"), QStringLiteral("default"));
            defaults.setValue(QStringLiteral("dictationLanguageSeeded"), true);
            defaults.setValue(QStringLiteral("apiBaseURL"), productURL);
            defaults.sync();
            return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the settings");
        };
    }

    QByteArray modeFileBytes() const
    {
        QFile file(QDir(userDataFolder(run.desktop)).filePath(QStringLiteral("modes/default.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LoopbackHttpServer product;
};

} // namespace

TEST_F(TranscribePageWithoutEngineTest, OpeningAdvancedSettingsChoosesNoEngineAndAsksTheProductNothing)
{
    const QByteArray before = modeFileBytes();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(QJsonDocument::fromJson(before).object().contains(QStringLiteral("voiceModelID")));

    openTranscribePage();
    const std::optional<AtspiNode> advanced = shown(QStringLiteral("Advanced settings"), true);
    ASSERT_TRUE(advanced) << "the Transcribe page did not show\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*advanced, QStringLiteral("Press")));
    // The opened section with its pickers is on screen: whatever the page
    // would write on opening it has been written by now.
    const std::optional<AtspiNode> picker = shown(QStringLiteral("Voice Model"), false);
    ASSERT_TRUE(picker) << "no Voice Model picker in Advanced settings\n" << run.diagnosis();

    // The page and the application stop: anything left to save is saved.
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
    const QByteArray after = modeFileBytes();
    EXPECT_FALSE(QJsonDocument::fromJson(after).object().contains(QStringLiteral("voiceModelID")))
        << "the page chose an engine: " << after.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(after).object(), QJsonDocument::fromJson(before).object())
        << "the mode file changed: " << after.toStdString();
    QStringList paths;
    for (const LoopbackHttpServer::Request& request : product.requests())
        paths << QString::fromUtf8(request.path);
    EXPECT_EQ(product.requestCount(), 0) << "the product's service was asked: " << paths.join(", ").toStdString();
}

TEST_F(TranscribePageEndToEndTest, TheVoiceModelPickedOnThePageDictates)
{
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    ASSERT_TRUE(
        waitUntil([&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
        << "the application never appeared on the accessibility bus";
    const std::optional<AtspiNode> tab = shown(QStringLiteral("Transcribe"), true, 20000);
    ASSERT_TRUE(tab) << "no Transcribe entry in a shown settings window\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*tab, QStringLiteral("Press")));

    const std::optional<AtspiNode> advanced = shown(QStringLiteral("Advanced settings"), true);
    ASSERT_TRUE(advanced) << "the Transcribe page did not show\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*advanced, QStringLiteral("Press")));

    // The picker's button, clicked where it is on the screen.
    const std::optional<AtspiNode> picker = shown(QStringLiteral("Voice Model"), false);
    ASSERT_TRUE(picker) << "no Voice Model picker in Advanced settings\n" << run.diagnosis();
    // The page scrolls its opened section into view: click it at rest.
    ASSERT_TRUE(accessibility->waitUntilStill(*picker)) << "the page never stopped scrolling";
    const QRect button = accessibility->screenExtents(*picker);
    ASSERT_FALSE(button.isEmpty()) << "the picker has no place on the screen";
    ASSERT_TRUE(run.keys->click(button.center()));

    // The panel takes the keys in its search field: the list narrows to the
    // one server, whose row lies under the field (a "Popular" header, then
    // the row).
    const std::optional<AtspiNode> search = shown(QStringLiteral("Search models"), false);
    if (!search)
        WindowWatcher(run.desktop, QStringLiteral("Settings")).grabAndKeep(QStringLiteral("transcribe-page.png"));
    ASSERT_TRUE(search) << "the picker's panel did not open after a click at " << button.center().x() << ","
                        << button.center().y() << "\n"
                        << run.diagnosis();
    ASSERT_TRUE(run.keys->type(QStringLiteral("My speech server")));
    ASSERT_TRUE(waitUntil([&] { return accessibility->text(*search) == QStringLiteral("My speech server"); }, 10000))
        << "the model search reads " << accessibility->text(*search).toStdString();
    const QRect field = accessibility->screenExtents(*search);
    ASSERT_FALSE(field.isEmpty());
    const QPoint row(field.left() + 20, field.top() - 8 + 35 + 2 + 27 + 15);
    ASSERT_TRUE(run.keys->click(row));

    ASSERT_TRUE(waitUntil([&] { return defaultModeFile().value("voiceModelID").toString() == "MY-SPEECH"; }, 10000))
        << "the mode file never held the picked model: "
        << QJsonDocument(defaultModeFile()).toJson(QJsonDocument::Compact).toStdString() << "\n"
        << run.diagnosis();

    // The next dictation goes to that server, and its answer lands in the field.
    ASSERT_TRUE(run.field->focus()) << "the text field did not get the focus back";
    ASSERT_TRUE(waitUntil([&] { return run.desktop.activeWindowName() == QStringLiteral("Dictation target"); }, 10000))
        << "the text field's window never became the active window";
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    EXPECT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
        << "the server's answer never reached the field\n"
        << run.diagnosis();
    EXPECT_EQ(run.endpoint->answered(), 1) << "the audio did not go to the picked server";
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
