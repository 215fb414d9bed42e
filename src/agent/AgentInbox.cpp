#include "agent/AgentInbox.h"

#include "util/FolderWatcher.h"
#include "util/Logger.h"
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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

// Reads a regular file (never through a link) of at most `limit` bytes.
std::optional<QByteArray> readCapped(const QString& path, qint64 limit, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        *error = QStringLiteral("not a regular file");
        return std::nullopt;
    }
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
        if (bytes.size() > limit) {
            ::close(descriptor);
            *error = QStringLiteral("larger than %1 bytes").arg(limit);
            return std::nullopt;
        }
    }
    ::close(descriptor);
    return bytes;
}

bool processIsRunning(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Files claimed by a process that ended mid-pass go back under their own name.
void recoverStaleClaims(const QDir& inbox)
{
    static const QRegularExpression claimed(QStringLiteral("^(.+\\.json)\\.claimed-(\\d+)$"));
    for (const QString& name : inbox.entryList(QDir::Files | QDir::System)) {
        const auto match = claimed.match(name);
        if (!match.hasMatch() || processIsRunning(match.captured(2).toLongLong()))
            continue;
        if (::rename(QFile::encodeName(inbox.filePath(name)).constData(),
                     QFile::encodeName(inbox.filePath(match.captured(1))).constData()) == 0)
            logMessage("[AgentInbox] Took up", name, "left by an ended process");
    }
}

} // namespace

AgentInbox::AgentInbox(QString folder, AgentExchangeFolder exchange, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_exchange(std::move(exchange)),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("AgentInbox")))
{
    qRegisterMetaType<velm::AgentInboxItem>();
}

AgentInbox::~AgentInbox()
{
    // Waits for a running pass; its results are dropped with this object.
    m_executor.reset();
}

bool AgentInbox::start()
{
    if (!QDir().mkpath(m_folder)) {
        logErrorMessage("[AgentInbox] Failed to create inbox directory:", m_folder);
        return false;
    }
    QPointer<AgentInbox> self(this);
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
        m_watcher = nullptr;
        return false;
    }
    m_executor->post([this, self] {
        if (self)
            processInbox(true);
    });
    return true;
}

void AgentInbox::scheduleProcessing()
{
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
    const auto bytes = readCapped(path, kMaxMessageBytes, &error);
    if (!bytes) {
        logErrorMessage("Failed to read message file:", error);
        return std::nullopt;
    }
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
    QDir inbox(m_folder);
    if (!inbox.exists()) {
        logErrorMessage("[AgentInbox] Failed to list inbox:", m_folder, "does not exist");
        return;
    }
    if (recoverClaims)
        recoverStaleClaims(inbox);
    QFileInfoList entries = inbox.entryInfoList(QDir::Files | QDir::System, QDir::NoSort);
    entries.removeIf([](const QFileInfo& info) {
        return info.suffix() != QLatin1String("json") || info.fileName().startsWith(u'.');
    });
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime left = a.lastModified().toUTC();
        const QDateTime right = b.lastModified().toUTC();
        if (left != right)
            return !left.isValid() || (right.isValid() && left < right);
        return a.fileName() < b.fileName();
    });
    const QString claimSuffix = QStringLiteral(".claimed-%1").arg(::getpid());
    for (const QFileInfo& entry : entries) {
        const QString claimedPath = entry.filePath() + claimSuffix;
        if (::rename(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(claimedPath).constData()) != 0)
            continue;
        QString error;
        const auto bytes = readCapped(claimedPath, kMaxPayloadBytes, &error);
        std::optional<AgentInboxPayload> payload;
        if (bytes)
            payload = AgentInboxPayload::fromJson(*bytes, &error);
        if (!payload) {
            logErrorMessage(QStringLiteral("[AgentInbox] Failed to decode %1: %2").arg(entry.fileName(), error));
            QFile::remove(claimedPath);
            continue;
        }
        logMessage(QStringLiteral("[AgentInbox] Processing %1 kind=%2 sessionId=%3")
                       .arg(entry.fileName(), AgentInboxPayload::kindName(payload->kind),
                            payload->sessionId.value_or(QStringLiteral("nil"))));
        AgentInboxItem item{*payload, std::nullopt};
        if (payload->kind == AgentInboxPayload::Kind::update && payload->messageFile &&
            !payload->messageFile->isEmpty())
            item.messageText = readMessageFile(m_exchange, *payload->messageFile);
        QMetaObject::invokeMethod(
            this, [this, item] { emit payloadReceived(item); }, Qt::QueuedConnection);
        QFile::remove(claimedPath);
    }
    QMetaObject::invokeMethod(
        this, [this] { emit passFinished(); }, Qt::QueuedConnection);
}

} // namespace velm
