#include "app/SingleInstance.h"

#include "util/Logger.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace velm {

namespace {

constexpr int kConnectTimeoutMs = 500;
const QLatin1StringView kScheme{"velmorandine://"};

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("velmorandine.sock"));
}

bool SingleInstance::claim(const QStringList& links)
{
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    if (probe.waitForConnected(kConnectTimeoutMs)) {
        for (const QString& link : links)
            probe.write(link.toUtf8() + '\n');
        probe.flush();
        if (probe.bytesToWrite() > 0)
            probe.waitForBytesWritten(kConnectTimeoutMs);
        probe.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket file left by a process that died is stale.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        logErrorMessage("Could not listen on", m_socketPath, m_server->errorString());
        // Run anyway: a missing endpoint only costs link forwarding.
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            const QByteArray chunk = socket->readAll();
            const qint64 room = kMaxMessageBytes - buffer->size();
            if (room > 0)
                buffer->append(chunk.left(room));
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll().left(std::max<qint64>(0, kMaxMessageBytes - buffer->size())));
            socket->deleteLater();
            for (const QByteArray& line : buffer->split('\n')) {
                const QString link = QString::fromUtf8(line).trimmed();
                if (link.startsWith(kScheme, Qt::CaseInsensitive))
                    emit linkReceived(link);
            }
        });
    }
}

} // namespace velm
