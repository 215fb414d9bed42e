#pragma once

#include <QStringList>

#include <functional>

class QApplication;

namespace velm {

class ApplicationLifecycle;
class SingleInstance;

/// What the launch sequence receives once the process is the one instance
/// and the sound server answers.
struct LaunchContext {
    QApplication& application;
    ApplicationLifecycle& lifecycle;
    SingleInstance& singleInstance; ///< Emits the links later processes forward.
    QStringList initialLinks;       ///< velmorandine:// links given on the command line.
};

using LaunchSequence = std::function<void(LaunchContext&)>;

/// The program: answers --version and --help without a display, keeps one
/// instance per session (a later one forwards its links and ends), makes sure
/// the sound server answers, runs `launch`, then the event loop until a
/// termination request (menu, SIGTERM, SIGINT) has finished what runs.
/// Returns the process's exit status.
int runApplication(int argc, char** argv, const LaunchSequence& launch = {});

/// The velmorandine:// links among the command-line arguments.
QStringList linksFromArguments(const QStringList& arguments);

} // namespace velm
