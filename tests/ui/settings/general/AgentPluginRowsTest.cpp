// The agent plugin rows on scripted agents, and an install through a real
// shell whose cancel must end the programs the shell started too.
#include "ui/settings/general/AgentPluginRows.h"

#include "agent/AgentPlugin.h"
#include "agent/InstallProcess.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>


namespace velm {
namespace {

/// An agent whose install runs a shell script in an InstallProcess.
class ScriptedAgent final : public AgentPlugin {
public:
    // Without a script, install() only counts its calls, which is enough for tests about the rows.
    ScriptedAgent(QString id, bool cli, QString script = {}) : m_id(std::move(id)), m_cli(cli), m_script(std::move(script)) {}

    QString id() const override { return m_id; }
    QString name() const override { return m_id.toUpper(); }
    bool cliInstalled() const override { return m_cli; }
    bool pluginInstalled() const override { return m_plugin; }
    // There is no separate flag: an install is running exactly as long as the process object is
    // held.
    bool isInstalling() const override { return bool(m_process); }
    QString installedVersion() const override { return installed; }
    QString latestVersion() const override { return latest; }
    std::optional<qint64> runningProcessId() const override
    {
        return m_process ? std::optional<qint64>(m_process->processId()) : std::nullopt;
    }
    void install() override
    {
        // Counted before the early return, so a press that starts nothing, because an install is
        // running or there is no script, is still seen.
        ++installs;
        if (m_process || m_script.isEmpty())
            return;
        m_process = std::make_unique<InstallProcess>();
        QObject::connect(m_process.get(), &QProcess::finished, this, [this] {
            // This runs inside the process's own finished signal, so the object must not be
            // deleted on the spot. Releasing it first also makes isInstalling() false before
            // changed() tells the rows to look again.
            m_process.release()->deleteLater();
            emit changed();
        });
        m_process->start(QStringLiteral("/bin/sh"), {m_script});
        // Blocks for up to 5 seconds until the shell has started, so that the process id can be
        // read by whoever reacts to changed().
        m_process->waitForStarted(5000);
        emit changed();
    }
    void refresh() override { ++refreshes; }
    void cancelInstall() override
    {
        // Only asks the group to end. The process is let go when finished arrives, so
        // isInstalling() stays true for a while after a cancel.
        if (m_process)
            m_process->terminateGroup();
    }

    void setCli(bool cli)
    {
        m_cli = cli;
        emit changed();
    }
    void setPlugin(bool plugin)
    {
        m_plugin = plugin;
        emit changed();
    }

    // Plain fields that send no signal. A test that sets them must emit changed() itself or call a
    // setter that does.
    QString installed;
    QString latest;
    int installs = 0;
    int refreshes = 0;

private:
    QString m_id;
    bool m_cli;
    QString m_script;
    bool m_plugin = false;
    std::unique_ptr<InstallProcess> m_process;
};

struct ScriptedInstaller final : AgentPluginInstaller {
    // The pointers are not owned, so the agents have to outlive the installer's users.
    QList<AgentPlugin*> agents() const override { return list; }
    QList<AgentPlugin*> list;
};

TEST(AgentPluginVersionTest, ComparesNumbersPartByPartAndIgnoresWhatDoesNotParse)
{
    struct Case {
        const char* installed;
        const char* latest;
        bool update;
    };
    // Parts are compared as numbers, so 1.2 is older than 1.10 although text order says otherwise.
    // A further part makes 1.2.1 newer than 1.2. If either side does not parse, as with an empty
    // text, 1.x, v2 or 1..2, no update is offered.
    const Case cases[] = {{"1.2", "1.10", true},  {"1.10", "1.2", false}, {"1.2", "1.2", false},
                          {"1.2", "1.2.1", true}, {"1.2.0", "1.2", false}, {"", "1.0", false},
                          {"1.x", "2.0", false},  {"1.0", "v2", false},    {"1..2", "1.3", false}};
    for (const Case& c : cases)
        EXPECT_EQ(AgentPlugin::isNewerPluginVersion(QLatin1String(c.installed), QLatin1String(c.latest)), c.update)
            << c.installed << " → " << c.latest;
}

TEST(AgentPluginRowsTest, SectionListsOnlyAgentsWithTheirProgramAndRefreshesAll)
{
    ScriptedAgent claude(QStringLiteral("claude-code"), false);
    ScriptedAgent codex(QStringLiteral("codex"), true);
    ScriptedAgent gemini(QStringLiteral("gemini"), true);
    ScriptedInstaller installer;
    installer.list = {&claude, &codex, &gemini};
    NotificationCenter bus;
    // Declared last, so the page and the section it owns go before the bus, the installer and the
    // agents they refer to.
    QWidget page;
    auto* section = new AgentPluginSection(installer, bus, &page);
    page.show();
    // This agent has no program and gets no row, yet it must be refreshed as well.
    EXPECT_EQ(claude.refreshes, 1) << "every agent refreshes when the page shows";
    ASSERT_EQ(section->rows().size(), 2);
    EXPECT_EQ(&section->rows()[0]->agent(), &codex);
    EXPECT_EQ(&section->rows()[1]->agent(), &gemini);

    bus.post(QString(notifications::agentPluginInstalled));
    EXPECT_EQ(claude.refreshes, 2);
    claude.setCli(true);
    ASSERT_TRUE(test::waitUntil([&] { return section->rows().size() == 3; }));
    // The new row comes first because rows follow the installer's order and not the order in which
    // programs turn up.
    EXPECT_EQ(&section->rows()[0]->agent(), &claude);

    for (ScriptedAgent* agent : {&claude, &codex, &gemini})
        agent->setCli(false);
    ASSERT_TRUE(test::waitUntil([&] { return section->rows().isEmpty(); }));
    EXPECT_FALSE(section->isSectionShown()) << "no heading and no card";
}

TEST(AgentPluginRowsTest, RowShowsInstallInstalledAndUpdate)
{
    ScriptedAgent agent(QStringLiteral("codex"), true);
    AgentPluginRow row(agent);
    row.show();
    EXPECT_TRUE(row.installButton()->isVisible());
    EXPECT_FALSE(row.installedLabel()->isVisible());
    agent.installed = QStringLiteral("1.2");
    agent.latest = QStringLiteral("1.2");
    agent.setPlugin(true);
    EXPECT_TRUE(row.installedLabel()->isVisible());
    EXPECT_FALSE(row.updateButton()->isVisible());
    EXPECT_FALSE(row.installButton()->isVisible());
    agent.latest = QStringLiteral("1.10");
    // Setting latest alone tells the row nothing, so the signal is sent by hand. 1.10 is then
    // newer than the installed 1.2.
    emit agent.changed();
    EXPECT_TRUE(row.updateButton()->isVisible());
    row.updateButton()->click();
    EXPECT_EQ(agent.installs, 1) << "Update runs the same install";
}

/// Running, not a zombie waiting to be reaped.
bool processExists(qint64 pid)
{
    // Linux keeps this file for as long as the process is in its table, so failing to open it is
    // taken to mean that the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the program's name, which stands in brackets and may itself contain
    // brackets or spaces, so the search is for the last one. In "42 (sleep) S 1" the letter lies
    // two places after it.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

TEST(AgentPluginRowsTest, CancellingAnInstallEndsTheProgramsItStarted)
{
    test::TempDir dir;
    const QString childPidFile = dir.filePath(QStringLiteral("child.pid"));
    // The shell starts a long child and waits for it, as an installer would.
    const QString script = dir.write(QStringLiteral("install.sh"),
                                     QStringLiteral("sleep 300 &\necho $! > '%1'\nwait\n").arg(childPidFile).toUtf8());
    ScriptedAgent agent(QStringLiteral("codex"), true, script);
    AgentPluginRow row(agent);
    row.show();
    row.installButton()->click();
    ASSERT_TRUE(agent.isInstalling());
    EXPECT_TRUE(row.spinner()->isVisible());
    EXPECT_FALSE(row.installButton()->isVisible());
    // The shell creates the file before echo fills it, so the wait is for content and not merely
    // for the file to exist.
    ASSERT_TRUE(test::waitUntil([&] { return QFile(childPidFile).size() > 0; }));
    const qint64 child = dir.read(QStringLiteral("child.pid")).trimmed().toLongLong();
    ASSERT_GT(child, 0);
    // The child must be running at this point, or its absence after the cancel would prove
    // nothing.
    ASSERT_TRUE(processExists(child));

    row.spinner()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !agent.isInstalling(); }));
    // The child sleeps for 300 seconds, so if it is gone within 3 it was ended and did not run out
    // by itself. It is checked apart from the shell, whose end alone would not stop it.
    EXPECT_TRUE(test::waitUntil([&] { return !processExists(child); }, 3000)) << "the sleeping child still runs";
    EXPECT_TRUE(row.installButton()->isVisible());
}

} // namespace
} // namespace velm
