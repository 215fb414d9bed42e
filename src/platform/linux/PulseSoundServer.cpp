/*
 * Checks that the user's sound server answers, and restarts it through systemctl. The probe uses a
 * short-lived PulseConnection; a restart first asks systemd which unit is active, then restarts
 * that one. Both block the calling thread until an answer or a time-out.
 */
#include "platform/linux/PulseSoundServer.h"

#include "platform/linux/PulseConnection.h"
#include "util/Logger.h"

#include <QProcess>

namespace velm {

namespace {
constexpr int kProbeTimeoutMs = 60'000;
constexpr int kCommandTimeoutMs = 30'000;

// Returns the exit code, or -1 when systemctl does not start, outlasts the time-out or crashes, so
// only 0 means success. Starting and finishing each have their own 30 s limit.
int runSystemctl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    if (!process.waitForStarted(kCommandTimeoutMs))
        return -1;
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

void PulseSoundServer::probe()
{
    // A refused connection is an answer too; only a server that accepts and
    // then never replies keeps this waiting.
    PulseConnection connection(QStringLiteral("Velmorandine probe"));
    if (connection.ensureConnected(kProbeTimeoutMs))
        connection.sources(kProbeTimeoutMs);
}

QString PulseSoundServer::activeServerUnit()
{
    // A check that could not run gives -1 and so also falls through to pulseaudio.
    if (runSystemctl({QStringLiteral("is-active"), QStringLiteral("--quiet"), QStringLiteral("pipewire-pulse.service")}) == 0)
        return QStringLiteral("pipewire-pulse.service");
    return QStringLiteral("pulseaudio.service");
}

bool PulseSoundServer::restart()
{
    const QString unit = activeServerUnit();
    logMessage("Restarting sound server", unit);
    const int status = runSystemctl({QStringLiteral("restart"), unit});
    if (status != 0)
        logErrorMessage("Sound server restart failed with status", status);
    return status == 0;
}

} // namespace velm
