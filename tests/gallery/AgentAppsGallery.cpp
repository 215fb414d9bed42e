/*
 * Shoots the agent plugin rows, the meeting agent panel and the bot chooser while real catalogue
 * and manager objects work on throwaway directories. Each scene first writes the files its state
 * depends on, such as stub programs, settings and stored blobs, and points the options at them. It
 * then starts the work, waits in the event loop until the wanted state is reported, lets the
 * layout settle and calls shoot. The scenes share helpers but no objects, and each removes its
 * temporary directory at the end.
 */
#include "AgentAppsGallery.h"

#include "agent/AgentCLIInstaller.h"
#include "agent/AgentPanelController.h"
#include "agent/AgentPluginCatalog.h"
#include "ui/settings/general/AgentPluginRows.h"
#include "ui/settings/general/GrokBotChooser.h"
#include "ui/settings/general/MeetingAgentPanel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

// Writes one file below the temporary root and returns its full path. Missing parent directories
// are created first, so a name like "home/.local/bin/claude" works in an empty root. If the file
// cannot be opened, nothing is reported and the path is returned all the same.
QString write(const QTemporaryDir& root, const QString& name, const QByteArray& contents, bool executable = false)
{
    const QString path = root.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    file.close();
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

/// Waits for a state the picture shows; a picture without it is still written.
template <typename Condition> void waitFor(Condition condition, int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, so the signals and timers that bring the
    // state about can still arrive. A plain sleep would block them.
    if (!QTest::qWaitFor(condition, timeoutMs))
        qWarning("agent apps gallery: a state did not arrive in time");
}

// Call this once per holder, because it installs the holder's layout. The content becomes a child
// of the holder and is deleted with it.
QWidget* holderFor(QWidget& holder, QWidget* content)
{
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(16, 8, 16, 16);
    column->addWidget(content);
    return content;
}

// Sizes the holder twice because the size hint can change once the widget has been shown and laid
// out. Call it again whenever the content has changed, or the picture keeps the old height.
void settleAgentApps(QWidget& holder)
{
    holder.resize(480, holder.sizeHint().height());
    holder.show();
    QTest::qWait(50);
    holder.resize(480, holder.sizeHint().height());
    QTest::qWait(30);
}

/// Claude Code whose settings cannot be read (the install failed), Codex
/// installed, Grok installing (its hook install waits), OpenCode and Pi
/// detected with no Linux install.
void shootPluginRows(const SoundAdvancedShootFunction& shoot)
{
    QTemporaryDir root;
    // Each program is an empty shell script: it can be found and run, prints nothing and exits
    // with 0.
    for (const char* program : {"home/.local/bin/claude", "home/.local/bin/codex", "home/.grok/bin/grok",
                                "home/.opencode/bin/opencode", "home/.local/bin/pi"})
        write(root, QLatin1String(program), "#!/bin/sh\n", true);
    write(root, QStringLiteral("home/.claude/settings.json"), "{ not json");
    write(root, QStringLiteral("home/.codex/hooks.json"),
          R"({"hooks":{"Stop":[{"hooks":[{"command":"/usr/bin/brontel codex"}]}]}})");
    // Stands in for the shipped script: fails like it on Claude's settings, waits for Grok.
    const QString script =
        write(root, QStringLiteral("hook.py"),
              "import sys, time\n"
              "if sys.argv[1] == 'grok':\n    time.sleep(600)\n"
              "print('install-agent-hook: ~/.claude/settings.json is not valid JSON; left untouched',"
              " file=sys.stderr)\nsys.exit(1)\n");
    AgentPluginCatalog::Options options;
    // Starts empty rather than as a copy of the system environment, so HOME leads to the temporary
    // directory and no other variable of the machine gets through.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    options.environment = environment;
    options.hookScript = script;
    options.brontel = QStringLiteral("/bin/true");
    // Declared before the holder, so the section that uses the catalogue is destroyed first.
    AgentPluginCatalog catalog(options);
    NotificationCenter bus;
    QWidget holder;
    holderFor(holder, new AgentPluginSection(catalog, bus, &holder));
    // True once no entry is refreshing. It ignores installs, so it can hold while Grok is still
    // installing.
    const auto detected = [&] {
        for (AgentPlugin* agent : catalog.agents())
            if (catalog.entry(agent->id())->isRefreshing())
                return false;
        return true;
    };
    waitFor(detected, 30000);
    settleAgentApps(holder);
    AgentPluginEntry& claude = *catalog.entry(QStringLiteral("claude-code"));
    claude.install();
    waitFor([&] { return !claude.isInstalling() && !claude.isRefreshing(); }, 30000);
    catalog.entry(QStringLiteral("grok"))->install();
    waitFor(detected, 30000);
    settleAgentApps(holder);
    shoot(QStringLiteral("agent-plugin-rows"), QStringLiteral("failed-installed-installing-unavailable"), holder);
    // Ends the sleeping install before the catalogue and the directory holding its script are
    // destroyed.
    catalog.entry(QStringLiteral("grok"))->cancelInstall();
    waitFor([&] { return !catalog.entry(QStringLiteral("grok"))->isInstalling(); }, 30000);
}

// One meeting agent panel with all it stands on. Members are destroyed from the bottom up: the
// holder takes the panel with it before the controller, the manager and the defaults go, and the
// directory goes last.
struct PanelStage {
    QTemporaryDir root;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AgentCLIInstaller installer;
    std::unique_ptr<AgentMCPManager> manager;
    std::unique_ptr<AgentPanelController> controller;
    QWidget holder;
    MeetingAgentPanel* panel = nullptr;

    // `agents` decides whether any agent application appears to be installed. `companion` is the
    // body of the shell script that plays the companion program; when it is empty no script is
    // written. The constructor returns after the manager's first refresh, or after 30 seconds
    // without one.
    PanelStage(bool agents, const QByteArray& companion)
    {
        if (agents) {
            QDir().mkpath(root.filePath(QStringLiteral("home/.config/Claude")));
            QDir().mkpath(root.filePath(QStringLiteral("home/.codex")));
        }
        AgentMCPManager::Options options;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        options.environment = environment;
        // The path is listed even when no script is written there, and the
        // "not-available-on-linux" picture depends on that.
        options.cliCandidates = {root.filePath(QStringLiteral("cli/velmorandine"))};
        if (!companion.isEmpty())
            write(root, QStringLiteral("cli/velmorandine"), "#!/bin/sh\n" + companion + "\n", true);
        // Captures the flag by value, so the function stays usable after the constructor has
        // returned.
        options.hasDesktopEntry = [agents](const QString& id) { return agents && id == u"cursor"; };
        manager = std::make_unique<AgentMCPManager>(defaults, installer, options);
        controller = std::make_unique<AgentPanelController>(*manager, defaults);
        panel = new MeetingAgentPanel(*controller, &holder);
        holderFor(holder, panel);
        settleAgentApps(holder);
        waitFor([&] { return manager->hasRefreshed(); }, 30000);
        // The holder was already sized before the refresh; its result can change the rows, so it
        // is measured again.
        settleAgentApps(holder);
    }
    void flip(AgentMCPClient client, bool on) { controller->setToggle(client, on); }
};

// Each block has its own stage, destroyed at the closing brace, so no connection or notice reaches
// the next picture.
void shootAgentPanel(const SoundAdvancedShootFunction& shoot)
{
    {
        PanelStage stage(false, {});
        shoot(QStringLiteral("meeting-agent-panel"), QStringLiteral("no-agents"), stage.holder);
    }
    {
        // The companion waits until it is told to go: Cursor stays connecting.
        PanelStage stage(true, "while [ ! -e \"$0.go\" ]; do sleep 0.05; done");
        stage.flip(AgentMCPClient::cursor, true);
        waitFor([&] { return stage.controller->busyIndicator().has_value(); }, 5000);
        settleAgentApps(stage.holder);
        shoot(QStringLiteral("meeting-agent-panel"), QStringLiteral("cursor-connecting"), stage.holder);
        // In the script $0 is its own path, so the file it looks for every 0.05 seconds is
        // cli/velmorandine.go. Its existence is enough, even empty; the loop ends and the script
        // exits with 0. The file stays, so a later run of the script does not wait.
        write(stage.root, QStringLiteral("cli/velmorandine.go"), "");
        waitFor([&] { return !stage.manager->busy(); }, 30000);
        stage.flip(AgentMCPClient::claudeDesktop, true);
        waitFor([&] { return !stage.manager->busy() && stage.controller->rowNotice(); }, 30000);
        settleAgentApps(stage.holder);
        shoot(QStringLiteral("meeting-agent-panel"), QStringLiteral("connected-restart-notice"), stage.holder);
    }
    {
        PanelStage stage(true, "echo 'cursor is not set up' >&2; exit 1");
        stage.flip(AgentMCPClient::cursor, true);
        // Not being busy is also true before the work has begun, so the outcome is required as
        // well.
        waitFor([&] { return !stage.manager->busy() && stage.manager->lastOutcome(); }, 30000);
        settleAgentApps(stage.holder);
        shoot(QStringLiteral("meeting-agent-panel"), QStringLiteral("failed"), stage.holder);
    }
    {
        PanelStage stage(true, {});
        stage.flip(AgentMCPClient::cursor, true);
        waitFor([&] { return !stage.manager->busy() && stage.manager->lastOutcome(); }, 30000);
        settleAgentApps(stage.holder);
        shoot(QStringLiteral("meeting-agent-panel"), QStringLiteral("not-available-on-linux"), stage.holder);
    }
}

// Encodes five bits per character, highest bits first, in lower case and without "=" padding. For
// "me", 0x6d 0x65, the groups are 01101, 10101, 10010 and a last single 1 filled up to 10000: 13,
// 21, 18 and 16, giving "nvsq".
QString base32(const QByteArray& bytes)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // The cast keeps bytes from 0x80 up from being sign-extended over the bits already held.
        // At most four bits are left from the round before, so no more than twelve matter; older
        // ones are masked off or shifted out.
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    if (bits > 0)
        text += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return text;
}

/// The chooser over a settings-sized window, with three bots and with none
/// (the card as it would show an emptied roster).
void shootBotChooser(const SoundAdvancedShootFunction& shoot)
{
    for (const bool withBots : {true, false}) {
        QTemporaryDir store;
        // Writes one stored value: the file name is the encoded key plus ".blob". The value is
        // pasted into the JSON as it is, so a string must bring its own quotes, as "\"me\"" does.
        const auto put = [&](const QString& key, const QByteArray& value) {
            write(store, base32(key.toUtf8()) + QStringLiteral(".blob"), "{\"value\":" + value + "}");
        };
        // The value "me" is also part of the next key, "account.me.roster"; change both together.
        put(QStringLiteral("sand.client.slice.client-meta.account-slot"), "\"me\"");
        put(QStringLiteral("sand.client.slice.account.me.roster.last-roster"),
            R"({"rows":[{"id":"notes","name":"Meeting notes"},{"id":"research","name":"Research"},{"id":"x"}]})");
        UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
        defaults.setValue(QLatin1String(AgentMCPManager::kGrokBotPinnedKey), QStringLiteral("research"));
        AgentCLIInstaller installer;
        AgentMCPManager::Options options;
        options.grokBotStore = store.path();
        options.hasDesktopEntry = [](const QString&) { return false; };
        AgentMCPManager manager(defaults, installer, options);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(640, 520);
        auto* overlay = new GrokBotChooserOverlay(manager, &window);
        window.show();
        manager.reloadGrokBots();
        if (!withBots) {
            // Grok Bot's roster emptied while the chooser is open.
            QDir(store.path()).removeRecursively();
            manager.refresh();
        }
        // With bots the condition is true at once and nothing is waited for. Only the emptied
        // roster needs the refresh to finish.
        waitFor([&] { return withBots || manager.hasRefreshed(); }, 30000);
        QTest::qWait(50);
        // The overlay may have no card, hence the check. The card is told to follow only after the
        // content is final, and the short wait lets that take effect before the shot.
        if (overlay->card())
            overlay->card()->follow();
        QTest::qWait(30);
        shoot(QStringLiteral("grok-bot-chooser"), withBots ? QStringLiteral("bots") : QStringLiteral("empty"), window);
    }
}

} // namespace

void shootAgentApps(const SoundAdvancedShootFunction& shoot, ColorScheme)
{
    shootPluginRows(shoot);
    shootAgentPanel(shoot);
    shootBotChooser(shoot);
}

} // namespace velm::gallery
