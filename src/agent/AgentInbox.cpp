/*
 * Turns JSON files placed in a folder into payloadReceived signals. start() prepares the folders,
 * sets up the watcher and posts a first pass; watcher events and scheduleProcessing() post further
 * ones to the same serial executor. A pass lists the files, claims each by renaming it, reads and
 * decodes it, queues the signal to the object's thread and deletes the file, or sets it aside if
 * it is no payload. Passes read only members fixed at construction, while m_watcher and m_started
 * stay with the calling side.
 */
#include "agent/AgentInbox.h"

#include "util/FolderWatcher.h"
#include "util/Logger.h"
#include "util/RuntimeFolder.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

// Reads a regular file (never through a link) of at most `limit` bytes,
// opened relative to `folder` (AT_FDCWD for an absolute path). With
// `ownOnly`, a file of another user is refused.
std::optional<QByteArray> readCapped(int folder, const QByteArray& name, qint64 limit, bool ownOnly, QString* error)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the file type is
    // checked right after.
    const int descriptor = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // Asks about the opened descriptor, not the name, so the file checked is the file read even if
    // the name is changed meanwhile.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        *error = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    if (ownOnly && status.st_uid != ::geteuid()) {
        ::close(descriptor);
        *error = QStringLiteral("owned by another user");
        return std::nullopt;
    }
    // Spares reading a file already known to be too large. A file of exactly `limit` bytes is
    // accepted.
    if (status.st_size > limit) {
        ::close(descriptor);
        *error = QStringLiteral("larger than %1 bytes").arg(limit);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(descriptor);
            return std::nullopt;
        }
        if (count == 0)
            break;
        bytes.append(buffer, count);
        // The file may have grown since fstat, so the cap is applied again to what was really
        // read.
        if (bytes.size() > limit) {
            ::close(descriptor);
            *error = QStringLiteral("larger than %1 bytes").arg(limit);
            return std::nullopt;
        }
    }
    ::close(descriptor);
    return bytes;
}

// A folder of the user's own, opened without following a link: the agent
// folder inside `parent` (AT_FDCWD for an absolute path) or the inbox in it.
int openOwnFolder(int parent, const QByteArray& path, QString* reason)
{
    const int descriptor = ::openat(parent, path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        *reason = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("it is a symbolic link or not a folder")
                                                     : QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat status {};
    // As with the files, the opened folder itself is checked, so a later rename cannot change the
    // answer.
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(descriptor);
        *reason = QStringLiteral("it is owned by another user");
        return -1;
    }
    return descriptor;
}

bool processIsRunning(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, and a larger number would not fit
    // pid_t. Digits too long for toLongLong arrive as 0 and so count as not running.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 delivers nothing and just tests for the process; EPERM means it exists but belongs
    // to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

struct Entry {
    QByteArray name;
    // Nanoseconds since the epoch; 0 when the time could not be read, which sorts the entry first.
    qint64 modifiedNs = 0;
};

// The inbox's entries, links and all, with their own modification times.
QList<Entry> listEntries(int folder)
{
    QList<Entry> entries;
    // closedir() closes the descriptor given to fdopendir(), so a copy is handed over and the
    // caller's stays open. Both share one read position, hence the rewinddir(): without it the
    // second listing of a pass would start where the first ended and find nothing.
    const int copy = ::dup(folder);
    if (copy < 0)
        return entries;
    DIR* directory = ::fdopendir(copy);
    if (!directory) {
        ::close(copy);
        return entries;
    }
    ::rewinddir(directory);
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        qint64 modified = 0;
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        entries.append({name, modified});
    }
    ::closedir(directory);
    return entries;
}

// Files claimed by a process that ended mid-pass go back under their own name.
void recoverStaleClaims(int inbox, const QList<Entry>& entries)
{
    // "a.json.claimed-42" gives the name "a.json" and the process 42. Must stay in step with
    // claimSuffix in processInbox.
    static const QRegularExpression claimed(QStringLiteral("^(.+\\.json)\\.claimed-(\\d+)$"));
    for (const Entry& entry : entries) {
        const auto match = claimed.match(QFile::decodeName(entry.name));
        // A claim whose process still runs is left to that process.
        if (!match.hasMatch() || processIsRunning(match.captured(2).toLongLong()))
            continue;
        if (::renameat(inbox, entry.name.constData(), inbox, QFile::encodeName(match.captured(1)).constData()) == 0)
            logMessage("[AgentInbox] Took up", QFile::decodeName(entry.name), "left by an ended process");
    }
}

} // namespace

AgentInbox::AgentInbox(QString folder, AgentExchangeFolder exchange, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_exchange(std::move(exchange)),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("AgentInbox")))
{
    // Lets the item be carried as an argument of queued signals.
    qRegisterMetaType<velm::AgentInboxItem>();
}

AgentInbox::~AgentInbox()
{
    // Waits for a running pass; its results are dropped with this object.
    m_executor.reset();
}

bool AgentInbox::prepareFolders(const QString& inbox, QString* reason)
{
    const QString agentFolder = QFileInfo(inbox).absolutePath();
    // Makes just the folders above the agent folder: for "/x/agent/inbox" that is "/x". The last
    // two are left to prepareOwnFolder, outer one first, because the inbox needs its parent; if
    // the outer is refused the inner is not touched.
    QDir().mkpath(QFileInfo(agentFolder).absolutePath());
    return RuntimeFolder::prepareOwnFolder(agentFolder, reason) && RuntimeFolder::prepareOwnFolder(inbox, reason);
}

bool AgentInbox::start()
{
    QString reason;
    if (!prepareFolders(m_folder, &reason)) {
        logErrorMessage("[AgentInbox] Refusing the inbox folder:", reason);
        return false;
    }
    QPointer<AgentInbox> self(this);
    // Watching begins before the first pass is posted, so a file arriving in between is found by
    // that pass or reported by the watcher.
    m_watcher = new FolderWatcher(
        m_folder, FolderWatcher::Event::write | FolderWatcher::Event::deleted | FolderWatcher::Event::renamed, true,
        QStringLiteral("AgentInbox"),
        [self](FolderWatcher::Events) {
            if (self)
                self->scheduleProcessing();
        },
        this);
    if (!m_watcher->start()) {
        delete m_watcher;
        // Cleared so that no dangling pointer remains after the failed start; m_started stays
        // false and scheduleProcessing() does nothing.
        m_watcher = nullptr;
        return false;
    }
    m_started = true;
    m_executor->post([this, self] {
        // Claims are recovered in this first pass alone; passes from scheduleProcessing() hand
        // over false.
        if (self)
            processInbox(true);
    });
    return true;
}

void AgentInbox::scheduleProcessing()
{
    // A refused inbox is never read, whatever asks for it.
    if (!m_started)
        return;
    QPointer<AgentInbox> self(this);
    m_executor->post([this, self] {
        if (self)
            processInbox(false);
    });
}

std::optional<QString> AgentInbox::readMessageFile(const AgentExchangeFolder& exchange, const QString& path)
{
    if (!exchange.containsDirectly(path))
        return std::nullopt;
    QString error;
    // containsDirectly has let through absolute paths only, so the AT_FDCWD argument has no effect
    // on the lookup.
    const auto bytes = readCapped(AT_FDCWD, QFile::encodeName(path), kMaxMessageBytes, false, &error);
    if (!bytes) {
        logErrorMessage("Failed to read message file:", error);
        return std::nullopt;
    }
    // Stateless makes a character cut off at the end of the file count as an error instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        logErrorMessage("Failed to read message file: not valid UTF-8");
        return std::nullopt;
    }
    return text;
}

// Runs on the executor. Touches no state of the object but its constant
// members; every result goes to the main thread as a queued signal.
void AgentInbox::processInbox(bool recoverClaims)
{
    // The folders are opened afresh for each pass, never through a link and
    // only when they are the user's own: one swapped for a link since the
    // start is refused, not followed.
    QString reason;
    const QString agentFolder = QFileInfo(m_folder).absolutePath();
    const int agent = openOwnFolder(AT_FDCWD, QFile::encodeName(agentFolder), &reason);
    // Opened relative to the agent folder just checked, so both checks concern the same pair of
    // folders. The name is fixed, so m_folder has to end in "inbox".
    const int inbox = agent < 0 ? -1 : openOwnFolder(agent, "inbox", &reason);
    if (agent >= 0)
        ::close(agent);
    if (inbox < 0) {
        logErrorMessage("[AgentInbox] Refusing the inbox folder:", reason);
        // Sent for a refused pass too, so whoever waits for the signal is not left hanging.
        QMetaObject::invokeMethod(
            this, [this] { emit passFinished(); }, Qt::QueuedConnection);
        return;
    }
    // Comes before the listing below, so that recovered files are handled in this same pass.
    if (recoverClaims)
        recoverStaleClaims(inbox, listEntries(inbox));
    QList<Entry> entries = listEntries(inbox);
    // Claimed and rejected files carry their suffix after ".json" and so drop out here.
    entries.removeIf([](const Entry& entry) { return !entry.name.endsWith(".json") || entry.name.startsWith('.'); });
    // Oldest first; files with the same time go by name, so the order does not depend on how the
    // folder lists them.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.modifiedNs != b.modifiedNs)
            return a.modifiedNs < b.modifiedNs;
        return a.name < b.name;
    });
    const QByteArray claimSuffix = ".claimed-" + QByteArray::number(::getpid());
    for (const Entry& entry : entries) {
        const QString fileName = QFile::decodeName(entry.name);
        const QByteArray claimed = entry.name + claimSuffix;
        // The rename is atomic: if two processes go for one file, the second finds it gone and
        // moves on. The same covers a file removed since the listing.
        if (::renameat(inbox, entry.name.constData(), inbox, claimed.constData()) != 0)
            continue;
        QString error;
        // Read under the claimed name, which other passes do not list.
        const auto bytes = readCapped(inbox, claimed, kMaxPayloadBytes, true, &error);
        std::optional<AgentInboxPayload> payload;
        if (bytes)
            payload = AgentInboxPayload::fromJson(*bytes, &error);
        if (!payload) {
            // Not a payload: kept under a name no pass takes up again, never deleted.
            const QByteArray aside = entry.name + ".rejected";
            ::renameat(inbox, claimed.constData(), inbox, aside.constData());
            // Both values go into one arg() call, so a "%2" inside a file name is not taken for a
            // placeholder.
            logErrorMessage(QStringLiteral("[AgentInbox] Failed to decode %1: %2 (kept as %1.rejected)")
                                .arg(fileName, error));
            continue;
        }
        logMessage(QStringLiteral("[AgentInbox] Processing %1 kind=%2 sessionId=%3")
                       .arg(fileName, AgentInboxPayload::kindName(payload->kind),
                            payload->sessionId.value_or(QStringLiteral("nil"))));
        AgentInboxItem item{*payload, std::nullopt};
        // A message file that cannot be read leaves messageText empty, and the payload is still
        // delivered. The text is read here, before the item is queued, so receivers need no file
        // access for it.
        if (payload->kind == AgentInboxPayload::Kind::update && payload->messageFile &&
            !payload->messageFile->isEmpty())
            item.messageText = readMessageFile(m_exchange, *payload->messageFile);
        // The item is copied into the call because the loop has moved on by the time it runs. It
        // is queued before the file is deleted: a process ending in between leaves the claimed
        // file for a later start to recover.
        QMetaObject::invokeMethod(
            this, [this, item] { emit payloadReceived(item); }, Qt::QueuedConnection);
        ::unlinkat(inbox, claimed.constData(), 0);
    }
    ::close(inbox);
    // Queued after the payloads of this pass, so it arrives behind them.
    QMetaObject::invokeMethod(
        this, [this] { emit passFinished(); }, Qt::QueuedConnection);
}

} // namespace velm
