// The Agent Plugins section of the Advanced page in the real running
// application, driven over the accessibility bus: Install puts the hook that
// runs the built brontel into Claude Code's own settings, keeps the user's
// entries there, and the row reads Installed once the application hears of it;
// the hook as written then carries a permission request to the chat surface.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

// Drives one long scenario: the fixture's SetUp fills a home directory and starts the desktop and
// the application, then the test walks from the settings window to an installed hook and runs it.
// Nodes are found by name in the accessibility tree and are worked either through their own action
// or by a pointer click at their screen position. `application` stays empty until the test finds
// the process on the bus, and the lookup helpers dereference it, so that step must come first. The
// final steps run the command read back from the settings file, so they need the install to be
// complete.
constexpr unsigned kLabelRole = 29;

// Returns an empty string on success and an error text otherwise, the convention of the writeMode
// callback, so that callback can pass the result straight on. A short write counts as a failure.
QString writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return QStringLiteral("could not write ") + path;
    return {};
}

/// Every hook command of one event in Claude Code's settings.
QStringList hookCommands(const QJsonObject& settings, const QString& event)
{
    // Missing keys turn into empty objects and arrays, so an absent file or event gives an empty
    // list. With the settings written in SetUp, Stop gives one command, "notify-send done", and
    // PermissionRequest gives none. A hook without a command adds an empty string.
    QStringList commands;
    for (const QJsonValue& group : settings.value(QLatin1String("hooks")).toObject().value(event).toArray())
        for (const QJsonValue& hook : group.toObject().value(QLatin1String("hooks")).toArray())
            commands << hook.toObject().value(QLatin1String("command")).toString();
    return commands;
}

class AgentPluginsEndToEndTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the body can use the
    // application and the accessibility client without checking them again.
    void SetUp() override
    {
        // Must be assigned before start(). The files go under the home directory of the desktop it
        // is handed, and the first step that fails ends it with that step's error text.
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            const QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            // Claude Code is installed, and its settings already hold an entry of the user's.
            const QString claude = QDir(desktop.home()).filePath(QStringLiteral(".local/bin/claude"));
            if (const QString failed = writeFile(claude, "#!/bin/sh\nexit 0\n"); !failed.isEmpty())
                return failed;
            // A newly created file has no execute bit, so without this the script could not be run
            // as a program.
            QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // Holds a setting and a hook that have nothing to do with permission requests. The
            // test looks for both after the install, so an install that wrote the file afresh
            // would fail it.
            return writeFile(QDir(desktop.home()).filePath(QStringLiteral(".claude/settings.json")),
                             R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"notify-send done"}]}]}})");
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        // The address comes from the test desktop's environment, not from this process's own,
        // which may belong to another session.
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    std::optional<AtspiNode> control(const QString& name, int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        // Each pass overwrites `found`, so a timeout returns the empty result of the last failed
        // lookup, and callers must test it before use.
        waitUntil([&] { return (found = accessibility->findControl(*application, name)).has_value(); }, timeoutMs);
        return found;
    }

    std::optional<AtspiNode> element(const QString& name, int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                // Skips labels, so a caption that bears the same name as the element it describes
                // is not returned in its place. Hidden nodes are skipped too.
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return accessibility->name(node) == name && accessibility->role(node) != kLabelRole &&
                           accessibility->hasState(node, AtspiClient::State::showing);
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    /// A showing label with this text (the row's "Installed").
    bool labelShows(const QString& text)
    {
        // Looks once without waiting, so the caller polls it. Text that exists in the tree but is
        // not showing does not count.
        return accessibility
            ->find(*application,
                   [&](const AtspiNode& node) {
                       return accessibility->name(node) == text &&
                              accessibility->hasState(node, AtspiClient::State::showing);
                   })
            .has_value();
    }

    bool press(const AtspiNode& node)
    {
        // Controls differ in the name of their action, so both are tried and the first one
        // accepted wins. If neither is, the failure lists what the node does offer.
        for (const QString& action : {QStringLiteral("Press"), QStringLiteral("Toggle")})
            if (accessibility->doAction(node, action))
                return true;
        ADD_FAILURE() << "no press action; it offers "
                      << accessibility->actionNames(node).join(QLatin1Char(',')).toStdString();
        return false;
    }

    bool click(QPoint point)
    {
        // Moving and clicking in one xdotool call puts the click at this screen position. True
        // means that xdotool succeeded, not that anything reacted to the click.
        return run.desktop.run(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                                QStringLiteral("click"), QStringLiteral("1")}) == 0;
    }

    std::optional<QRect> settingsWindow()
    {
        // Looks only at the application's direct children. The rectangle is a snapshot and does
        // not follow a window that moves later.
        for (const AtspiNode& window : accessibility->children(*application))
            if (accessibility->name(window) == QStringLiteral("Settings"))
                return accessibility->screenExtents(window);
        return std::nullopt;
    }

    /// Turns the wheel over the window until `node` lies wholly inside it.
    bool scrollIntoView(const AtspiNode& node, const QRect& window)
    {
        // The wheel acts on what lies under the pointer, here right of the centre: a window at x
        // 100 and 900 wide gives x 700.
        const QPoint middle(window.left() + window.width() * 2 / 3, window.center().y());
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QRect place = accessibility->screenExtents(node);
            // The whole node must fit, so one taller than the window can never pass. An empty
            // rectangle means there is no usable position yet.
            if (!place.isEmpty() && window.contains(place))
                return true;
            const bool below = place.center().y() > window.center().y();
            // X11 reports the wheel as buttons, 5 for down and 4 for up. A node centred at y 1200
            // in a window centred at y 400 is below, so the wheel turns down three steps.
            run.desktop.run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
                             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                             below ? QStringLiteral("5") : QStringLiteral("4")});
            // Waits for the scroll to take effect, since the next round would otherwise judge the
            // old position and turn too far. At the end of the scroll range nothing moves and the
            // wait just runs out.
            waitUntil([&] { return accessibility->screenExtents(node) != place; }, 1000);
        }
        return false;
    }

    QJsonObject claudeSettings() const
    {
        // Reads the file afresh on each call. A missing file or one that does not parse gives an
        // empty object, so polling can go on while the file is being replaced.
        QFile file(QDir(run.desktop.home()).filePath(QStringLiteral(".claude/settings.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // Declared first and therefore destroyed last: the accessibility client goes away before the
    // desktop whose bus it uses.
    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

TEST_F(AgentPluginsEndToEndTest, InstallPutsTheHookIntoClaudeCodeAndTheRowReadsInstalled)
{
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    ASSERT_TRUE(waitUntil(
        [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
        << "the application never appeared on the accessibility bus";
    const std::optional<AtspiNode> tab = control(QStringLiteral("Configuration"), 20000);
    ASSERT_TRUE(tab) << "no Configuration entry in a shown settings window\n" << run.diagnosis();
    ASSERT_TRUE(press(*tab));
    // This control serves as the sign that the page has changed; the node itself is not kept.
    ASSERT_TRUE(control(QStringLiteral("Launch on login"))) << "the configuration page did not show\n" << run.diagnosis();
    const std::optional<QRect> window = settingsWindow();
    ASSERT_TRUE(window) << "no settings window on the accessibility bus";
    const std::optional<AtspiNode> advanced = element(QStringLiteral("Advanced settings"));
    ASSERT_TRUE(advanced) << "no advanced card on the configuration page\n" << run.diagnosis();
    ASSERT_TRUE(scrollIntoView(*advanced, *window)) << "the advanced card never scrolled into the window";
    // The position is read again here because scrolling has moved the card since it was found.
    ASSERT_TRUE(click(accessibility->screenExtents(*advanced).center()));

    const std::optional<AtspiNode> install = control(QStringLiteral("Install the Claude Code plugin"), 20000);
    ASSERT_TRUE(install) << "no Claude Code row in the Agent Plugins section\n" << run.diagnosis();
    ASSERT_TRUE(press(*install));

    // Canonical paths resolve symbolic links, so the comparison below holds even if the hook names
    // the same program by another path.
    const QString brontel = QFileInfo(QStringLiteral(VELM_E2E_BRONTEL)).canonicalFilePath();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList commands = hookCommands(claudeSettings(), QStringLiteral("PermissionRequest"));
            return commands.size() == 1 && !commands.first().isEmpty();
        },
        60000))
        << "the hook never reached ~/.claude/settings.json\n"
        << run.diagnosis();
    const QJsonObject settings = claudeSettings();
    const QString command = hookCommands(settings, QStringLiteral("PermissionRequest")).first();
    // Must hold before the chop below: " claude" is 7 characters, so "/x/brontel claude" becomes
    // "/x/brontel".
    ASSERT_TRUE(command.endsWith(QStringLiteral(" claude"))) << command.toStdString();
    EXPECT_EQ(QFileInfo(command.chopped(7)).canonicalFilePath(), brontel) << "the hook runs the built brontel";
    EXPECT_EQ(settings.value(QLatin1String("model")).toString(), QStringLiteral("opus"));
    // The list comparison also fixes the order and the count: the user's command first, then the
    // installed one, exactly once.
    EXPECT_EQ(hookCommands(settings, QStringLiteral("Stop")),
              (QStringList{QStringLiteral("notify-send done"), command}))
        << "the user's own entry is kept";

    EXPECT_TRUE(waitUntil([&] { return run.app->log().contains(QStringLiteral("agent-installed received")); }, 30000))
        << "the application never heard of the install\n"
        << run.diagnosis();
    EXPECT_TRUE(waitUntil([&] { return labelShows(QStringLiteral("Installed")); }, 20000))
        << "the row does not read Installed\n"
        << run.diagnosis();

    // The agent runs the hook as written on a permission request: it reaches
    // the chat surface, and the click on Yes comes back on the hook's output.
    QFile event(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(event.open(QIODevice::ReadOnly));
    QProcess hook;
    hook.setProcessEnvironment(run.desktop.environment());
    hook.setWorkingDirectory(run.desktop.home());
    // The setting holds a whole command line, not a program with separate arguments, so a shell
    // has to split it.
    hook.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(event.readAll());
    // Gives the hook end-of-file on its input; a program that reads to the end would otherwise
    // wait for more.
    hook.closeWriteChannel();
    std::optional<AtspiNode> yes;
    ASSERT_TRUE(waitUntil(
        [&] {
            yes = accessibility->findControl(*application, QStringLiteral("Yes"));
            // A button can be in the tree before it has a place on the screen, and the click below
            // needs a real position.
            return yes && !accessibility->screenExtents(*yes).isEmpty();
        },
        20000))
        << "the request never reached the chat surface: " << hook.readAllStandardError().toStdString() << "\n"
        << run.diagnosis();
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*yes).center()));
    ASSERT_TRUE(waitUntil([&] { return hook.state() == QProcess::NotRunning; }, 20000)) << "the hook still waits";
    EXPECT_EQ(hook.exitCode(), 0) << hook.readAllStandardError().toStdString();
    // Compared as exact text, so a different key order, an added space or a trailing newline fails
    // as well.
    EXPECT_EQ(hook.readAllStandardOutput().toStdString(),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

} // namespace
