#include "VelmorandineProcess.h"

#include "DictationDesktop.h"
#include "ProcessGroup.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

namespace velm::test {

VelmorandineProcess::VelmorandineProcess(const DictationDesktop& desktop) : m_desktop(desktop) {}

VelmorandineProcess::~VelmorandineProcess()
{
    endGroup(m_process, 5000);
}

bool VelmorandineProcess::start(int timeoutMs)
{
    m_process.setProcessEnvironment(m_desktop.environment());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_desktop.root() + QStringLiteral("/velmorandine.log"), QIODevice::Append);
    if (!startInOwnGroup(m_process, QStringLiteral(VELM_E2E_APP), {}))
        return false;
    // The endpoint answers before the launch sequence has registered the
    // shortcut handlers; presses in between would go nowhere.
    return waitUntil(
               [&] { return (endpointAnswers() && log().contains(QLatin1String("Launch finished"))) || !isRunning(); },
               timeoutMs) &&
           isRunning();
}

int VelmorandineProcess::stop(int timeoutMs)
{
    if (!isRunning()) {
        endGroup(m_process, 1000);
        return m_process.exitCode();
    }
    m_process.terminate();
    if (!waitUntil([&] { return !isRunning(); }, timeoutMs)) {
        endGroup(m_process, 1000);
        return -1;
    }
    endGroup(m_process, 1000); // whatever it started is ended with it
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

long VelmorandineProcess::residentKilobytes() const
{
    return velm::test::residentKilobytes(processId());
}

QString VelmorandineProcess::log() const
{
    QFile file(m_desktop.root() + QStringLiteral("/velmorandine.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(6000)) : QString();
}

bool VelmorandineProcess::endpointAnswers() const
{
    QLocalSocket probe;
    probe.connectToServer(QDir(m_desktop.runtimeFolder()).filePath(QStringLiteral("velmorandine.sock")));
    const bool connected = probe.waitForConnected(100);
    if (connected)
        probe.disconnectFromServer();
    return connected;
}

namespace {

/// Runs a short program on the desktop while the event loop keeps turning.
int runBriefly(const DictationDesktop& desktop, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(desktop.environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(desktop.root() + QStringLiteral("/links.log"), QIODevice::Append);
    if (!startInOwnGroup(process, program, arguments))
        return -1;
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
        endGroup(process, 500);
        return -1;
    }
    // xdg-open may hand the link to a handler that is still at work.
    const qint64 group = groupOf(process);
    waitUntil([&] { return livingMembers(group).isEmpty(); }, 10000);
    endGroup(process, 500);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int VelmorandineProcess::forwardLink(const QString& link)
{
    return runBriefly(m_desktop, QStringLiteral(VELM_E2E_APP), {link});
}

int VelmorandineProcess::openWithDesktop(const QString& link)
{
    return runBriefly(m_desktop, QStringLiteral("xdg-open"), {link});
}

} // namespace velm::test
