/*
 * Wraps a connected descriptor in Qt signals: a read notifier triggers onReadable, which drains
 * the descriptor into a buffer that readAll hands out and empties. Bytes are announced before the
 * end of the connection, and abort ends it without a signal.
 */
#include "app/LocalConnection.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace velm {

LocalConnection::LocalConnection(int descriptor, QObject* parent) : QObject(parent), m_descriptor(descriptor)
{
    m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalConnection::onReadable);
}

LocalConnection::~LocalConnection()
{
    closeDescriptor();
}

QByteArray LocalConnection::readAll()
{
    // The end, when seen here, is told at the notifier's next turn (a closed
    // peer keeps the socket readable).
    if (isConnected())
        readAvailable();
    return std::exchange(m_received, {});
}

void LocalConnection::abort()
{
    closeDescriptor();
}

void LocalConnection::disconnectFromServer()
{
    if (!isConnected())
        return;
    closeDescriptor();
    emit disconnected();
}

// Returns true while the connection is open with nothing more to read, false at its end or on an
// error. The descriptor must be non-blocking, or the last read would wait.
bool LocalConnection::readAvailable()
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(m_descriptor, chunk, sizeof chunk);
        if (got > 0) {
            m_received.append(chunk, qsizetype(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void LocalConnection::onReadable()
{
    const qsizetype before = m_received.size();
    const bool open = readAvailable();
    // A readyRead receiver may delete this object, so the pointer is tested before any member.
    const QPointer<LocalConnection> self(this);
    if (m_received.size() > before)
        emit readyRead();
    // The receiver may have ended the connection meanwhile.
    if (!self || open || !isConnected())
        return;
    closeDescriptor();
    emit disconnected();
}

void LocalConnection::closeDescriptor()
{
    if (m_descriptor < 0)
        return;
    // Disabled before the close, since the system may reuse the number; deleted later because this
    // can run inside the notifier's own signal.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_descriptor);
    m_descriptor = -1;
}

} // namespace velm
