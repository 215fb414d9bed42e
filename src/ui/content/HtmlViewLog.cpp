/*
 * Sends log lines to one process-wide writer, or to Qt's message handler while none is set;
 * setting null brings that fallback back.
 */
#include "ui/content/HtmlViewLog.h"

#include <QDebug>

namespace velm {

namespace {

HtmlViewFactory::LogWriter g_writer = nullptr;

} // namespace

void setHtmlViewLogWriter(HtmlViewFactory::LogWriter writer)
{
    g_writer = writer;
}

void writeHtmlViewLog(bool isError, const QString& line)
{
    if (g_writer)
        g_writer(isError, line);
    else if (isError)
        qWarning().noquote() << line;
    else
        qInfo().noquote() << line;
}

} // namespace velm
