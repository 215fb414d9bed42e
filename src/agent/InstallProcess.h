#pragma once

#include <QProcess>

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

    /// Asks the whole group to end (SIGTERM); nothing when it does not run.
    void terminateGroup();
    /// Ends the whole group at once (SIGKILL).
    void killGroup();

private:
    void signalGroup(int signal);
};

} // namespace velm
