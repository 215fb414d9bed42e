// The configuration page in the real running application, driven as a screen
// reader would drive it (over the accessibility bus) with keys from XTest: a
// new user records the dictation shortcut there and then dictates with it,
// and switches launch at login on and off.
#include "DictationRun.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QStringList kNewToggleKeys{QStringLiteral("Control_L"), QStringLiteral("Shift_L"), QStringLiteral("d")};

class ConfigurationPageEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// Opens the settings window as a link does and goes to Configuration.
    void openConfiguration()
    {
        ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
        std::optional<AtspiNode> tab;
        ASSERT_TRUE(waitUntil(
            [&] {
                return (tab = accessibility->findControl(*application, QStringLiteral("Configuration"))).has_value();
            },
            20000))
            << "no Configuration entry in a shown settings window\n"
            << run.diagnosis();
        ASSERT_TRUE(pressControl(*tab));
    }

    /// The named control once it shows.
    std::optional<AtspiNode> control(const QString& name)
    {
        std::optional<AtspiNode> found;
        waitUntil([&] { return (found = accessibility->findControl(*application, name)).has_value(); }, 10000);
        return found;
    }

    /// Runs the control's one action, whichever it is (a button presses, a
    /// switch toggles).
    bool pressControl(const AtspiNode& node)
    {
        for (const QString& action : {QStringLiteral("Press"), QStringLiteral("Toggle")}) {
            if (accessibility->doAction(node, action))
                return true;
        }
        ADD_FAILURE() << "no press or toggle action; it offers "
                      << accessibility->actionNames(node).join(QLatin1Char(',')).toStdString();
        return false;
    }

    QString settingsFile() const
    {
        return QDir(run.desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    }

    /// The toggle shortcut as stored: its key code and modifiers.
    std::optional<std::pair<int, int>> storedToggleShortcut() const
    {
        const QSettings settings(settingsFile(), QSettings::IniFormat);
        const QJsonObject stored =
            QJsonDocument::fromJson(
                settings.value(QStringLiteral("KeyboardShortcuts_toggleRecording")).toString().toUtf8())
                .object();
        if (stored.isEmpty())
            return std::nullopt;
        return std::pair{stored.value(QStringLiteral("carbonKeyCode")).toInt(),
                         stored.value(QStringLiteral("carbonModifiers")).toInt()};
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(ConfigurationPageEndToEndTest, AShortcutRecordedOnThePageStartsAndStopsADictation)
{
    openConfiguration();
    const std::optional<AtspiNode> capsule = control(QStringLiteral("Toggle Recording shortcut"));
    ASSERT_TRUE(capsule) << "no toggle-shortcut recorder on the page\n" << run.diagnosis();
    ASSERT_TRUE(pressControl(*capsule));
    ASSERT_TRUE(
        waitUntil([&] { return accessibility->description(*capsule).startsWith(QStringLiteral("Recording")); }, 10000))
        << "the capsule is not listening; it shows " << accessibility->description(*capsule).toStdString();
    ASSERT_TRUE(run.keys->press(kNewToggleKeys));

    // Stored as the key codes every version reads: D is 2, Control and Shift 4096 + 512.
    std::optional<std::pair<int, int>> stored;
    ASSERT_TRUE(waitUntil(
        [&] {
            stored = storedToggleShortcut();
            return stored && stored->first == 2;
        },
        10000))
        << "the recorded shortcut was never stored\n"
        << run.diagnosis();
    EXPECT_EQ(stored->second, 4096 + 512);

    // The new keys dictate into the field.
    ASSERT_TRUE(run.field->focus()) << "the text field did not get the focus back";
    // No grab probe here: a probe's own grab, at the moment the application
    // takes the new keys, would make the application's grab fail.
    spinFor(1500);
    ASSERT_TRUE(run.keys->press(kNewToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the new shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(kNewToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the new shortcut did not stop the recording";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    EXPECT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
        << "the sentence never reached the field\n"
        << run.diagnosis();

    // The old keys do nothing any more.
    EXPECT_FALSE(run.keys->isGrabbedElsewhere(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_FALSE(run.waitForCapture(true, 3000)) << "the old shortcut still starts a recording";
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ConfigurationPageEndToEndTest, LaunchOnLoginAddsAndRemovesTheAutostartEntry)
{
    const QString entry = QDir(run.desktop.configHome()).filePath(QStringLiteral("autostart/velmorandine.desktop"));
    ASSERT_FALSE(QFile::exists(entry));
    openConfiguration();
    const std::optional<AtspiNode> toggle = control(QStringLiteral("Launch on login"));
    ASSERT_TRUE(toggle) << "no launch-on-login switch on the page\n" << run.diagnosis();
    ASSERT_FALSE(accessibility->hasState(*toggle, AtspiClient::State::checked));

    ASSERT_TRUE(pressControl(*toggle));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(entry); }, 10000)) << "no autostart entry\n" << run.diagnosis();
    EXPECT_TRUE(waitUntil([&] { return accessibility->hasState(*toggle, AtspiClient::State::checked); }, 5000));
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Exec=")) << "the entry starts nothing";

    ASSERT_TRUE(pressControl(*toggle));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(entry); }, 10000)) << "the autostart entry stayed";
    EXPECT_TRUE(waitUntil([&] { return !accessibility->hasState(*toggle, AtspiClient::State::checked); }, 5000));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// Tab from the sidebar walks into each page; every stop a screen reader
// lands on is named as the bus reports it, and the what's-new card's close
// mark reads as "Dismiss", not as the group that holds it.
TEST_F(ConfigurationPageEndToEndTest, EveryTabStopOfThePagesIsNamedOnTheBus)
{
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    ASSERT_TRUE(
        waitUntil([&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
        << "the application never appeared on the accessibility bus";
    for (const QString& page : {QStringLiteral("Configuration"), QStringLiteral("Models library")}) {
        SCOPED_TRACE(page.toStdString());
        const std::optional<AtspiNode> entry = control(page);
        ASSERT_TRUE(entry) << "no " << page.toStdString() << " entry";
        ASSERT_TRUE(pressControl(*entry));
        QStringList path;
        std::optional<AtspiNode> before = accessibility->focused(*application);
        for (int tab = 0; tab < 12; ++tab) {
            ASSERT_TRUE(run.keys->press({QStringLiteral("Tab")}));
            std::optional<AtspiNode> now;
            ASSERT_TRUE(waitUntil(
                [&] {
                    now = accessibility->focused(*application);
                    return now && now != before;
                },
                5000))
                << "Tab moved the focus nowhere; it went " << path.join(QStringLiteral(" → ")).toStdString();
            const QString name = accessibility->name(*now);
            path << (name.isEmpty() ? QStringLiteral("(unnamed, role %1)").arg(accessibility->role(*now)) : name);
            before = now;
        }
        const std::string went = path.join(QStringLiteral(" → ")).toStdString();
        for (const QString& stop : path)
            EXPECT_FALSE(stop.startsWith(QStringLiteral("(unnamed"))) << "an unnamed stop; Tab went " << went;
        EXPECT_TRUE(path.contains(QStringLiteral("Dismiss"))) << "Tab went " << went;
        EXPECT_FALSE(path.contains(QStringLiteral("What's new"))) << "the group read as the stop; Tab went " << went;
    }
}
