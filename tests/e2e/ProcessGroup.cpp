#include "ProcessGroup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace velm::test {

namespace {
constexpr auto kGroupProperty = "velmProcessGroup";
}

bool startInOwnGroup(QProcess& process, const QString& program, const QStringList& arguments)
{
    // A test killed by CTest's timeout never ends the group: the child ends
    // with the test instead of keeping its display, sound server or app.
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.setProperty(kGroupProperty, process.processId());
    return true;
}

bool startOnTerminal(QProcess& process, const QString& program, const QStringList& arguments,
                     const QString& terminalPath)
{
    const QByteArray path = terminalPath.toLocal8Bit();
    process.setChildProcessModifier([path] {
        // A new session leads a new group; the first terminal it opens
        // becomes its controlling terminal.
        ::setsid();
        const int terminal = ::open(path.constData(), O_RDWR);
        if (terminal >= 0) {
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(terminal, STDIN_FILENO);
            if (terminal != STDIN_FILENO)
                ::close(terminal);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.setProperty(kGroupProperty, process.processId());
    return true;
}

qint64 groupOf(const QProcess& process)
{
    return process.property(kGroupProperty).toLongLong();
}

qint64 endGroup(QProcess& process, int graceMs)
{
    // Never 0 or 1: kill(0) and kill(-1) would reach this process's own
    // group or every process.
    const qint64 group = groupOf(process);
    if (group <= 1)
        return 0;
    if (process.state() != QProcess::NotRunning) {
        ::kill(pid_t(-group), SIGTERM);
        if (!process.waitForFinished(graceMs))
            ::kill(pid_t(-group), SIGKILL);
        process.waitForFinished(3000);
    } else if (!livingMembers(group).isEmpty()) {
        ::kill(pid_t(-group), SIGTERM);
    }
    // Members that outlived their leader (a bus the launcher started, say).
    QDeadlineTimer deadline(graceMs);
    while (!livingMembers(group).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    if (!livingMembers(group).isEmpty())
        ::kill(pid_t(-group), SIGKILL);
    return group;
}

QList<qint64> livingMembers(qint64 groupId)
{
    QList<qint64> members;
    if (groupId <= 1)
        return members;
    // The kernel knows at once when a group has no process left, zombies
    // included; the walk through /proc (a tenth of a second on a busy
    // machine) only tells the living from the zombies.
    if (::kill(pid_t(-groupId), 0) != 0 && errno == ESRCH)
        return members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp ...": the command may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3 || fields[0] == "Z" || fields[0] == "X")
            continue;
        if (fields[2].toLongLong() == groupId)
            members.append(pid);
    }
    return members;
}

bool webEngineProcessBelow(qint64 processId)
{
    QList<qint64> family{processId};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok || family.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() < 2 || !family.contains(fields[1].toLongLong()))
                continue;
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (command.open(QIODevice::ReadOnly) && command.readAll().contains("QtWebEngineProcess"))
                return true;
            family.append(pid);
            grew = true;
        }
    }
    return false;
}

} // namespace velm::test
