#pragma once

#include <QCoroTask>
#include <QProcess>

#include <chrono>
#include <memory>

namespace velm {

/// A child process that runs in a process group of its own with no input,
/// so that an install through a login shell can be ended together with
/// every program the shell started, and can never wait for a prompt.
/// Main thread.
class InstallProcess : public QProcess {
    Q_OBJECT
public:
    explicit InstallProcess(QObject* parent = nullptr);
    ~InstallProcess() override;

    /// Starts `program` (standard input stays the null device) and resumes
    /// once it runs, could not be started or `limit` passed: true when it
    /// runs. Never blocks the calling thread.
    QCoro::Task<bool> startWithin(const QString& program, const QStringList& arguments,
                                  std::chrono::milliseconds limit);

    /// Asks the whole group to end (SIGTERM); nothing when it does not run.
    void terminateGroup();
    /// Ends the whole group at once (SIGKILL).
    void killGroup();

private:
    void signalGroup(int signal);
};

/// Deletes an install process without waiting for it: one that still runs
/// has its group killed and goes once it has ended, so the main thread never
/// blocks on a child that is slow to die.
struct InstallProcessDisposer {
    void operator()(InstallProcess* process) const;
};
using OwnedInstallProcess = std::unique_ptr<InstallProcess, InstallProcessDisposer>;

} // namespace velm
