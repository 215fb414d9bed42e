#pragma once

#include "util/Error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <exception>

namespace velm {

class HttpClient;

/// One published build of the companion command-line program: a gzip tar
/// archive whose only member "velmorandine" is the program, and the digest
/// the archive must have.
struct CompanionRelease {
    QString platform; ///< "macos", "linux"
    QUrl url;
    QString sha256;   ///< 64 lower-case hex digits; an empty one matches nothing
};

/// Fetches the companion program of this platform's release, proves it by its
/// pinned SHA-256, unpacks its single member and puts it at
/// ~/.local/bin/velmorandine. Either a checked executable lands there or the
/// destination is left as it was; an existing file is never replaced.
/// Main thread (the download is asynchronous).
class AgentCLIInstaller {
public:
    /// What the user is told; details go to the log only.
    class SetupError : public std::exception, public UserFacingError {
    public:
        explicit SetupError(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}
        QString message() const { return m_message; }
        QString localizedMessage() const override { return m_message; }
        const char* what() const noexcept override { return m_what.c_str(); }

    private:
        QString m_message;
        std::string m_what;
    };

    struct Options {
        QList<CompanionRelease> releases = releaseTable();
        QString platform = QStringLiteral("linux");
        /// ~/.local/bin/velmorandine when empty.
        QString destination;
        /// The HTTP client the download uses; an ephemeral one of its own when null.
        HttpClient* http = nullptr;
    };

    AgentCLIInstaller();
    explicit AgentCLIInstaller(Options options);
    ~AgentCLIInstaller();

    /// The published builds; the maker publishes none for Linux.
    static QList<CompanionRelease> releaseTable();
    static QString defaultDestination();

    /// Installs this platform's release; the destination's path. Throws
    /// SetupError, or the file-system error of a failed write.
    QCoro::Task<QString> installCLI();

    /// Throws SetupError unless `bytes` hash to `expected` (exact, lower case).
    static void verifySHA256(const QByteArray& bytes, const QString& expected);
    /// Unpacks the archive's single member "velmorandine" into `folder` as a
    /// regular file and returns its path. Several members, links, folders,
    /// absolute or ".." paths: nothing is written and SetupError is thrown.
    static QString unpackSingleMember(const QByteArray& archive, const QString& folder);

    static constexpr qint64 kMaxArchiveBytes = qint64(256) << 20;

private:
    QCoro::Task<QByteArray> download(QUrl url);
    static QString installFailure(const QString& detail);

    Options m_options;
    std::unique_ptr<HttpClient> m_ownHttp;
};

} // namespace velm
