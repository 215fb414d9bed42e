#pragma once

#include "ui/content/HtmlViewInterface.h"

namespace velm {

/// The HTML view's log: the module cannot link the application's logger, so
/// the loader hands it a writer; until then lines go to Qt's message handler.
void setHtmlViewLogWriter(HtmlViewFactory::LogWriter writer);
void writeHtmlViewLog(bool isError, const QString& line);

} // namespace velm
