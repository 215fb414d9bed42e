#include "XvfbServer.h"

#include <csignal>

#include <sys/prctl.h>

namespace velm::test {

XvfbServer::XvfbServer() : m_process(std::make_unique<QProcess>())
{
    // -displayfd picks a free display and writes its number once the server is ready.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // A test process that is killed (a child a test ends with a signal, a
    // crash) never runs the destructor: the server ends with it instead of
    // staying behind.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")});
    if (!m_process->waitForStarted(5000))
        return;
    QByteArray output;
    while (!output.contains('\n') && m_process->waitForReadyRead(10000))
        output += m_process->readAllStandardOutput();
    bool ok = false;
    const int number = output.trimmed().toInt(&ok);
    if (ok)
        m_display = QStringLiteral(":%1").arg(number);
}

XvfbServer::~XvfbServer()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(1000);
    }
}

} // namespace velm::test
