#include "app/LocalSocketListener.h"

#include "app/LocalConnection.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velm {

namespace {

constexpr int kBacklog = 50;
constexpr int kAcceptRetryMs = 500;

QString systemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

LocalSocketListener::LocalSocketListener(QObject* parent) : QObject(parent)
{
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kAcceptRetryMs);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        acceptPending();
    });
}

LocalSocketListener::~LocalSocketListener()
{
    close();
}

bool LocalSocketListener::listen(const QString& path)
{
    close();
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(native.size()) >= sizeof address.sun_path) {
        m_error = QStringLiteral("the path is too long for a socket");
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        m_error = systemText();
        return false;
    }
    struct stat st {};
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Only this user may connect (the folder is private as well).
    if (!bound || ::chmod(native.constData(), 0600) != 0 || ::listen(descriptor, kBacklog) != 0 ||
        ::lstat(native.constData(), &st) != 0) {
        m_error = systemText();
        if (bound)
            ::unlink(native.constData());
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_path = path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_error.clear();
    m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalSocketListener::acceptPending);
    return true;
}

bool LocalSocketListener::isListening() const
{
    struct stat st {};
    return m_descriptor >= 0 && ::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_dev == m_device && st.st_ino == m_inode;
}

void LocalSocketListener::close()
{
    if (m_descriptor < 0)
        return;
    // Closing may be asked for from inside a connection's handling.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    m_retry->stop();
    // Whatever else took the path is someone's file, never removed here.
    if (isListening())
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
    m_descriptor = -1;
}

void LocalSocketListener::acceptPending()
{
    // One connection per turn of the event loop, as the notifier stays on
    // while more wait: what each sent is read before the next is taken, so
    // a flood of peers cannot push unread ones out.
    while (m_descriptor >= 0) {
        const int connection = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of file handles: the connection waits in the queue meanwhile.
                m_error = systemText();
                m_notifier->setEnabled(false);
                m_retry->start();
            }
            return;
        }
        emit newConnection(new LocalConnection(connection, this));
        return;
    }
}

} // namespace velm
