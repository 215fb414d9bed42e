/*
 * Forwards the loader's calls to the log, the view class and the spare pages, and keeps no state
 * of its own between them.
 */
#include "ui/content/HtmlViewPlugin.h"

#include "ui/content/HtmlView.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/HtmlViewSpares.h"

namespace velm {

void HtmlViewPlugin::setLogWriter(LogWriter writer)
{
    setHtmlViewLogWriter(writer);
}

HtmlViewInterface* HtmlViewPlugin::createView(const HtmlViewOptions& options, QWidget* parent)
{
    return new HtmlView(options, parent);
}

void HtmlViewPlugin::prepareSpare(const HtmlViewOptions& options)
{
    HtmlViewSpares::prepare(options);
}

} // namespace velm
