/*
 * Sets up the temporary user folders for the agent tests and moves files in and out of them.
 */
#include "AgentTestSupport.h"

#include <QFile>

#include <sys/stat.h>

namespace velm::test {

AgentSandbox::AgentSandbox()
{
    for (const QString& folder : {home(), runtime(), data(), bin(), exchange(), inbox()})
        QDir().mkpath(folder);
    ::chmod(QFile::encodeName(runtime()).constData(), 0700);
    ::chmod(QFile::encodeName(exchange()).constData(), 0700);
    const QString xdgOpen = bin() + "/xdg-open";
    root.write("bin/xdg-open", "#!/bin/sh\nexit 0\n");
    ::chmod(QFile::encodeName(xdgOpen).constData(), 0755);
}

void AgentSandbox::dropPayload(const QString& name, const QByteArray& json) const
{
    // The rename makes the finished file appear in one step, so an inbox pass cannot read half a
    // payload.
    const QString temporary = inbox() + "/" + name + ".tmp";
    QFile file(temporary);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();
    EXPECT_TRUE(QFile::rename(temporary, inbox() + "/" + name));
}

QByteArray readAll(const QString& path)
{
    // Missing and empty files look alike here; check existence separately.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace velm::test
