/*
 * Finds out which agent applications are present, connects them to or disconnects them from the
 * velmorandine MCP server, and hands meetings over to them. The work that waits on other programs
 * runs in coroutines on the caller's event loop, and `changed` tells the interface to read the
 * state again. Connecting and disconnecting go through the command-line program where the client
 * has a name there, and are otherwise just remembered in the user defaults. `m_busy` admits one
 * such operation at a time, and `m_connectionRevision` keeps a slower refresh from overwriting its
 * result. Coroutines that use members after waiting hold a copy of `m_alive` and stop once the
 * manager is gone.
 */
#include "agent/AgentMCPManager.h"

#include "agent/AgentCLIInstaller.h"
#include "agent/AgentPromptDelivery.h"
#include "agent/DesktopEntryLauncher.h"
#include "agent/InstallProcess.h"
#include "agent/MeetingHandOff.h"
#include "platform/ApplicationIdentity.h"
#include "platform/linux/DesktopFileApplications.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

namespace velm {

namespace {

// The raw value is what storeClients writes, so changing one makes a remembered connection
// unreadable. A null last member means that the command-line program cannot install for this
// client, and its connection is kept in the user defaults instead.
constexpr AgentMCPClientInfo kClients[] = {
    {AgentMCPClient::grokBot, "grokBot", "Grok Bot", "com.anysphere.sand", nullptr},
    {AgentMCPClient::claudeDesktop, "claudeDesktop", "Claude", "com.anthropic.claudefordesktop", "claude-desktop"},
    {AgentMCPClient::codex, "codex", "ChatGPT", "com.openai.codex", "codex"},
    {AgentMCPClient::cursor, "cursor", "Cursor", "com.todesktop.230313mzl4w4u92", "cursor"},
};

constexpr qint64 kConfigSizeLimit = qint64(4) << 20;

/// Text of a program's output for the user: valid UTF-8 or replaced, cut short.
QString outputText(const QByteArray& bytes)
{
    // The bytes are cut before decoding, so a character split at the 64 KiB mark turns into a
    // replacement character. The ellipsis comes on top of kMaxMessageChars.
    QString text = QString::fromUtf8(bytes.left(64 * 1024)).trimmed();
    if (text.size() > AgentMCPManager::kMaxMessageChars)
        text = text.left(AgentMCPManager::kMaxMessageChars) + QStringLiteral("…");
    return text;
}

// A file that cannot be read, is not JSON or holds something other than an object gives the same
// empty result; callers take it as "server not listed".
std::optional<QJsonObject> readClientConfigObject(const QString& path)
{
    try {
        const QJsonDocument document = QJsonDocument::fromJson(readFileContents(path, kConfigSizeLimit));
        if (document.isObject())
            return document.object();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The isFile() test is needed because folders usually carry the executable bit too.
bool isExecutableCompanion(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

// Without a configured list, the running executable counts as the own program, so that locateCLI
// does not take this application for its command-line companion.
AgentMCPManager::AgentMCPManager(UserDefaults& defaults, AgentCLIInstaller& cliInstaller, Options options,
                                 QObject* parent)
    : QObject(parent), m_defaults(defaults), m_cliInstaller(cliInstaller), m_options(std::move(options))
{
    if (m_options.ownPrograms.isEmpty()) {
        m_options.ownPrograms << QStringLiteral("/proc/self/exe");
        if (QCoreApplication::instance())
            m_options.ownPrograms << QCoreApplication::applicationFilePath();
    }
}

AgentMCPManager::AgentMCPManager(UserDefaults& defaults, AgentCLIInstaller& cliInstaller)
    : AgentMCPManager(defaults, cliInstaller, Options())
{
}

// Waiting coroutines share this flag and test it when they resume, before they touch a member.
AgentMCPManager::~AgentMCPManager()
{
    *m_alive = false;
}

std::span<const AgentMCPClientInfo> AgentMCPManager::clients()
{
    return kClients;
}

// The result of the search is dereferenced unchecked, so every enumerator needs a row in kClients.
// The reference points into that static table and stays valid across a co_await.
const AgentMCPClientInfo& AgentMCPManager::info(AgentMCPClient client)
{
    return *std::find_if(std::begin(kClients), std::end(kClients),
                         [client](const AgentMCPClientInfo& info) { return info.client == client; });
}

std::optional<AgentMCPClient> AgentMCPManager::clientFromRawValue(const QString& rawValue)
{
    for (const AgentMCPClientInfo& info : kClients)
        if (rawValue == QLatin1String(info.rawValue))
            return info.client;
    return std::nullopt;
}

// The configured environment goes first, so that file lookups use the same HOME as the programs
// started with it.
QString AgentMCPManager::home() const
{
    const QString home = m_options.environment.value(QStringLiteral("HOME"));
    return home.isEmpty() ? QDir::homePath() : home;
}

// One installed desktop file among the identity's IDs is enough. When `hasDesktopEntry` is set it
// decides alone, and the `continue` keeps the disk from being searched.
bool AgentMCPManager::isDesktopEntryInstalled(const AgentMCPClientInfo& info) const
{
    const ApplicationIdentityEntry* identity = ApplicationIdentity::entry(QLatin1String(info.bundleIdentifier));
    if (!identity)
        return false;
    for (const QString& id : identity->desktopFileIds) {
        if (m_options.hasDesktopEntry) {
            if (m_options.hasDesktopEntry(id))
                return true;
            continue;
        }
        for (const QString& folder : DesktopFileApplications::defaultSearchFolders())
            if (QFileInfo::exists(QDir(folder).filePath(id + QStringLiteral(".desktop"))))
                return true;
    }
    return false;
}

// Tries the identity's desktop IDs in order until one launches; false means that none did or that
// the application is not installed.
bool AgentMCPManager::open(const QUrl& link, AgentMCPClient client) const
{
    const ApplicationIdentityEntry* identity = ApplicationIdentity::entry(QLatin1String(info(client).bundleIdentifier));
    if (!identity || !isDesktopEntryInstalled(info(client)))
        return false;
    for (const QString& id : identity->desktopFileIds) {
        const bool opened = m_options.launchWith ? m_options.launchWith(link, id) : openWithDesktopEntry(link, id);
        if (opened)
            return true;
    }
    return false;
}

// Canonical paths resolve symbolic links, so a link in /usr/local/bin that leads to this
// application is recognised as well. A path that does not exist has an empty canonical form and is
// never a match.
bool AgentMCPManager::isOwnProgram(const QString& path) const
{
    const QString candidate = QFileInfo(path).canonicalFilePath();
    if (candidate.isEmpty())
        return false;
    return std::any_of(m_options.ownPrograms.begin(), m_options.ownPrograms.end(),
                       [&](const QString& own) { return QFileInfo(own).canonicalFilePath() == candidate; });
}

// Looks at the fixed places first and starts a login shell only when none of them holds a usable
// program. A configured candidate list replaces the default places entirely.
QCoro::Task<std::optional<QString>> AgentMCPManager::locateCLI()
{
    QStringList candidates = m_options.cliCandidates;
    if (candidates.isEmpty())
        candidates = {QStringLiteral("/usr/local/bin/velmorandine"), QStringLiteral("/opt/homebrew/bin/velmorandine"),
                      home() + QStringLiteral("/.local/bin/velmorandine"),
                      home() + QStringLiteral("/.cargo/bin/velmorandine")};
    for (const QString& candidate : std::as_const(candidates))
        if (isExecutableCompanion(candidate) && !isOwnProgram(candidate))
            co_return candidate;
    // Copied before waiting, because `m_alive` itself must not be read once the manager may be
    // gone.
    const auto alive = m_alive;
    auto lookingUp = lookUpInLoginShell(QStringLiteral("velmorandine"));
    const std::optional<QString> found = co_await std::move(lookingUp);
    // On this desktop "velmorandine" on the search path is usually this very application.
    if (!*alive || !found || isOwnProgram(*found))
        co_return std::nullopt;
    co_return found;
}

// Takes `name` by value because the coroutine can outlive the caller's string. After the first
// wait it uses locals alone, so it needs no `m_alive` check.
QCoro::Task<std::optional<QString>> AgentMCPManager::lookUpInLoginShell(QString name)
{
    // Nothing here blocks: a shell slow to start, to answer or to end only
    // delays this task, never the main thread.
    OwnedInstallProcess process(new InstallProcess());
    process->setProcessEnvironment(m_options.environment);
    process->setStandardErrorFile(QProcess::nullDevice());
    const std::chrono::milliseconds limit = m_options.shellLimit;
    // The name goes to the shell as a positional parameter, never as code.
    auto starting = process->startWithin(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-lc"), QStringLiteral("command -v \"$1\""), QStringLiteral("sh"), name}, limit);
    const bool started = co_await std::move(starting);
    bool finished = false;
    if (started) {
        // The limit applies to the start and then again to the run, so the whole lookup can take
        // about twice `shellLimit`.
        auto waiting = qCoro(*process).waitForFinished(limit);
        finished = co_await std::move(waiting);
    }
    // A shell that could not be started ends up here as well, with the same log line.
    if (!finished) {
        logError(QStringLiteral("[AgentMCP] login shell took over %1s to find %2, gave up")
                     .arg(double(limit.count()) / 1000.0)
                     .arg(name));
        co_return std::nullopt;
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return std::nullopt;
    const QByteArray output = process->readAllStandardOutput().left(4096);
    const QString text = QString::fromUtf8(output).trimmed();
    // `command -v` prints a bare word for a builtin and a definition for an alias, and a login
    // profile may print text of its own first. Output that does not begin with a slash is
    // therefore refused, as is a path that is not valid UTF-8.
    if (text.isEmpty() || text.contains(QChar::ReplacementCharacter) || !text.startsWith(u'/'))
        co_return std::nullopt;
    co_return text;
}

// An empty result means success; otherwise the text is the failure to show to the user. The
// arguments are taken by value because they are used again after waiting.
QCoro::Task<std::optional<QString>> AgentMCPManager::runCLI(QString path, QStringList arguments)
{
    OwnedInstallProcess process(new InstallProcess());
    process->setProcessEnvironment(m_options.environment);
    // Standard output is dropped; failures are described from standard error.
    process->setStandardOutputFile(QProcess::nullDevice());
    const std::chrono::milliseconds limit = m_options.commandLimit;
    const std::chrono::milliseconds grace = m_options.terminateGrace;
    auto starting = process->startWithin(path, arguments, limit);
    if (const bool started = co_await std::move(starting); !started)
        co_return process->errorString();
    auto waiting = qCoro(*process).waitForFinished(limit);
    const bool finished = co_await std::move(waiting);
    if (!finished) {
        logError(QStringLiteral("[AgentMCP] %1 %2 still running after %3 s, ending it")
                     .arg(QFileInfo(path).fileName(), arguments.join(u' '))
                     .arg(limit.count() / 1000));
        // Asks the process group to end first, and kills it only if it is still running after the
        // grace period. The caller gets the timeout message either way.
        process->terminateGroup();
        auto ending = qCoro(*process).waitForFinished(grace);
        if (const bool ended = co_await std::move(ending); !ended)
            process->killGroup(); // and, should it linger still, the disposer lets it go later
        co_return tr("The command-line program did not answer in time.");
    }
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0)
        co_return std::nullopt;
    const QString errors = outputText(process->readAllStandardError());
    if (!errors.isEmpty())
        co_return errors;
    // Used when the program failed silently: exit status 2 gives "exit code 2", and a crash gives
    // "exit code -1".
    co_return QStringLiteral("exit code %1")
        .arg(process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1);
}

bool AgentMCPManager::configListsServer(AgentMCPClient client) const
{
    const QDir folder(home());
    // A missing or wrongly typed "mcpServers" turns into an empty object, so it reads as not
    // listed.
    const auto listsServer = [](const std::optional<QJsonObject>& config) {
        return config && config->value(QLatin1String("mcpServers")).toObject().contains(QLatin1String("velmorandine"));
    };
    switch (client) {
    case AgentMCPClient::claudeDesktop:
        return listsServer(
            readClientConfigObject(folder.filePath(QStringLiteral(".config/Claude/claude_desktop_config.json"))));
    case AgentMCPClient::cursor:
        return listsServer(readClientConfigObject(folder.filePath(QStringLiteral(".cursor/mcp.json"))));
    // The TOML file is searched as text, not parsed, so the table header counts only in exactly
    // this spelling.
    case AgentMCPClient::codex:
        try {
            return QString::fromUtf8(
                       readFileContents(folder.filePath(QStringLiteral(".codex/config.toml")), kConfigSizeLimit))
                .contains(QLatin1String("[mcp_servers.velmorandine]"));
        } catch (const std::exception&) {
            return false;
        }
    // No config file is consulted for this client; runRefresh relies on the remembered set for it.
    case AgentMCPClient::grokBot: return false;
    }
    return false;
}

// Names that no longer match a row in kClients are skipped, so old or foreign entries do no harm.
QSet<AgentMCPClient> AgentMCPManager::storedClients() const
{
    QSet<AgentMCPClient> clients;
    for (const QString& raw : m_defaults.stringListValue(QLatin1String(kStoredClientsKey)))
        if (const auto client = clientFromRawValue(raw))
            clients.insert(*client);
    return clients;
}

void AgentMCPManager::storeClients(const QSet<AgentMCPClient>& clients)
{
    QStringList raw;
    for (AgentMCPClient client : clients)
        raw << QLatin1String(info(client).rawValue);
    // A QSet has no fixed order; sorting makes equal sets write equal lists.
    raw.sort();
    m_defaults.setValue(QLatin1String(kStoredClientsKey), raw);
}

// Grok Bot's link is opened through its desktop entry, the others' through the default handler or
// the `openLink` hook. The prompt is delivered only after the link has opened, and only if a
// delivery object is set.
bool AgentMCPManager::handOff(const QUuid& meeting, const std::optional<QString>& title, AgentMCPClient client)
{
    std::optional<QString> bot;
    if (client == AgentMCPClient::grokBot)
        bot = MeetingHandOff::grokBotFor(GrokBotStore::read(m_options.grokBotStore.isEmpty()
                                                                ? GrokBotStore::defaultFolder()
                                                                : m_options.grokBotStore),
                                         grokBotPinnedID());
    const MeetingHandOff::Launch launch = MeetingHandOff::launch(client, meeting, title, m_cliPath, bot);
    bool opened = false;
    if (client == AgentMCPClient::grokBot)
        opened = open(launch.link, client);
    else
        opened = m_options.openLink ? m_options.openLink(launch.link) : openWithDefaultHandler(launch.link);
    if (!opened) {
        logError(MeetingHandOff::launchFailure(client));
        return false;
    }
    if (m_delivery)
        m_delivery->deliver(client, launch.pastedPrompt);
    return true;
}

// An empty stored string counts as no pinned bot.
std::optional<QString> AgentMCPManager::grokBotPinnedID() const
{
    const QString id = m_defaults.stringValue(QLatin1String(kGrokBotPinnedKey));
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

void AgentMCPManager::setGrokBotPinnedID(const std::optional<QString>& id)
{
    if (id)
        m_defaults.setValue(QLatin1String(kGrokBotPinnedKey), *id);
    else
        m_defaults.remove(QLatin1String(kGrokBotPinnedKey));
    emit changed();
}

void AgentMCPManager::setShowsGrokBotChooser(bool shows)
{
    if (shows == m_showsGrokBotChooser)
        return;
    m_showsGrokBotChooser = shows;
    emit changed();
}

// Reads the bots afresh and opens the chooser; with no bots there is nothing to choose, so it asks
// for a new one instead.
void AgentMCPManager::reloadGrokBots()
{
    m_grokBots =
        GrokBotStore::read(m_options.grokBotStore.isEmpty() ? GrokBotStore::defaultFolder() : m_options.grokBotStore)
            .bots;
    if (m_grokBots.isEmpty()) {
        createGrokBot();
        return;
    }
    m_showsGrokBotChooser = true;
    emit changed();
}

void AgentMCPManager::createGrokBot()
{
    m_showsGrokBotChooser = false;
    emit changed();
    // Grok Bot's template of a meetings bot. Without the application (always
    // so on this system) nothing opens and no bot is watched for.
    if (!open(QUrl(QStringLiteral("grokbot://app/v1/bot-template?id=meetings-template-01")), AgentMCPClient::grokBot))
        return;
    logMessage(QStringLiteral("[AgentMCP] asked Grok Bot for a new bot"));
}

// The task starts at once and runs on after the returned object is dropped, so callers learn of
// the end through `changed`.
void AgentMCPManager::refresh()
{
    runRefresh();
}

QCoro::Task<void> AgentMCPManager::runRefresh()
{
    const auto alive = m_alive;
    // Remembered so that the end of this refresh can tell whether a connect or disconnect happened
    // while it waited.
    const qint64 revision = m_connectionRevision;
    QSet<AgentMCPClient> detected;
    // Grok Bot has no Linux application: its entry has no desktop twin.
    for (AgentMCPClient client : {AgentMCPClient::cursor, AgentMCPClient::grokBot})
        if (isDesktopEntryInstalled(info(client)))
            detected.insert(client);
    const QSet<AgentMCPClient> remembered = storedClients();
    auto locating = locateCLI();
    const std::optional<QString> cli = co_await std::move(locating);
    if (!*alive)
        co_return;
    const QDir folder(home());
    if (QFileInfo(folder.filePath(QStringLiteral(".config/Claude"))).isDir())
        detected.insert(AgentMCPClient::claudeDesktop);
    // The settings folder is proof enough and saves starting a login shell; without it the program
    // itself is searched for.
    if (QFileInfo(folder.filePath(QStringLiteral(".codex"))).isDir()) {
        detected.insert(AgentMCPClient::codex);
    } else {
        auto lookingUp = lookUpInLoginShell(QStringLiteral("codex"));
        const std::optional<QString> codex = co_await std::move(lookingUp);
        if (!*alive)
            co_return;
        if (codex)
            detected.insert(AgentMCPClient::codex);
    }
    // Without the command-line program no client counts as connected, not even a remembered one.
    QSet<AgentMCPClient> connected;
    if (cli)
        for (AgentMCPClient client : std::as_const(detected))
            if (remembered.contains(client) || configListsServer(client))
                connected.insert(client);
    // Both tests are needed. If the revision was 4 here and a connect raised it to 5, these
    // results are stale. A refresh begun during a connect sees an unchanged revision until that
    // connect ends, and `m_busy` rejects it. The detected clients below are updated in either
    // case.
    if (m_connectionRevision == revision && !m_busy) {
        m_cliPath = cli;
        m_connected = connected;
    }
    m_detected = detected;
    if (detected.contains(AgentMCPClient::grokBot))
        m_grokBots = GrokBotStore::read(m_options.grokBotStore.isEmpty() ? GrokBotStore::defaultFolder()
                                                                         : m_options.grokBotStore)
                         .bots;
    else
        m_grokBots.clear();
    m_hasRefreshed = true;
    emit changed();
}

void AgentMCPManager::connectClient(AgentMCPClient client)
{
    if (m_busy)
        return;
    // Raised here and again when the operation ends, so a refresh that overlaps either moment
    // drops its connection results.
    ++m_connectionRevision;
    m_busy = client;
    m_lastOutcome.reset();
    emit changed();
    runConnect(client);
}

// Locates the command-line program or installs it, then lets it register the client. The first
// failure skips the remaining steps and becomes the outcome.
QCoro::Task<void> AgentMCPManager::runConnect(AgentMCPClient client)
{
    const auto alive = m_alive;
    std::optional<QString> failure;
    auto locating = locateCLI();
    std::optional<QString> cli = co_await std::move(locating);
    if (!*alive)
        co_return;
    if (cli) {
        m_cliPath = cli;
    } else {
        m_installingCLI = true;
        emit changed();
        try {
            auto installing = m_cliInstaller.installCLI();
            const QString installed = co_await std::move(installing);
            if (!*alive)
                co_return;
            m_cliPath = installed;
        } catch (const std::exception& error) {
            // The installation can also fail after the manager is gone, so the flag must be tested
            // before tr() results and members are stored.
            if (!*alive)
                co_return;
            failure = tr("CLI setup failed: %1").arg(userFacingMessage(error));
        }
        m_installingCLI = false;
    }
    const AgentMCPClientInfo& client_ = info(client);
    if (!failure && client_.cliName && m_cliPath) {
        auto running =
            runCLI(*m_cliPath, {QStringLiteral("mcp"), QStringLiteral("install"), QLatin1String(client_.cliName)});
        failure = co_await std::move(running);
        if (!*alive)
            co_return;
    }
    m_installingCLI = false;
    ++m_connectionRevision;
    m_busy.reset();
    if (failure) {
        logError(
            QStringLiteral("[AgentMCP] Connecting %1 failed: %2").arg(QLatin1String(client_.displayName), *failure));
        m_lastOutcome = Outcome{OutcomeKind::failed, client, false, *failure};
    } else if (client_.cliName) {
        m_connected.insert(client);
        m_lastOutcome = Outcome{
            client == AgentMCPClient::cursor ? OutcomeKind::installed : OutcomeKind::needsRestart, client, false, {}};
    } else {
        // This client has no name on the command line, so the stored set is the only record of the
        // connection. reloadGrokBots goes on to the chooser or a new bot, and no outcome is set.
        QSet<AgentMCPClient> remembered = storedClients();
        remembered.insert(client);
        storeClients(remembered);
        m_connected.insert(client);
        emit changed();
        reloadGrokBots();
        co_return;
    }
    emit changed();
}

void AgentMCPManager::disconnectClient(AgentMCPClient client)
{
    if (m_busy)
        return;
    // Without a command-line name there is nothing to run: the client is forgotten and the outcome
    // set before this call returns.
    if (!info(client).cliName) {
        ++m_connectionRevision;
        QSet<AgentMCPClient> remembered = storedClients();
        remembered.remove(client);
        storeClients(remembered);
        m_connected.remove(client);
        m_lastOutcome = Outcome{OutcomeKind::removed, client, false, {}};
        emit changed();
        return;
    }
    // Must come before runDisconnect, which dereferences `m_cliPath` unchecked. The path is filled
    // in by a refresh or a connect.
    if (!m_cliPath) {
        m_lastOutcome = Outcome{OutcomeKind::cliMissing, client, true, {}};
        emit changed();
        return;
    }
    ++m_connectionRevision;
    m_lastOutcome.reset();
    m_busy = client;
    emit changed();
    runDisconnect(client);
}

QCoro::Task<void> AgentMCPManager::runDisconnect(AgentMCPClient client)
{
    const auto alive = m_alive;
    const AgentMCPClientInfo& client_ = info(client);
    auto running =
        runCLI(*m_cliPath, {QStringLiteral("mcp"), QStringLiteral("uninstall"), QLatin1String(client_.cliName)});
    const std::optional<QString> failure = co_await std::move(running);
    if (!*alive)
        co_return;
    ++m_connectionRevision;
    m_busy.reset();
    if (failure) {
        logError(
            QStringLiteral("[AgentMCP] Disconnecting %1 failed: %2").arg(QLatin1String(client_.displayName), *failure));
        // `true` marks a failure while disconnecting, where runConnect passes `false`. The client
        // stays in `m_connected`, since its removal did not succeed.
        m_lastOutcome = Outcome{OutcomeKind::failed, client, true, *failure};
    } else {
        m_connected.remove(client);
        m_lastOutcome = Outcome{OutcomeKind::removed, client, false, {}};
    }
    emit changed();
}

} // namespace velm
