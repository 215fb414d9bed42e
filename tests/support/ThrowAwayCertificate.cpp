/*
 * Runs the openssl command to write a localhost certificate and its key into a temporary folder,
 * then loads both into Qt objects that callers share until the process ends.
 */
#include "support/ThrowAwayCertificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// A file that can't be opened gives empty bytes, not an error. The certificate or key parsed from
// them is null, which the last checks in shared() report.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

const ThrowAwayCertificate& ThrowAwayCertificate::shared()
{
    static const ThrowAwayCertificate made = [] {
        // The folder is deleted when the lambda returns, so both files must be loaded before that.
        QTemporaryDir folder;
        EXPECT_TRUE(folder.isValid());
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        // With -nodes the key is written unencrypted, so QSslKey can load it without a passphrase.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost")});
        // A command that never started also reports exit code 0.
        const bool finished = openssl.waitForFinished(30000);
        EXPECT_TRUE(finished && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
            << "openssl: " << openssl.errorString().toStdString() << ' '
            << openssl.readAllStandardError().toStdString();
        ThrowAwayCertificate result;
        result.certificate = QSslCertificate(readAll(certificate), QSsl::Pem);
        // QSsl::Ec has to match the "-newkey ec" argument above; another algorithm here would give
        // a null key.
        result.key = QSslKey(readAll(key), QSsl::Ec, QSsl::Pem);
        EXPECT_FALSE(result.certificate.isNull());
        EXPECT_FALSE(result.key.isNull());
        return result;
    }();
    return made;
}

} // namespace velm::test
