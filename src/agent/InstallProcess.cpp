#include "agent/InstallProcess.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace velm {

InstallProcess::InstallProcess(QObject* parent) : QProcess(parent)
{
    setStandardInputFile(QProcess::nullDevice());
    // The child leads a new group: the group id is its own pid.
    setChildProcessModifier([] { ::setpgid(0, 0); });
}

InstallProcess::~InstallProcess()
{
    if (state() != QProcess::NotRunning) {
        killGroup();
        waitForFinished(2000);
    }
}

void InstallProcess::terminateGroup()
{
    signalGroup(SIGTERM);
}

void InstallProcess::killGroup()
{
    signalGroup(SIGKILL);
}

void InstallProcess::signalGroup(int signal)
{
    const qint64 pid = processId();
    if (state() == QProcess::NotRunning || pid <= 0)
        return;
    ::kill(-pid_t(pid), signal);
}

} // namespace velm
