#include "agent/InstallProcess.h"

#include <QCoroSignal>

#include <csignal>
#include <sys/wait.h>
#include <thread>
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
    if (state() == QProcess::NotRunning)
        return;
    // Deleted while it runs (its owner went at quit): the group is killed and
    // reaped by a thread of its own, so that neither this destructor nor
    // QProcess's, which would wait otherwise, blocks the calling thread.
    const pid_t pid = pid_t(processId());
    killGroup();
    blockSignals(true);
    setProcessState(QProcess::NotRunning);
    if (pid > 0)
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

QCoro::Task<bool> InstallProcess::startWithin(const QString& program, const QStringList& arguments,
                                              std::chrono::milliseconds limit)
{
    start(program, arguments, QIODevice::ReadOnly);
    // QCoro's own start waits out its whole time-out when the program cannot
    // be run; the state change ends the wait either way.
    while (state() == QProcess::Starting) {
        auto changing = qCoro(this, &QProcess::stateChanged, limit);
        const auto changed = co_await std::move(changing);
        if (!changed)
            break;
    }
    co_return state() == QProcess::Running;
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

void InstallProcessDisposer::operator()(InstallProcess* process) const
{
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    process->killGroup();
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

} // namespace velm
