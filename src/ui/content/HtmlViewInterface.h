#pragma once

#include "ui/content/HtmlViewState.h"

#include <QMetaObject>
#include <QtPlugin>

#include <functional>

class QObject;
class QWidget;

namespace velm {

/// An HTML view as the views outside the HTML module see it. The module
/// links Qt WebEngine; the views only this header, so nothing of the web
/// engine is loaded before the first HTML view is made. Main thread only.
class HtmlViewInterface {
public:
    virtual ~HtmlViewInterface() = default;

    /// The view itself, owned by the parent it was made with.
    virtual QWidget* widget() = 0;
    virtual void setState(const HtmlViewState& state) = 0;
    /// The content height the page last reported, in points.
    virtual double contentHeight() const = 0;
    /// Calls `handler` with every height report while `context` exists.
    virtual QMetaObject::Connection onContentHeightChanged(QObject* context, std::function<void(double)> handler) = 0;
};

/// What the HTML module exports (its Qt plugin instance).
class HtmlViewFactory {
public:
    /// Where the module's log lines go: the application's logger.
    using LogWriter = void (*)(bool isError, const QString& line);

    virtual ~HtmlViewFactory() = default;
    virtual void setLogWriter(LogWriter writer) = 0;
    virtual HtmlViewInterface* createView(const HtmlViewOptions& options, QWidget* parent) = 0;
    /// Loads a hidden page for the next view made with `options`, which then
    /// shows its first content without loading a page of its own.
    virtual void prepareSpare(const HtmlViewOptions& options) = 0;
};

} // namespace velm

#define VELM_HTML_VIEW_FACTORY_IID "com.velmorandine.HtmlViewFactory/2"
Q_DECLARE_INTERFACE(velm::HtmlViewFactory, VELM_HTML_VIEW_FACTORY_IID)
