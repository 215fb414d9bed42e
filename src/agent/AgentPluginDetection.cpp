/*
 * Finds out which coding agents are on this machine and whether our plugin or hook is set up in
 * them, by looking at files under the home folder, the agents' own folders and the usual program
 * folders. Configuration files all come in through readConfig, which turns a failed read into
 * none, and are then searched either as parsed JSON or as plain text. Hook settings take one more
 * step: hookCommands flattens them into a list of commands and isBrontelHookCommand judges each.
 * The object holds just the home path and the environment, both set in the constructor, and keeps
 * no result between calls.
 */
#include "agent/AgentPluginDetection.h"

#include "util/FileUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velm {

namespace {

const QString kOpenCodePackage = QStringLiteral("@velmorandine/opencode");
/// How many numbers beyond a double one configuration file may hold.
constexpr int kNumberRetries = 64;

/// The file's bytes, or none when it is missing, not a regular file, too large or unreadable.
std::optional<QByteArray> readConfig(const QString& path)
{
    // A failed read arrives as an exception. Turned into none here, it lets a caller go on to its
    // next file or sign instead of ending the whole detection.
    try {
        return readFileContents(path, AgentPluginDetection::kConfigSizeLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives none for a missing file, for broken JSON and for JSON whose top level is not an object, so
// callers cannot tell these cases apart. openCodePluginInstalled needs that difference and
// therefore parses its files itself.
std::optional<QJsonObject> readPluginConfigObject(const QString& path)
{
    const auto bytes = readConfig(path);
    if (!bytes)
        return std::nullopt;
    QByteArray text = *bytes;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Qt refuses a number beyond a double (1e400) that the agents' own
    // parsers take; no detector reads numbers, so each such one counts as 0.
    for (int retries = 0; error.error == QJsonParseError::IllegalNumber && retries < kNumberRetries; ++retries) {
        // The parser stops just behind the number it refused, so the walk goes backwards to find
        // where it began. In {"a":1e400} the offset is 10, the walk ends at 5, and the five
        // characters between become 0, leaving {"a":0}.
        qsizetype start = error.offset;
        while (start > 0 && QByteArrayView("0123456789+-.eE").contains(text.at(start - 1)))
            --start;
        // With no number in front of the offset, a replacement would only insert a 0 and mend
        // nothing. The error stays set and the result is none.
        if (start == error.offset)
            break;
        text.replace(start, error.offset - start, "0");
        // Each round mends one number and parses again from the start, which is why the rounds are
        // bounded. With 64 such numbers the file is still accepted; a 65th leaves the error set
        // after the loop.
        document = QJsonDocument::fromJson(text, &error);
    }
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// For files searched as text. Bytes that are not valid UTF-8 become replacement characters, so a
// stray byte does not make the file count as unreadable.
std::optional<QString> readPluginConfigText(const QString& path)
{
    const auto bytes = readConfig(path);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

// Folders usually carry the execute permission too, hence the isFile() check. Both checks follow
// symbolic links, so a link to a program counts as the program.
bool isExecutablePluginFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

/// Non-hidden entries of a folder, in listing order; nothing when it cannot be listed.
QStringList folderEntries(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    // The names come back joined to the folder, so a result can be passed in again to go one level
    // deeper. Plain files are listed as well and simply have no entries of their own.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

/// Every command of a hooks object: event → [{hooks: [{command}]}].
QStringList hookCommands(const QJsonValue& hooks)
{
    QStringList commands;
    if (!hooks.isObject())
        return commands;
    const QJsonObject events = hooks.toObject();
    for (auto event = events.begin(); event != events.end(); ++event) {
        // toArray() and toObject() give an empty value when the type is wrong, so an odd event or
        // group is passed over and the remaining ones are still read.
        for (const QJsonValue& group : event.value().toArray()) {
            for (const QJsonValue& hook : group.toObject().value(QLatin1String("hooks")).toArray()) {
                const QJsonValue command = hook.toObject().value(QLatin1String("command"));
                if (command.isString())
                    commands << command.toString();
            }
        }
    }
    return commands;
}

bool anyCommandRuns(const QStringList& commands, const QString& agentKind)
{
    return std::any_of(commands.begin(), commands.end(), [&](const QString& command) {
        return AgentPluginDetection::isBrontelHookCommand(command, agentKind);
    });
}

// An entry may be the name itself, an array that starts with the name, or an object with a
// "package" string. Any other shape, the empty array included, leaves the name empty, and that
// matches nothing.
bool namesOpenCodePackage(const QJsonValue& entry)
{
    QString name;
    if (entry.isString())
        name = entry.toString();
    else if (entry.isArray() && entry.toArray().first().isString())
        name = entry.toArray().first().toString();
    else if (entry.isObject() && entry.toObject().value(QLatin1String("package")).isString())
        name = entry.toObject().value(QLatin1String("package")).toString();
    return name == kOpenCodePackage || name.startsWith(kOpenCodePackage + QLatin1Char('@'));
}

// Reads the version of the package that really lies in the folder's node_modules, not the one a
// configuration asks for. A version that is not a string counts as none.
std::optional<QString> openCodePackageVersion(const QString& folder)
{
    const auto package = readPluginConfigObject(
        QDir(folder).filePath(QStringLiteral("node_modules/@velmorandine/opencode/package.json")));
    if (!package)
        return std::nullopt;
    const QJsonValue version = package->value(QLatin1String("version"));
    return version.isString() ? std::optional(version.toString()) : std::nullopt;
}

// Two places can name the plugin: a key in "dependencies", whatever its version, or an exact
// string in the dsh.profile.bundles array. Missing levels on the way there read as empty objects,
// so no check is needed at each step.
bool deepSeekProfileHasPlugin(const QString& profile)
{
    const auto package = readPluginConfigObject(QDir(profile).filePath(QStringLiteral("package.json")));
    if (!package)
        return false;
    const QString plugin = QStringLiteral("@velmorandine/dsh");
    if (package->value(QLatin1String("dependencies")).toObject().contains(plugin))
        return true;
    const QJsonValue bundles = package->value(QLatin1String("dsh"))
                                   .toObject()
                                   .value(QLatin1String("profile"))
                                   .toObject()
                                   .value(QLatin1String("bundles"));
    return bundles.isArray() && bundles.toArray().contains(QJsonValue(plugin));
}

} // namespace

AgentPluginDetection::AgentPluginDetection(QProcessEnvironment environment) : m_environment(std::move(environment))
{
    // Read from the member because the parameter has already been moved from. HOME in the given
    // environment goes before the process's own home folder, so a caller can point the detection
    // at another folder.
    m_home = m_environment.value(QStringLiteral("HOME"));
    if (m_home.isEmpty())
        m_home = QDir::homePath();
}

QString AgentPluginDetection::agentHome(const QString& environmentKey, const QString& defaultPath) const
{
    const QString value = m_environment.value(environmentKey);
    return value.isEmpty() ? QDir(m_home).filePath(defaultPath) : value;
}

bool AgentPluginDetection::isCLIInstalled(const QString& binaryName, const QStringList& knownPaths) const
{
    const QDir home(m_home);
    // Known paths already end in the program's file name; binaryName is used only for the folders
    // searched further down.
    for (const QString& known : knownPaths)
        if (isExecutablePluginFile(home.filePath(known)))
            return true;
    for (const char* folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"})
        if (isExecutablePluginFile(QLatin1String(folder) + QLatin1Char('/') + binaryName))
            return true;
    // nvm keeps one bin folder for each Node version, such as .nvm/versions/node/v20.1.0/bin. A
    // program found under one of them is enough, whichever version is active.
    for (const QString& node : folderEntries(home.filePath(QStringLiteral(".nvm/versions/node"))))
        if (isExecutablePluginFile(node + QStringLiteral("/bin/") + binaryName))
            return true;
    return false;
}

bool AgentPluginDetection::claudeCodePluginInstalled() const
{
    const QDir home(m_home);
    if (const auto installed =
            readPluginConfigObject(home.filePath(QStringLiteral(".claude/plugins/installed_plugins.json")))) {
        const QJsonValue plugins = installed->value(QLatin1String("plugins"));
        if (plugins.isObject()) {
            const QStringList keys = plugins.toObject().keys();
            // The key is the plugin's name, alone or followed by "@" and more:
            // "velmorandine@store" counts, "velmorandine-tools" does not. Without a match the
            // settings file below still decides.
            if (std::any_of(keys.begin(), keys.end(), [](const QString& key) {
                    return key == u"velmorandine" || key.startsWith(u"velmorandine@");
                }))
                return true;
        }
    }
    // Our own install writes hook entries into the user's settings instead.
    const auto settings = readPluginConfigObject(home.filePath(QStringLiteral(".claude/settings.json")));
    return settings && anyCommandRuns(hookCommands(settings->value(QLatin1String("hooks"))), QStringLiteral("claude"));
}

bool AgentPluginDetection::openCodePluginInstalled(const QString& configDirectory) const
{
    const QDir folder(configDirectory.isEmpty() ? QDir(m_home).filePath(QStringLiteral(".config/opencode"))
                                                : configDirectory);
    // A file that is missing or does not name the package is no answer yet; false comes only after
    // all three were tried.
    for (const char* name : {"opencode.json", "opencode.jsonc", "config.json"}) {
        const auto bytes = readConfig(folder.filePath(QLatin1String(name)));
        if (!bytes)
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonObject config = document.object();
            // Both spellings of the key are gathered into one list. A key that is missing or not
            // an array adds nothing.
            QJsonArray entries = config.value(QLatin1String("plugin")).toArray();
            for (const QJsonValue& entry : config.value(QLatin1String("plugins")).toArray())
                entries.append(entry);
            if (std::any_of(entries.begin(), entries.end(), namesOpenCodePackage))
                return true;
            // Parsed JSON has given an exact answer. Going on to the text search could find the
            // name in an unrelated value.
            continue;
        }
        // JSON with comments: the quoted package name is enough.
        if (QString::fromUtf8(*bytes).contains(QLatin1Char('"') + kOpenCodePackage))
            return true;
    }
    return false;
}

std::optional<QString> AgentPluginDetection::openCodeInstalledVersion(const QString& configDirectory,
                                                                      const QString& cacheDirectory) const
{
    const QDir home(m_home);
    const QString config =
        configDirectory.isEmpty() ? home.filePath(QStringLiteral(".config/opencode")) : configDirectory;
    const QString cache = cacheDirectory.isEmpty() ? home.filePath(QStringLiteral(".cache/opencode")) : cacheDirectory;
    // Both folders are candidates themselves, since each may hold a node_modules folder directly.
    QStringList candidates{config, cache};
    candidates << folderEntries(QDir(config).filePath(QStringLiteral("packages/@velmorandine")));
    QStringList level = folderEntries(QDir(cache).filePath(QStringLiteral("npm")));
    // Adds the folders one, two and three levels below npm in the cache: npm/a, npm/a/b and
    // npm/a/b/c. The fixed depth keeps the walk finite even when a link leads back up.
    for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
        candidates << level;
        QStringList next;
        for (const QString& folder : std::as_const(level))
            next << folderEntries(folder);
        level = next;
    }
    std::optional<QString> best;
    for (const QString& candidate : std::as_const(candidates)) {
        const auto version = openCodePackageVersion(candidate);
        // The highest version wins, compared by number: 1.10.0 replaces 1.9.0, which plain text
        // order would rank higher. On a tie the first one found stays.
        if (version && (!best || isVersionOlder(*best, *version)))
            best = version;
    }
    return best;
}

// Walks the file line by line, with inTable telling whether the current table is one of ours. A
// matching [plugins.…] header alone means enabled; "enabled = false" below it makes the whole
// answer false at once.
bool AgentPluginDetection::codexPluginEnabled() const
{
    const auto text = readPluginConfigText(QDir(agentHome(QStringLiteral("CODEX_HOME"), QStringLiteral(".codex")))
                                               .filePath(QStringLiteral("config.toml")));
    if (!text)
        return false;
    bool found = false;
    bool inTable = false;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (QString line : text->split(lineBreak)) {
        while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
            line.remove(0, 1);
        while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t'))
            line.chop(1);
        if (line.startsWith(u'[')) {
            // Set anew at each header, so an "enabled = false" that belongs to another plugin's
            // table is not taken for ours.
            inTable = line.startsWith(u"[plugins.") && line.contains(u"velmorandine");
            found = found || inTable;
            continue;
        }
        if (inTable && QString(line).remove(u' ') == u"enabled=false")
            return false;
    }
    return found;
}

bool AgentPluginDetection::codexHookInstalled() const
{
    const auto hooks = readPluginConfigObject(
        QDir(agentHome(QStringLiteral("CODEX_HOME"), QStringLiteral(".codex"))).filePath(QStringLiteral("hooks.json")));
    return hooks && anyCommandRuns(hookCommands(hooks->value(QLatin1String("hooks"))), QStringLiteral("codex"));
}

bool AgentPluginDetection::piPackageInstalled() const
{
    const auto settings = readPluginConfigObject(QDir(m_home).filePath(QStringLiteral(".pi/agent/settings.json")));
    if (!settings)
        return false;
    const QJsonValue packages = settings->value(QLatin1String("packages"));
    if (!packages.isArray())
        return false;
    for (const QJsonValue& package : packages.toArray()) {
        // An entry that is not a string becomes empty text and matches nothing. The search is for
        // a part of the text, so a prefix or a version around the name does no harm.
        const QString name = package.toString();
        if (name.contains(u"@velmorandine/pi") || name.contains(u"pi-velmorandine"))
            return true;
    }
    return false;
}

bool AgentPluginDetection::grokHookInstalled() const
{
    const QDir hooks(
        QDir(agentHome(QStringLiteral("GROK_HOME"), QStringLiteral(".grok"))).filePath(QStringLiteral("hooks")));
    // The executable script settles the question by itself; the JSON files are read only when it
    // is absent.
    if (isExecutablePluginFile(hooks.filePath(QStringLiteral("velmorandine-grok.sh"))))
        return true;
    for (const QString& path : folderEntries(hooks.path())) {
        if (!path.endsWith(u".json"))
            continue;
        const auto text = readPluginConfigText(path);
        if (!text)
            continue;
        if (text->contains(u"velmorandine-grok"))
            return true;
        // The two words may stand anywhere in the file, in either order, which is looser than the
        // command match used for the other agents.
        if ((text->contains(u"Brontel") || text->contains(u"brontel")) && text->contains(u"grok"))
            return true;
    }
    return false;
}

bool AgentPluginDetection::deepSeekPluginInstalled() const
{
    const QString profiles =
        QDir(agentHome(QStringLiteral("DSH_HOME"), QStringLiteral(".dsh"))).filePath(QStringLiteral("profiles"));
    // Kept in a variable because begin() and end() must come from the same list.
    const QStringList entries = folderEntries(profiles);
    return std::any_of(entries.begin(), entries.end(), deepSeekProfileHasPlugin);
}

bool AgentPluginDetection::isVersionOlder(const QString& version, const QString& than)
{
    const auto numbers = [](const QString& text) {
        QList<qulonglong> parts;
        for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qulonglong number = piece.toULongLong(&ok);
            // A piece that does not parse, or is too large for 64 bits, is left out: "1.4.0-rc"
            // becomes 1, 4 and so equals "1.4.0".
            if (ok)
                parts << number;
        }
        return parts;
    };
    const QList<qulonglong> a = numbers(version);
    const QList<qulonglong> b = numbers(than);
    for (qsizetype index = 0; index < std::max(a.size(), b.size()); ++index) {
        // The shorter version is filled up with zeros. "1.2" is older than "1.2.1" because 0 < 1
        // in the third place, while "1.2" and "1.2.0" are equal and neither is older.
        const qulonglong left = a.value(index, 0);
        const qulonglong right = b.value(index, 0);
        if (left != right)
            return left < right;
    }
    return false;
}

bool AgentPluginDetection::isBrontelHookCommand(const QString& command, const QString& agentKind)
{
    // The marker alone is enough for codex, whatever program the command runs.
    if (agentKind == u"codex" && command.contains(u"VELMORANDINE_CODEX_HOOK"))
        return true;
    for (const char* program : {"Brontel", "brontel"}) {
        const QString tail = QLatin1String(program) + QLatin1Char(' ') + agentKind;
        // The first form needs a slash before the program, so "/opt/brontel codex" counts and
        // "mybrontel codex" does not. The second fits a shell default such as ${X:-/opt/brontel}
        // codex, where a brace stands between program and agent.
        if (command.contains(QLatin1Char('/') + tail) ||
            command.contains(QLatin1String(program) + QStringLiteral("} ") + agentKind))
            return true;
        // The program quoted by the install: '/path/brontel' codex.
        if (command.contains(QLatin1Char('/') + QLatin1String(program) + QStringLiteral("' ") + agentKind))
            return true;
    }
    return false;
}

} // namespace velm
