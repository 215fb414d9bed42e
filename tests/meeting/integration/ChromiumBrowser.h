#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velm::test {

/// Debian's Chromium on a test desktop with its accessibility tree exported
/// (renderer accessibility forced on), a throw-away profile, and every
/// address outside loopback sent to a dead proxy, so no page or background
/// request leaves the machine.
class ChromiumBrowser {
public:
    ~ChromiumBrowser();
    /// The program, or empty when Chromium is not installed.
    static QString executable();
    /// Starts it with `urls` as its first tabs; false when it did not start.
    bool start(const QProcessEnvironment& environment, const QString& profileFolder, const QList<QUrl>& urls);
    /// Opens `url` in a new tab of the running browser, which becomes the active one.
    bool open(const QUrl& url);
    qint64 processIdentifier() const { return m_process.processId(); }

private:
    QStringList arguments() const;
    QProcess m_process;
    QProcessEnvironment m_environment;
    QString m_profile;
};

} // namespace velm::test
