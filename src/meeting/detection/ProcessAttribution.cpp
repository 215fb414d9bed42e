#include "meeting/detection/ProcessAttribution.h"

#include "platform/ApplicationIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velm {
namespace {

constexpr qint64 kSmallEntryCap = 4096;
constexpr qint64 kCommandLineCap = 64 * 1024;

/// systemd escapes a dash inside a unit name's application id as "\x2d".
QString unescapeUnitName(QString name)
{
    return name.replace(QStringLiteral("\\x2d"), QStringLiteral("-"));
}

std::optional<QString> lookUp(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    // A scan asks about the same few program names for hundreds of
    // processes; the identity table is fixed, so each answer is kept.
    static std::mutex cacheMutex;
    static QHash<QString, std::optional<QString>> cache;
    {
        std::lock_guard lock(cacheMutex);
        const auto known = cache.constFind(name);
        if (known != cache.constEnd())
            return *known;
    }
    std::optional<QString> identifier = ApplicationIdentity::bundleIdentifier(name, name);
    std::lock_guard lock(cacheMutex);
    if (cache.size() < 4096)
        cache.insert(name, identifier);
    return identifier;
}

} // namespace

ProcessAttribution::ProcessAttribution(QString procRoot)
    : m_procRoot(std::move(procRoot)), m_procRootBytes(QFile::encodeName(m_procRoot))
{
}

QByteArray ProcessAttribution::entryPath(int64_t pid, const char* name) const
{
    return m_procRootBytes + '/' + QByteArray::number(qlonglong(pid)) + '/' + name;
}

QByteArray ProcessAttribution::readEntry(int64_t pid, const char* name, qint64 cap) const
{
    // Plain system calls: a scan reads a few entries of hundreds of processes.
    const int fd = ::open(entryPath(pid, name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    while (data.size() < cap) {
        const ssize_t count = ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), cap - data.size())));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        data.append(buffer, qsizetype(count));
    }
    ::close(fd);
    return data;
}

QString ProcessAttribution::programName(int64_t pid) const
{
    char target[4096];
    const ssize_t length = ::readlink(entryPath(pid, "exe").constData(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    QString program = QString::fromLocal8Bit(target, qsizetype(length));
    program.remove(QStringLiteral(" (deleted)"));
    return program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList ProcessAttribution::scopeApplicationIds(const QByteArray& cgroup)
{
    static const QRegularExpression scope(
        QStringLiteral(R"(^app-(?:(flatpak)-)?(.+?)(?:-\d+\.scope|@[^/]*\.service|\.service|\.scope)$)"));
    QStringList ids;
    for (const QByteArray& line : cgroup.split('\n')) {
        // "hierarchy:controllers:path"; the unified hierarchy's line is "0::path".
        const int pathStart = line.indexOf(':', line.indexOf(':') + 1);
        if (pathStart < 0)
            continue;
        const QStringList units =
            QString::fromUtf8(line.mid(pathStart + 1)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (auto unit = units.crbegin(); unit != units.crend(); ++unit) {
            const QRegularExpressionMatch match = scope.match(*unit);
            if (!match.hasMatch())
                continue;
            const QString id = unescapeUnitName(match.captured(2));
            ids << id;
            // "app-<launcher>-<id>": without a Flatpak marker the first part
            // may name the launcher that started it.
            if (match.captured(1).isEmpty() && id.contains(QLatin1Char('-')))
                ids << id.section(QLatin1Char('-'), 1);
            break;
        }
    }
    ids.removeDuplicates();
    return ids;
}

std::optional<QString> ProcessAttribution::ownBundleIdentifier(int64_t pid, const QString& soundServerBinary,
                                                               const QString& soundServerName) const
{
    if (pid <= 0)
        return std::nullopt;
    const QString program = programName(pid);
    const QString command = QString::fromUtf8(readEntry(pid, "comm", kSmallEntryCap)).trimmed();

    // A Chromium web application runs as its browser with "--app-id=".
    const QList<QByteArray> arguments = readEntry(pid, "cmdline", kCommandLineCap).split('\0');
    for (const QByteArray& argument : arguments) {
        if (!argument.startsWith("--app-id="))
            continue;
        const QString appId = QString::fromLatin1(argument.mid(9));
        static const QRegularExpression validId(QStringLiteral("^[a-p]{32}$"));
        if (!validId.match(appId).hasMatch())
            break;
        for (const QString& name : {program, command})
            if (const auto browser = lookUp(name))
                return *browser + QStringLiteral(".app.") + appId;
        break;
    }
    for (const QString& id : scopeApplicationIds(readEntry(pid, "cgroup", kSmallEntryCap)))
        if (const auto found = lookUp(id))
            return found;
    for (const QString& name : {program, command, soundServerBinary, soundServerName})
        if (const auto found = lookUp(name))
            return found;
    return std::nullopt;
}

QStringList ProcessAttribution::runningBundleIdentifiers() const
{
    QSet<QString> found;
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric)
            if (const auto identifier = ownBundleIdentifier(pid))
                found.insert(*identifier);
    }
    QStringList sorted(found.begin(), found.end());
    sorted.sort();
    return sorted;
}

QList<ProcessAttribution::ApplicationProcess> ProcessAttribution::runningApplicationProcesses() const
{
    QMap<int64_t, QString> attributed;
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid > 0)
            if (const auto identifier = ownBundleIdentifier(pid))
                attributed.insert(pid, *identifier);
    }
    QList<ApplicationProcess> applications;
    for (auto it = attributed.cbegin(); it != attributed.cend(); ++it) {
        const std::optional<int64_t> parent = parentProcessID(it.key());
        if (!parent || attributed.value(*parent) != it.value())
            applications.append({it.key(), it.value()});
    }
    return applications;
}

std::optional<int64_t> ProcessAttribution::parentProcessID(int64_t pid) const
{
    // "pid (comm) state ppid ...": the command may hold spaces and parentheses,
    // so the fields are counted from the last ')'.
    const QByteArray stat = readEntry(pid, "stat", kSmallEntryCap);
    const int end = stat.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool numeric = false;
    const qint64 parent = fields.at(1).toLongLong(&numeric);
    if (!numeric || parent <= 1)
        return std::nullopt;
    return parent;
}

std::optional<QString>
ProcessAttribution::attributedBundleIdentifier(int64_t pid, const QString& soundServerBinary,
                                               const QString& soundServerName,
                                               const std::function<bool(const QString&)>& isRecognised) const
{
    const std::optional<QString> own = ownBundleIdentifier(pid, soundServerBinary, soundServerName);
    if (own && isRecognised(*own))
        return own;
    QSet<int64_t> seen{pid};
    std::optional<int64_t> parent = parentProcessID(pid);
    for (int depth = 0; parent && depth < kMaxParentDepth && !seen.contains(*parent); ++depth) {
        seen.insert(*parent);
        if (const auto found = ownBundleIdentifier(*parent); found && isRecognised(*found))
            return found;
        parent = parentProcessID(*parent);
    }
    return own;
}

} // namespace velm
