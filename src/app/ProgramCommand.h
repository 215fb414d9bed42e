#pragma once

#include <QString>

namespace velm {

/// The command that starts this program: the small command on PATH hands
/// links over on its own and starts the program file beside it only when no
/// instance runs, telling it its path. Desktop entries the program writes
/// name that command, so that their links take the fast way too.
class ProgramCommand {
public:
    /// Reads the command's path from the environment. It stays there: a
    /// restart of the program by itself keeps naming the command. Before
    /// any thread.
    static void takeFromEnvironment();
    /// The command's absolute path when it started this process and is an
    /// executable file, else this program's own file.
    static QString path();
};

} // namespace velm
