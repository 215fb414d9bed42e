/*
 * Passes log lines and an error flag to one process-wide writer, and drops them while none is set.
 */
#include "ui/opengl/module/OpenGlModuleLog.h"

namespace velm::OpenGlModuleLog {

namespace {

Writer g_writer = nullptr;

} // namespace

void setWriter(Writer writer)
{
    g_writer = writer;
}

void info(const QString& line)
{
    if (g_writer)
        g_writer(false, line);
}

void error(const QString& line)
{
    if (g_writer)
        g_writer(true, line);
}

} // namespace velm::OpenGlModuleLog
