#include "app/SingleInstance.h"

#include "app/LinkHandOver.h"
#include "app/LocalConnection.h"
#include "app/LocalSocketListener.h"
#include "util/Logger.h"
#include "util/PrivateTmpFolder.h"
#include "util/RuntimeFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velm {

namespace {

constexpr int kConnectTimeoutMs = 500;
/// How long a later start keeps trying an instance that holds the lock but
/// does not answer yet (it may be starting, or busy).
/// Longer than the running instance's listening check, so that a socket
/// path another file took is left for the private folder before this ends.
constexpr int kBusyInstanceWaitMs = 4000;
constexpr int kListenCheckIntervalMs = 3000;
const QLatin1StringView kScheme{"velmorandine://"};
/// The development builds' scheme; the link handler decides what it may do.
const QLatin1StringView kDebugScheme{"velmorandine-debug://"};
/// What a second start without links sends: no link, so the hook program's
/// empty running check stays told apart from a user starting the program.
const QByteArray kSecondStartLine = QByteArrayLiteral("second-start");

/// The velmorandine:// and velmorandine-debug:// lines of what a peer sent.
QStringList linksIn(const QByteArray& received)
{
    QStringList links;
    for (const QByteArray& line : received.split('\n')) {
        const QString link = QString::fromUtf8(line).trimmed();
        if (link.startsWith(kScheme, Qt::CaseInsensitive) || link.startsWith(kDebugScheme, Qt::CaseInsensitive))
            links << link;
    }
    return links;
}

/// Why a socket cannot be made at `path`, a socket left there removed first
/// (only this process holds the lock, so no instance of ours listens on it);
/// empty when nothing stands in the way. Another kind of file stays.
QString socketPathBlockedBecause(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(native.size()) >= sizeof address.sun_path)
        return QStringLiteral("the path is too long for a socket");
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return {};
    if (!S_ISSOCK(st.st_mode))
        return QStringLiteral("another kind of file is there");
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return QStringLiteral("a stale socket cannot be removed: ") + QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
}

QString SingleInstance::defaultSocketPath()
{
    QString reason;
    const auto folder = RuntimeFolder::prepare(&reason);
    if (!folder) {
        logErrorMessage("No private runtime folder, so links cannot be handed to a running instance:", reason);
        return {};
    }
    return RuntimeFolder::socketPath(*folder);
}

bool SingleInstance::forward(const QStringList& links)
{
    QStringList paths{m_socketPath};
    paths += m_otherSocketPaths;
    // The running instance may have moved its socket there since this started.
    const std::string alternative =
        PrivateTmpFolder::alternative(QFile::encodeName(m_alternativeRoot).toStdString(), ::geteuid());
    if (!alternative.empty())
        paths << RuntimeFolder::socketPath(QFile::decodeName(QByteArray::fromStdString(alternative)));
    paths.removeDuplicates();
    for (const QString& path : std::as_const(paths)) {
        if (!path.isEmpty() && forwardTo(path, links))
            return true;
    }
    return false;
}

bool SingleInstance::forwardTo(const QString& socketPath, const QStringList& links)
{
    // Only a socket of this user's, answered by a process of this user's, gets the links.
    const std::string path = QFile::encodeName(socketPath).toStdString();
    if (LinkHandOver::checkSocket(path, ::geteuid()) == LinkHandOver::SocketCheck::otherOwner)
        logErrorMessage("The single-instance socket belongs to another user: no link handed over");
    std::vector<std::string> lines;
    if (links.isEmpty())
        lines.push_back(kSecondStartLine.toStdString());
    for (const QString& link : links)
        lines.push_back(link.toUtf8().toStdString());
    switch (LinkHandOver::handOver(path, lines, ::geteuid())) {
    case LinkHandOver::Outcome::handedOver: return true;
    case LinkHandOver::Outcome::unconfirmed:
    case LinkHandOver::Outcome::quitting:
        // It had the links: they go to no other instance, and this one does not start.
        logErrorMessage("The running instance did not confirm the links it was handed");
        m_instanceDidNotAnswer = true;
        return true;
    default: return false;
    }
}

SingleInstance::Lock SingleInstance::lockInstance(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath + QStringLiteral(".lock"));
    int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (descriptor >= 0 && (::fstat(descriptor, &st) != 0 || st.st_uid != ::geteuid())) {
        ::close(descriptor);
        descriptor = -1;
        errno = EPERM;
    }
    if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == ELOOP)) {
        // Another user's lock (root started the program with this session's
        // folder) in this user's own folder: not an instance of ours to wait
        // for. Its path is taken back.
        logMessage("The instance lock belongs to another user: taking its path back");
        ::unlink(path.constData());
        descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (descriptor < 0) {
        // No free inodes, a read-only folder: the lock goes elsewhere.
        logErrorMessage("Could not open the instance lock", QFile::decodeName(path), std::strerror(errno));
        return Lock::unavailable;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return Lock::held;
    }
    // Held until the process ends, whichever way it ends.
    m_lockDescriptor = descriptor;
    return Lock::taken;
}

std::optional<QString> SingleInstance::alternativeSocketPath()
{
    QString reason;
    const std::optional<QString> folder = RuntimeFolder::privateAlternative(&reason, m_alternativeRoot);
    if (!folder) {
        if (m_problem.isEmpty())
            logErrorMessage("No private folder for the single-instance socket:", reason);
        return std::nullopt;
    }
    return RuntimeFolder::socketPath(*folder);
}

bool SingleInstance::claim(const QStringList& links)
{
    if (m_socketPath.isEmpty()) {
        if (const std::optional<QString> alternative = alternativeSocketPath())
            m_socketPath = *alternative;
    }
    if (m_socketPath.isEmpty()) {
        setProblem(QStringLiteral("there is no private folder for its socket"));
        return true;
    }
    if (forward(links))
        return false;
    Lock lock = lockInstance(m_socketPath);
    if (lock == Lock::unavailable) {
        const std::optional<QString> alternative = alternativeSocketPath();
        if (alternative && *alternative != m_socketPath) {
            m_socketPath = *alternative;
            lock = lockInstance(m_socketPath);
        }
    }
    if (lock == Lock::unavailable) {
        setProblem(QStringLiteral("its lock file cannot be made"));
        return true;
    }
    if (lock == Lock::held) {
        // A live process holds the lock: it may be starting or busy. Its
        // socket is never taken away; a second instance would fight it for
        // the shortcuts.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kBusyInstanceWaitMs) {
            if (forward(links))
                return false;
            QThread::msleep(100);
        }
        logErrorMessage("Velmorandine is already running but does not answer;", links.size(),
                        "link(s) could not be handed over");
        m_instanceDidNotAnswer = true;
        return false;
    }
    m_server = new LocalSocketListener(this);
    connect(m_server, &LocalSocketListener::newConnection, this, &SingleInstance::acceptConnection);
    m_listenPath = m_socketPath;
    if (!listen())
        moveToAlternative();
    m_listenCheck = new QTimer(this);
    m_listenCheck->setInterval(kListenCheckIntervalMs);
    connect(m_listenCheck, &QTimer::timeout, this, &SingleInstance::ensureListening);
    m_listenCheck->start();
    // Run even when listening failed: a missing endpoint only costs link forwarding.
    return true;
}

bool SingleInstance::listen()
{
    const QString blocked = socketPathBlockedBecause(m_listenPath);
    // Once the user was told, the periodic retries say nothing more.
    const bool told = !m_problem.isEmpty();
    if (!blocked.isEmpty()) {
        if (!told)
            logErrorMessage("Cannot listen on", m_listenPath, "-", blocked);
        return false;
    }
    if (m_server->listen(m_listenPath)) {
        setProblem({});
        return true;
    }
    if (!told)
        logErrorMessage("Could not listen on", m_listenPath, m_server->errorString());
    return false;
}

void SingleInstance::moveToAlternative()
{
    const std::optional<QString> alternative = alternativeSocketPath();
    if (alternative && *alternative != m_listenPath) {
        m_listenPath = *alternative;
        if (listen()) {
            logMessage("The single-instance socket is now", m_listenPath);
            return;
        }
    }
    setProblem(QStringLiteral("its socket cannot be made"));
}

void SingleInstance::setProblem(const QString& problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged(m_problem);
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::ensureListening()
{
    if (!m_server || m_closed || isListening())
        return;
    if (m_problem.isEmpty())
        logMessage("Single-instance socket stopped listening:", m_server->errorString(), "- listening again");
    m_server->close();
    // Another kind of file that took the path stays; the socket moves.
    if (!listen())
        moveToAlternative();
}

void SingleInstance::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_listenCheck)
        m_listenCheck->stop();
    if (m_server) {
        m_server->disconnect(this);
        m_server->close(); // removes the socket file, when it is still its own
    }
    const QList<LocalConnection*> open = m_connections;
    qsizetype refused = 0;
    for (LocalConnection* socket : open) {
        // What the peer sent already counts, read or not (no event loop runs
        // here): readAll() reads the socket now.
        if (const std::shared_ptr<QByteArray> received = m_received.value(socket))
            refused += linksIn(*received + socket->readAll()).size();
        // The command tells its user the link was not handled.
        [[maybe_unused]] const ssize_t answered =
            ::send(socket->descriptor(), LinkHandOver::kQuitting, std::strlen(LinkHandOver::kQuitting),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        dropConnection(socket);
    }
    logMessage("Single-instance socket closed for quitting;", open.size(), "connection(s) dropped");
    if (refused > 0)
        logMessage("Link refused: the application is quitting;", refused, "link(s) not handled");
}

void SingleInstance::dropConnection(LocalConnection* socket)
{
    m_connections.removeOne(socket);
    m_received.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::acceptConnection(LocalConnection* socket)
{
    socket->setParent(this);
    if (m_connections.size() >= kMaxConnections)
        dropConnection(m_connections.constFirst());
    m_connections.append(socket);
    m_received.insert(socket, std::make_shared<QByteArray>());
    // Idle peers go; a message that came whole meanwhile (this thread was
    // busy past the limit) is read first and carried out.
    QTimer::singleShot(kConnectionLifetimeMs, socket, [this, socket] {
        if (!m_connections.contains(socket))
            return;
        if (!takeWholeMessage(socket))
            dropConnection(socket);
    });
    connect(socket, &LocalConnection::readyRead, this, [this, socket] { takeWholeMessage(socket); });
    connect(socket, &LocalConnection::disconnected, this, [this, socket] {
        if (!m_connections.contains(socket))
            return;
        // A peer that sends no end line (the hook program's running
        // check sends nothing) is served when it closes.
        const std::shared_ptr<QByteArray> buffer = m_received.value(socket);
        appendReceived(*buffer, socket->readAll());
        forgetConnection(socket);
        handleMessage(*buffer);
    });
    // A command hands its links over only after this: a stopped instance
    // greets nobody. Sent at once and past the socket's buffer, so that a
    // peer that wrote and closed already keeps what it wrote readable.
    [[maybe_unused]] const ssize_t greeted = ::send(socket->descriptor(), LinkHandOver::kGreeting,
                                                    std::strlen(LinkHandOver::kGreeting), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void SingleInstance::appendReceived(QByteArray& buffer, const QByteArray& chunk)
{
    const qint64 room = kMaxMessageBytes + qint64(std::strlen(LinkHandOver::kMessageEnd)) - buffer.size();
    if (room > 0)
        buffer.append(chunk.left(room));
}

bool SingleInstance::takeWholeMessage(LocalConnection* socket)
{
    if (!m_connections.contains(socket))
        return true;
    const std::shared_ptr<QByteArray> buffer = m_received.value(socket);
    appendReceived(*buffer, socket->readAll());
    const QByteArray end = LinkHandOver::kMessageEnd;
    const bool whole = buffer->startsWith(end) || buffer->contains('\n' + end);
    if (!whole)
        return false;
    const QByteArray message = buffer->left(buffer->startsWith(end) ? 0 : buffer->indexOf('\n' + end) + 1);
    forgetConnection(socket);
    const bool handled = handleMessage(message);
    // Answered only now, and at once (whatever this thread does next): the
    // command ends with success once its links are queued here.
    const char* answer = handled ? LinkHandOver::kTaken : LinkHandOver::kQuitting;
    [[maybe_unused]] const ssize_t answered =
        ::send(socket->descriptor(), answer, std::strlen(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
    socket->disconnectFromServer();
    return true;
}

void SingleInstance::forgetConnection(LocalConnection* socket)
{
    m_connections.removeOne(socket);
    m_received.remove(socket);
    socket->disconnect(this);
    connect(socket, &LocalConnection::disconnected, socket, &QObject::deleteLater);
    if (!socket->isConnected())
        socket->deleteLater();
}

bool SingleInstance::handleMessage(const QByteArray& message)
{
    qint64 startedAtMs = -1;
    QList<QByteArray> lines = message.split('\n');
    // Only whole lines: a line cut off by the peer's end is no link.
    lines.removeLast();
    for (const QByteArray& line : lines) {
        if (line.startsWith(LinkHandOver::kStartedAtPrefix)) {
            bool valid = false;
            const qint64 value = line.mid(qsizetype(std::strlen(LinkHandOver::kStartedAtPrefix))).toLongLong(&valid);
            startedAtMs = valid && value >= 0 ? value : -1;
            continue;
        }
        const bool secondStartAsked = line.trimmed() == kSecondStartLine;
        const QString link = QString::fromUtf8(line).trimmed();
        const bool isLink =
            link.startsWith(kScheme, Qt::CaseInsensitive) || link.startsWith(kDebugScheme, Qt::CaseInsensitive);
        if (!secondStartAsked && !isLink)
            continue;
        // A handler may have begun the quit: the rest is not handled.
        if (m_closed) {
            logMessage("Link refused: the application is quitting");
            return false;
        }
        if (secondStartAsked)
            emit secondStart();
        else
            emit linkReceived(link, startedAtMs);
    }
    return true;
}

} // namespace velm
