/*
 * Keeps the command path found in the environment at start, and checks it anew at each path()
 * call.
 */
#include "app/ProgramCommand.h"

#include "app/LinkHandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace velm {

namespace {

QString& takenCommand()
{
    static QString command;
    return command;
}

} // namespace

void ProgramCommand::takeFromEnvironment()
{
    if (const char* value = std::getenv(LinkHandOver::kCommandVariable))
        takenCommand() = QString::fromLocal8Bit(value);
}

QString ProgramCommand::path()
{
    const QString& command = takenCommand();
    const QFileInfo info(command);
    // A command deleted or moved since the start fails here, and the program's own file is named
    // instead.
    if (!command.isEmpty() && QDir::isAbsolutePath(command) && info.isFile() && info.isExecutable())
        return command;
    return QCoreApplication::applicationFilePath();
}

} // namespace velm
