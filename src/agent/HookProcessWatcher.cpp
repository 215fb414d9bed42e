/*
 * Turns the end of a process into one exited() signal; when the process is gone or cannot be
 * watched, no descriptor is kept and the signal never comes.
 */
#include "agent/HookProcessWatcher.h"

#include "util/Logger.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace velm {

bool HookProcessWatcher::processExists(qint32 pid)
{
    // EPERM means the process exists but may not be signalled.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

HookProcessWatcher::HookProcessWatcher(qint32 pid, QObject* parent) : QObject(parent), m_pid(pid)
{
    if (!processExists(pid))
        return;
    m_descriptor = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (m_descriptor < 0) {
        logErrorMessage("[PID Watch] Cannot watch hook", pid, ":", QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The descriptor stays readable after the process ends, so the notifier would otherwise
        // fire again and again.
        m_notifier->setEnabled(false);
        emit exited(m_pid);
    });
}

HookProcessWatcher::~HookProcessWatcher()
{
    // Disabled before its descriptor is closed, as the notifier itself lives until the QObject
    // base deletes its children.
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace velm
