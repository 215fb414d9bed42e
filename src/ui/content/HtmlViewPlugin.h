#pragma once

#include "ui/content/HtmlViewInterface.h"

#include <QObject>

namespace velm {

/// The HTML module's entry: makes the web-engine HTML views for the loader
/// in the views library. Main thread only.
class HtmlViewPlugin : public QObject, public HtmlViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELM_HTML_VIEW_FACTORY_IID)
    Q_INTERFACES(velm::HtmlViewFactory)
public:
    void setLogWriter(LogWriter writer) override;
    HtmlViewInterface* createView(const HtmlViewOptions& options, QWidget* parent) override;
    void prepareSpare(const HtmlViewOptions& options) override;
};

} // namespace velm
