#pragma once

#include "ui/content/HtmlViewState.h"

#include <QMetaObject>

#include <functional>

class QObject;
class QWidget;

namespace velm {

/// A view of an HTML fragment as the views that host one see it (the rich
/// text view, or a test's stand-in). Main thread only.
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
    /// Makes a height report that is still to come now (before a first
    /// paint that must show the content at its size).
    virtual void reportPendingHeight() {}
    /// Keeps the content's end in sight (scrolled to the bottom) as the
    /// view's height changes, or goes back to its top.
    virtual void setFollowsBottom(bool /*follows*/) {}
};

} // namespace velm
