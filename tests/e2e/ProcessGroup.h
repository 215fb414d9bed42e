#pragma once

#include <QList>
#include <QProcess>

namespace velm::test {

/// Starts `process` as the leader of a process group of its own, so that
/// whatever it spawns can be ended with it; waits until it runs. False when
/// it did not start.
bool startInOwnGroup(QProcess& process, const QString& program, const QStringList& arguments);
/// As startInOwnGroup, in a session of its own whose controlling terminal
/// is the terminal at `terminalPath` (a pseudo-terminal's other end), its
/// standard input: as a program started from a terminal window has it.
bool startOnTerminal(QProcess& process, const QString& program, const QStringList& arguments,
                     const QString& terminalPath);

/// The group `process` was started in, kept after it ended; 0 when it never ran.
qint64 groupOf(const QProcess& process);

/// Ends the group led by `process`, the leader and whatever outlived it:
/// SIGTERM, then SIGKILL for what is left after `graceMs`. Returns the
/// group id (0 when it never ran).
qint64 endGroup(QProcess& process, int graceMs = 3000);

/// Processes of the group `groupId` that are still alive (zombies not counted).
QList<qint64> livingMembers(qint64 groupId);

/// Whether a process of a web engine (Qt WebEngine's helper) runs below
/// `processId`, at any depth.
bool webEngineProcessBelow(qint64 processId);

} // namespace velm::test
