#include "ChromiumBrowser.h"

#include <QStandardPaths>

namespace velm::test {

ChromiumBrowser::~ChromiumBrowser()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString ChromiumBrowser::executable()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

QStringList ChromiumBrowser::arguments() const
{
    return {QStringLiteral("--user-data-dir=") + m_profile,
            // CI runs as root, where Chromium refuses its sandbox.
            QStringLiteral("--no-sandbox"), QStringLiteral("--force-renderer-accessibility"),
            QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--password-store=basic"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-dev-shm-usage"), QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-extensions"), QStringLiteral("--no-pings"),
            // Loopback stays direct; anything else goes to a port nobody serves.
            QStringLiteral("--proxy-server=http://127.0.0.1:9"), QStringLiteral("--window-size=1200,900")};
}

bool ChromiumBrowser::start(const QProcessEnvironment& environment, const QString& profileFolder,
                            const QList<QUrl>& urls)
{
    // Its shared memory and singleton folders go in the profile too, which
    // the test removes: in the system's temporary folder they outlived it.
    m_environment = environment;
    m_environment.insert(QStringLiteral("TMPDIR"), profileFolder);
    m_profile = profileFolder;
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    QStringList list = arguments();
    for (const QUrl& url : urls)
        list << url.toString();
    m_process.start(executable(), list);
    return m_process.waitForStarted(10000);
}

bool ChromiumBrowser::open(const QUrl& url)
{
    // A second start with the same profile hands the address to the running
    // browser and exits.
    QProcess handOff;
    handOff.setProcessEnvironment(m_environment);
    handOff.setProcessChannelMode(QProcess::MergedChannels);
    handOff.setStandardOutputFile(QProcess::nullDevice());
    handOff.start(executable(), arguments() << url.toString());
    return handOff.waitForFinished(15000) && handOff.exitCode() == 0;
}

} // namespace velm::test
