#include "meeting/detection/ProcessAttribution.h"

#include "platform/ApplicationIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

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

/// One process's folder under the /proc root, opened once: every entry is
/// read relative to it. On the real /proc the opened folder stays bound to
/// that process, so a reused id makes the reads fail instead of mixing two
/// processes' entries.
class ProcessFolder {
public:
    ProcessFolder(const QByteArray& procRoot, int64_t pid)
    {
        QVarLengthArray<char, 256> path(procRoot.size() + 24);
        std::memcpy(path.data(), procRoot.constData(), size_t(procRoot.size()));
        char* at = path.data() + procRoot.size();
        *at++ = '/';
        at = std::to_chars(at, path.data() + path.size() - 1, pid).ptr;
        *at = '\0';
        m_fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~ProcessFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    /// At most `cap` bytes of the entry; empty when unreadable.
    QByteArray read(const char* name, qint64 cap) const
    {
        if (m_fd < 0)
            return {};
        // Plain system calls: a scan reads a few entries of hundreds of processes.
        const int fd = ::openat(m_fd, name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        QByteArray data;
        char buffer[4096];
        // The small entries (stat, comm, cgroup) come whole from one read:
        // a read that does not fill the buffer has reached the end.
        bool complete = false;
        while (!complete && data.size() < cap) {
            const ssize_t count =
                ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), cap - data.size())));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            data.append(buffer, qsizetype(count));
            complete = cap <= kSmallEntryCap && size_t(count) < sizeof buffer;
        }
        ::close(fd);
        return data;
    }

    /// The file name of the process's program; empty when unreadable.
    QString programName() const
    {
        if (m_fd < 0)
            return {};
        char target[4096];
        const ssize_t length = ::readlinkat(m_fd, "exe", target, sizeof target - 1);
        if (length <= 0)
            return {};
        QString program = QString::fromLocal8Bit(target, qsizetype(length));
        program.remove(QStringLiteral(" (deleted)"));
        return program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    }

    QString commandName() const { return QString::fromUtf8(read("comm", kSmallEntryCap)).trimmed(); }

    /// The parent's process id from "pid (comm) state ppid ..."; none when
    /// unreadable, 0 or 1. The command may hold spaces and parentheses, so
    /// the fields are counted from the last ')'.
    std::optional<int64_t> parentProcessID() const
    {
        const QByteArray stat = read("stat", kSmallEntryCap);
        const qsizetype end = stat.lastIndexOf(')');
        if (end < 0)
            return std::nullopt;
        const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        qsizetype at = end + 1;
        const auto nextField = [&]() -> QByteArrayView {
            while (at < stat.size() && isSpace(stat.at(at)))
                ++at;
            const qsizetype begin = at;
            while (at < stat.size() && !isSpace(stat.at(at)))
                ++at;
            return QByteArrayView(stat).sliced(begin, at - begin);
        };
        nextField(); // the state
        const QByteArrayView field = nextField();
        if (field.isEmpty())
            return std::nullopt;
        bool numeric = false;
        const qint64 parent = field.toLongLong(&numeric);
        if (!numeric || parent <= 1)
            return std::nullopt;
        return parent;
    }

    /// The bundle identifier the process shows itself, in this order: a
    /// Chromium web application, the systemd scope or Flatpak id, the
    /// program, the command, then the sound server's claims. Each entry is
    /// read only when the ones before it named nothing.
    std::optional<QString> ownBundleIdentifier(const QString& soundServerBinary, const QString& soundServerName) const
    {
        if (m_fd < 0)
            return claimed(soundServerBinary, soundServerName);
        std::optional<QString> program;
        std::optional<QString> command;
        const auto programOnce = [&]() -> const QString& {
            if (!program)
                program = programName();
            return *program;
        };
        const auto commandOnce = [&]() -> const QString& {
            if (!command)
                command = commandName();
            return *command;
        };

        // A Chromium web application runs as its browser with "--app-id=".
        // Its command line is read only for a program the table knows: reading
        // it reaches into the process's memory, the dearest read of a scan.
        static constexpr QByteArrayView kAppIdOption("--app-id=");
        const bool knownProgram = lookUp(programOnce()) || lookUp(commandOnce());
        const QByteArray commandLine = knownProgram ? read("cmdline", kCommandLineCap) : QByteArray();
        for (qsizetype begin = 0; begin < commandLine.size();) {
            qsizetype end = commandLine.indexOf('\0', begin);
            if (end < 0)
                end = commandLine.size();
            const QByteArrayView argument = QByteArrayView(commandLine).sliced(begin, end - begin);
            begin = end + 1;
            if (!argument.startsWith(kAppIdOption))
                continue;
            const QString appId = QString::fromLatin1(argument.sliced(kAppIdOption.size()));
            static const QRegularExpression validId(QStringLiteral("^[a-p]{32}$"));
            if (!validId.match(appId).hasMatch())
                break;
            if (const auto browser = lookUp(programOnce()))
                return *browser + QStringLiteral(".app.") + appId;
            if (const auto browser = lookUp(commandOnce()))
                return *browser + QStringLiteral(".app.") + appId;
            break;
        }
        for (const QString& id : ProcessAttribution::scopeApplicationIds(read("cgroup", kSmallEntryCap)))
            if (const auto found = lookUp(id))
                return found;
        if (const auto found = lookUp(programOnce()))
            return found;
        if (const auto found = lookUp(commandOnce()))
            return found;
        return claimed(soundServerBinary, soundServerName);
    }

    /// What a stream's own claims name, used when /proc names nothing.
    static std::optional<QString> claimed(const QString& soundServerBinary, const QString& soundServerName)
    {
        if (const auto found = lookUp(soundServerBinary))
            return found;
        return lookUp(soundServerName);
    }

private:
    int m_fd = -1;
};

/// The numeric entries of the /proc root.
std::vector<int64_t> processIds(const QString& procRoot)
{
    std::vector<int64_t> ids;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ids.reserve(size_t(entries.size()));
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric)
            ids.push_back(pid);
    }
    return ids;
}

} // namespace

ProcessAttribution::ProcessAttribution(QString procRoot)
    : m_procRoot(std::move(procRoot)), m_procRootBytes(QFile::encodeName(m_procRoot))
{
}

QStringList ProcessAttribution::scopeApplicationIds(const QByteArray& cgroup)
{
    static const QRegularExpression scope(
        QStringLiteral(R"(^app-(?:(flatpak)-)?(.+?)(?:-\d+\.scope|@[^/]*\.service|\.service|\.scope)$)"));
    QStringList ids;
    const QByteArrayView all(cgroup);
    for (qsizetype lineStart = 0; lineStart <= all.size();) {
        qsizetype lineEnd = all.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = all.size();
        const QByteArrayView line = all.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // "hierarchy:controllers:path"; the unified hierarchy's line is "0::path".
        const qsizetype pathStart = line.indexOf(':', line.indexOf(':') + 1);
        if (pathStart < 0)
            continue;
        // The units from the last; only those named "app-..." can match.
        for (qsizetype unitEnd = line.size(); unitEnd > pathStart;) {
            const qsizetype slash = line.lastIndexOf('/', unitEnd - 1);
            const qsizetype unitStart = std::max(slash, pathStart) + 1;
            const QByteArrayView unitBytes = line.sliced(unitStart, unitEnd - unitStart);
            unitEnd = unitStart - 1;
            if (!unitBytes.startsWith("app-"))
                continue;
            const QString unit = QString::fromUtf8(unitBytes);
            const QRegularExpressionMatch match = scope.match(unit);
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
    return ProcessFolder(m_procRootBytes, pid).ownBundleIdentifier(soundServerBinary, soundServerName);
}

QStringList ProcessAttribution::runningBundleIdentifiers() const
{
    QSet<QString> found;
    for (const int64_t pid : processIds(m_procRoot))
        if (const auto identifier = ownBundleIdentifier(pid))
            found.insert(*identifier);
    QStringList sorted(found.begin(), found.end());
    sorted.sort();
    return sorted;
}

QList<ProcessAttribution::ApplicationProcess> ProcessAttribution::runningApplicationProcesses() const
{
    struct Attributed {
        QString identifier;
        std::optional<int64_t> parent;
    };
    QMap<int64_t, Attributed> attributed;
    for (const int64_t pid : processIds(m_procRoot)) {
        if (pid <= 0)
            continue;
        const ProcessFolder folder(m_procRootBytes, pid);
        if (auto identifier = folder.ownBundleIdentifier({}, {}))
            attributed.insert(pid, {std::move(*identifier), folder.parentProcessID()});
    }
    QList<ApplicationProcess> applications;
    for (auto it = attributed.cbegin(); it != attributed.cend(); ++it) {
        const auto parent = it->parent ? attributed.constFind(*it->parent) : attributed.cend();
        if (parent == attributed.cend() || parent->identifier != it->identifier)
            applications.append({it.key(), it->identifier});
    }
    return applications;
}

std::optional<int64_t> ProcessAttribution::parentProcessID(int64_t pid) const
{
    return ProcessFolder(m_procRootBytes, pid).parentProcessID();
}

std::optional<QString>
ProcessAttribution::attributedBundleIdentifier(int64_t pid, const QString& soundServerBinary,
                                               const QString& soundServerName,
                                               const std::function<bool(const QString&)>& isRecognised) const
{
    return Scan(*this, isRecognised).attributedBundleIdentifier(pid, soundServerBinary, soundServerName);
}

ProcessAttribution::Scan::Scan(const ProcessAttribution& attribution, std::function<bool(const QString&)> isRecognised)
    : m_attribution(attribution), m_isRecognised(std::move(isRecognised))
{
}

ProcessAttribution::Scan::Process ProcessAttribution::Scan::process(int64_t pid)
{
    const auto known = m_processes.constFind(pid);
    if (known != m_processes.constEnd())
        return *known;
    // Read once from one opening of the folder; the parent only when the
    // walk has to go on past this process.
    const ProcessFolder folder(m_attribution.m_procRootBytes, pid);
    Process record;
    if (pid > 0)
        record.own = folder.ownBundleIdentifier({}, {});
    record.recognised = record.own && m_isRecognised(*record.own);
    if (!record.recognised)
        record.parent = folder.parentProcessID();
    m_processes.insert(pid, record);
    return record;
}

std::optional<QString> ProcessAttribution::Scan::attributedBundleIdentifier(int64_t pid,
                                                                            const QString& soundServerBinary,
                                                                            const QString& soundServerName)
{
    const Process first = process(pid);
    // The stream's claims count only for the process itself, after /proc.
    const std::optional<QString> own =
        first.own ? first.own : (pid > 0 ? ProcessFolder::claimed(soundServerBinary, soundServerName) : std::nullopt);
    if (own && (first.own ? first.recognised : m_isRecognised(*own)))
        return own;
    QVarLengthArray<int64_t, kMaxParentDepth + 1> seen{pid};
    std::optional<int64_t> parent = first.parent;
    for (int depth = 0; parent && depth < kMaxParentDepth && !seen.contains(*parent); ++depth) {
        seen.append(*parent);
        const Process ancestor = process(*parent);
        if (ancestor.recognised)
            return ancestor.own;
        parent = ancestor.parent;
    }
    return own;
}

} // namespace velm
