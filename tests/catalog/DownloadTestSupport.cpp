#include "DownloadTestSupport.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace velm::test {

FileServer::FileServer(bool tls, QObject* parent) : QObject(parent), m_tls(tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(ThrowAwayCertificate::shared().certificate);
        configuration.setPrivateKey(ThrowAwayCertificate::shared().key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
        connect(static_cast<QSslServer*>(m_server.get()), &QSslServer::pendingConnectionAvailable, this,
                &FileServer::accept);
    } else {
        m_server = std::make_unique<QTcpServer>();
        connect(m_server.get(), &QTcpServer::newConnection, this, &FileServer::accept);
    }
}

FileServer::~FileServer() = default;

bool FileServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 FileServer::port() const
{
    return m_server->serverPort();
}

QUrl FileServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("%1://%2:%3%4")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"),
                         m_tls ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"))
                    .arg(port())
                    .arg(path));
}

void FileServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            Request request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            request.path = lines.value(0).trimmed().split(' ').value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            m_requests.append(request);
            serve(socket, request);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FileServer::serve(QTcpSocket* socket, const Request& request)
{
    Response response;
    if (m_handler)
        response = m_handler(request);
    else
        response.status = 404;
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, response] {
        if (!guarded)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        const qint64 length = response.declaredLength >= 0 ? response.declaredLength : response.body.size();
        if (response.status != 304)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        guarded->write(head);
        if (response.chunkBytes <= 0) {
            guarded->write(response.body);
            guarded->disconnectFromHost();
            return;
        }
        auto offset = std::make_shared<qsizetype>(0);
        auto* timer = new QTimer(guarded);
        timer->setInterval(response.chunkIntervalMs);
        QObject::connect(timer, &QTimer::timeout, guarded, [guarded, response, offset, timer] {
            guarded->write(response.body.mid(*offset, response.chunkBytes));
            *offset += response.chunkBytes;
            if (*offset >= response.body.size()) {
                timer->stop();
                guarded->disconnectFromHost();
            }
        });
        timer->start();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

const ThrowAwayCertificate& ThrowAwayCertificate::shared()
{
    static const ThrowAwayCertificate made = [] {
        QTemporaryDir folder;
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost")});
        openssl.waitForFinished(30000);
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        ThrowAwayCertificate result;
        QFile certificateFile(certificate);
        certificateFile.open(QIODevice::ReadOnly);
        result.certificate = QSslCertificate(certificateFile.readAll(), QSsl::Pem);
        QFile keyFile(key);
        keyFile.open(QIODevice::ReadOnly);
        result.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        return result;
    }();
    return made;
}

QByteArray makeZip(const QList<std::pair<QString, QByteArray>>& entries)
{
    QByteArray output(1 << 22, '\0');
    size_t used = 0;
    struct archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_memory(writer, output.data(), size_t(output.size()), &used);
    for (const auto& [name, content] : entries) {
        struct archive_entry* entry = archive_entry_new();
        const bool link = name.endsWith(QStringLiteral("@link"));
        const QByteArray path = (link ? name.chopped(5) : name).toUtf8();
        archive_entry_set_pathname(entry, path.constData());
        if (link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, content.constData());
            archive_entry_set_perm(entry, 0777);
            archive_write_header(writer, entry);
        } else if (name.endsWith(QLatin1Char('/'))) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            archive_write_header(writer, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, content.size());
            archive_write_header(writer, entry);
            archive_write_data(writer, content.constData(), size_t(content.size()));
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    output.truncate(qsizetype(used));
    return output;
}

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace velm::test
