#include "agent/AgentPluginCatalog.h"

#include "agent/InstallProcess.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"
#include "util/http/HttpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#ifndef VELM_INSTALL_BINDIR
#define VELM_INSTALL_BINDIR "/usr/local/bin"
#endif
#ifndef VELM_INSTALL_DATADIR
#define VELM_INSTALL_DATADIR "/usr/local/share"
#endif

namespace velm {

namespace {

/// After SIGTERM, how long the group may take to end before SIGKILL.
constexpr int kInstallTerminateGraceMs = 5000;
/// What is kept of the install's error output.
constexpr qsizetype kErrorOutputLimit = 4096;
const QString kScriptName = QStringLiteral("install-agent-hook.py");
const QString kScriptPrefix = QStringLiteral("install-agent-hook: ");

QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

/// The script's own complaint (its lines start with its name); the login
/// shell's chatter around it is dropped.
QString scriptComplaint(const QByteArray& output)
{
    QString complaint;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n')))
        if (line.startsWith(kScriptPrefix))
            complaint = line.mid(kScriptPrefix.size()).trimmed();
    return complaint.left(300);
}

/// The last line the install printed, when it is not the script's own
/// ("python3: not found" from the shell).
QString lastLine(const QByteArray& output)
{
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (const QString trimmed = line->trimmed(); !trimmed.isEmpty())
            return trimmed.left(300);
    return {};
}

} // namespace

AgentPluginEntry::AgentPluginEntry(AgentPluginDefinition definition, const Setup& setup, QObject* parent)
    : AgentPlugin(parent), m_definition(std::move(definition)), m_setup(setup), m_limit(new QTimer(this))
{
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, &AgentPluginEntry::endOverlongInstall);
}

AgentPluginEntry::~AgentPluginEntry()
{
    *m_alive = false;
}

std::optional<qint64> AgentPluginEntry::runningProcessId() const
{
    if (!m_process || m_process->processId() <= 0)
        return std::nullopt;
    return m_process->processId();
}

QString AgentPluginEntry::installCommand() const
{
    if (m_definition.hookAgent.isEmpty())
        return {};
    return QStringLiteral("python3 %1 %2 %3")
        .arg(shellQuoted(m_setup.hookScript), shellQuoted(m_definition.id), shellQuoted(m_setup.brontel));
}

std::pair<QString, QStringList> AgentPluginEntry::loginShellInvocation(const QString& command,
                                                                       const QProcessEnvironment& environment)
{
    const QString shell = environment.value(QStringLiteral("SHELL"));
    const QString name = QFileInfo(shell).fileName();
    if (name == u"fish")
        return {shell, {QStringLiteral("-l"), QStringLiteral("-c"), command}};
    static const QStringList shFamily{QStringLiteral("zsh"), QStringLiteral("bash"), QStringLiteral("dash"),
                                      QStringLiteral("sh"), QStringLiteral("ksh")};
    if (shFamily.contains(name))
        return {shell, {QStringLiteral("-lc"), command}};
    // Every Linux system has /bin/sh; zsh is not a given.
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-lc"), command}};
}

struct AgentPluginEntry::Detected {
    bool cli = false;
    bool plugin = false;
    std::optional<QString> version;
};

void AgentPluginEntry::refresh()
{
    // One detection at a time; a refresh asked for meanwhile runs once after it.
    if (m_scanning) {
        m_rescanWanted = true;
        return;
    }
    scan();
}

QCoro::Task<void> AgentPluginEntry::scan()
{
    const auto alive = m_alive;
    m_scanning = true;
    do {
        m_rescanWanted = false;
        // The agents' folders can be large (hundreds of hook files): read them off the GUI thread.
        auto detecting = m_setup.scanner->run(
            [environment = m_setup.environment, binary = m_definition.cliBinaryName, paths = m_definition.cliKnownPaths,
             plugin = m_definition.detectPluginInstalled, version = m_definition.detectInstalledVersion] {
                const AgentPluginDetection detection(environment);
                Detected detected;
                detected.cli = detection.isCLIInstalled(binary, paths);
                detected.plugin = plugin && plugin(detection);
                detected.version = version ? version(detection) : std::nullopt;
                return detected;
            });
        const Detected detected = co_await std::move(detecting);
        if (!*alive)
            co_return;
        publish(detected);
    } while (m_rescanWanted);
    m_scanning = false;
}

void AgentPluginEntry::publish(const Detected& detected)
{
    const bool cli = detected.cli;
    const bool plugin = detected.plugin;
    const std::optional<QString>& version = detected.version;
    const bool lookUp = plugin && !m_definition.latestVersionPath.isEmpty() && m_setup.http;
    const std::optional<QString> latest = lookUp ? m_latestVersion : std::nullopt;
    if (cli != m_cliInstalled || plugin != m_pluginInstalled || version != m_installedVersion ||
        latest != m_latestVersion) {
        m_cliInstalled = cli;
        m_pluginInstalled = plugin;
        m_installedVersion = version;
        m_latestVersion = latest;
        emit changed();
    }
    if (lookUp) {
        QUrl url = m_setup.packageRegistry;
        url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + m_definition.latestVersionPath);
        lookUpLatestVersion(url);
    }
}

QCoro::Task<void> AgentPluginEntry::lookUpLatestVersion(QUrl url)
{
    const auto alive = m_alive;
    ++m_lookups;
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 5;
    request.maxResponseBytes = qint64(1) << 20;
    std::optional<QString> latest;
    try {
        auto sending = m_setup.http->send(request);
        const HttpResponse response = co_await std::move(sending);
        if (!*alive)
            co_return;
        // An error page is no version.
        const QJsonValue version = QJsonDocument::fromJson(response.body).object().value(QLatin1String("version"));
        if (response.status == 200 && version.isString())
            latest = version.toString();
        else
            logMessage(QStringLiteral("AgentPlugin: no latest version from %1 (status %2)")
                           .arg(loggableURL(url))
                           .arg(response.status));
    } catch (const std::exception& error) {
        if (!*alive)
            co_return;
        logMessage(QStringLiteral("AgentPlugin: failed to fetch latest version from %1: %2")
                       .arg(loggableURL(url), QString::fromUtf8(error.what())));
    }
    --m_lookups;
    // A later refresh may have found the plugin gone meanwhile.
    if (m_pluginInstalled && latest != m_latestVersion) {
        m_latestVersion = latest;
        emit changed();
    } else if (m_lookups == 0) {
        emit changed();
    }
}

void AgentPluginEntry::install()
{
    if (m_process || !installAvailable())
        return;
    m_process.reset(new InstallProcess());
    InstallProcess& process = *m_process;
    process.setProcessEnvironment(m_setup.environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    connect(&process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        finishInstall(exitCode, status == QProcess::CrashExit);
    });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !m_process)
            return;
        logError(QStringLiteral("AgentPlugin: failed to launch install for %1: %2")
                     .arg(m_definition.id, m_process->errorString()));
        m_installError = tr("The install could not be started: %1").arg(m_process->errorString());
        m_process.release()->deleteLater();
        emit changed();
    });
    const auto [shell, arguments] = loginShellInvocation(installCommand(), m_setup.environment);
    m_timedOut = false;
    m_installError.clear();
    process.start(shell, arguments);
    if (!m_process)
        return;
    m_limit->start(m_setup.installTimeLimit);
    logMessage(
        QStringLiteral("AgentPlugin: launched %1 install (pid %2)").arg(m_definition.id).arg(process.processId()));
    emit changed();
}

void AgentPluginEntry::cancelInstall()
{
    if (m_process)
        m_process->terminateGroup();
}

void AgentPluginEntry::endOverlongInstall()
{
    if (!m_process)
        return;
    logError(QStringLiteral("AgentPlugin: %1 install still running after %2 s, ending it")
                 .arg(m_definition.id)
                 .arg(m_setup.installTimeLimit.count() / 1000.0));
    m_timedOut = true;
    m_process->terminateGroup();
    QTimer::singleShot(kInstallTerminateGraceMs, m_process.get(),
                       [process = m_process.get()] { process->killGroup(); });
}

void AgentPluginEntry::finishInstall(int exitCode, bool crashed)
{
    m_limit->stop();
    OwnedInstallProcess process = std::move(m_process);
    const QByteArray errors = process->readAllStandardError().right(kErrorOutputLimit);
    process.release()->deleteLater();
    if (!crashed && exitCode == 0) {
        logMessage(QStringLiteral("AgentPlugin: %1 install completed (exit 0)").arg(m_definition.id));
        m_installError.clear();
    } else {
        const QString complaint = scriptComplaint(errors);
        logError(QStringLiteral("AgentPlugin: %1 install exited with status %2%3")
                     .arg(m_definition.id)
                     .arg(crashed ? -1 : exitCode)
                     .arg(complaint.isEmpty() ? QString() : QStringLiteral(": ") + complaint));
        if (m_timedOut)
            m_installError = tr("The install took too long and was stopped.");
        else if (!complaint.isEmpty())
            m_installError = complaint;
        else if (const QString last = lastLine(errors); !last.isEmpty())
            m_installError = tr("The install did not finish (status %1): %2").arg(crashed ? -1 : exitCode).arg(last);
        else
            m_installError = tr("The install did not finish (status %1).").arg(crashed ? -1 : exitCode);
    }
    emit changed();
    refresh();
}

AgentPluginCatalog::AgentPluginCatalog(Options options)
    : m_http(std::make_unique<HttpClient>()),
      m_scanner(std::make_unique<SerialExecutor>(QStringLiteral("agent-plugin-scan"))),
      m_owner(std::make_unique<QObject>())
{
    AgentPluginEntry::Setup setup{options.environment,
                                  options.hookScript.isEmpty() ? defaultHookScript() : options.hookScript,
                                  options.brontel.isEmpty() ? defaultBrontel() : options.brontel,
                                  options.installTimeLimit,
                                  options.packageRegistry,
                                  m_http.get(),
                                  m_scanner.get()};
    for (AgentPluginDefinition& definition : knownAgents())
        m_entries << new AgentPluginEntry(std::move(definition), setup, m_owner.get());
}

AgentPluginCatalog::AgentPluginCatalog() : AgentPluginCatalog(Options()) {}

AgentPluginCatalog::~AgentPluginCatalog() = default;

QList<AgentPlugin*> AgentPluginCatalog::agents() const
{
    return {m_entries.begin(), m_entries.end()};
}

AgentPluginEntry* AgentPluginCatalog::entry(const QString& id) const
{
    for (AgentPluginEntry* entry : m_entries)
        if (entry->id() == id)
            return entry;
    return nullptr;
}

QList<AgentPluginDefinition> AgentPluginCatalog::knownAgents()
{
    using D = AgentPluginDetection;
    const auto list = [](std::initializer_list<const char*> names) {
        QStringList paths;
        for (const char* name : names)
            paths << QLatin1String(name);
        return paths;
    };
    return {
        {QStringLiteral("claude-code"),
         QStringLiteral("Claude Code"),
         QStringLiteral("claude"),
         list({".local/bin/claude", ".claude/local/claude", ".bun/bin/claude", ".npm-global/bin/claude",
               ".volta/bin/claude"}),
         &D::claudeCodePluginInstalled,
         {},
         {},
         QStringLiteral("claude")},
        {QStringLiteral("opencode"),
         QStringLiteral("OpenCode"),
         QStringLiteral("opencode"),
         list({".opencode/bin/opencode", ".bun/bin/opencode", ".npm-global/bin/opencode"}),
         [](const D& d) { return d.openCodePluginInstalled(); },
         [](const D& d) { return d.openCodeInstalledVersion(); },
         QStringLiteral("/@velmorandine/opencode/latest"),
         {}},
        {QStringLiteral("codex"),
         QStringLiteral("Codex"),
         QStringLiteral("codex"),
         list({".local/bin/codex", ".bun/bin/codex", ".npm-global/bin/codex", ".volta/bin/codex"}),
         [](const D& d) { return d.codexPluginEnabled() || d.codexHookInstalled(); },
         {},
         {},
         QStringLiteral("codex")},
        {QStringLiteral("pi"),
         QStringLiteral("Pi"),
         QStringLiteral("pi"),
         list({".local/bin/pi", ".bun/bin/pi", ".npm-global/bin/pi", ".volta/bin/pi"}),
         &D::piPackageInstalled,
         {},
         {},
         {}},
        {QStringLiteral("grok"),
         QStringLiteral("Grok"),
         QStringLiteral("grok"),
         list({".grok/bin/grok", ".local/bin/grok", ".bun/bin/grok", ".npm-global/bin/grok", ".volta/bin/grok"}),
         &D::grokHookInstalled,
         {},
         {},
         QStringLiteral("grok")},
        {QStringLiteral("deepseek-harness"),
         QStringLiteral("DeepSeek"),
         QStringLiteral("npx"),
         list({".local/bin/dsh", ".bun/bin/dsh", ".npm-global/bin/dsh", ".volta/bin/dsh", ".local/bin/npx",
               ".npm-global/bin/npx", ".volta/bin/npx"}),
         &D::deepSeekPluginInstalled,
         {},
         {},
         {}},
    };
}

QString AgentPluginCatalog::defaultHookScript()
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString beside = program.filePath(QStringLiteral("agent-hooks/") + kScriptName);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString relative =
        QDir::cleanPath(program.filePath(QStringLiteral("../share/velmorandine/agent-hooks/") + kScriptName));
    if (QFileInfo(relative).isFile())
        return relative;
    return QStringLiteral(VELM_INSTALL_DATADIR "/velmorandine/agent-hooks/") + kScriptName;
}

QString AgentPluginCatalog::defaultBrontel()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brontel"));
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    return QStringLiteral(VELM_INSTALL_BINDIR "/brontel");
}

} // namespace velm
