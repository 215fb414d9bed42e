#pragma once

#include "ui/content/ViewCopyKeys.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace velm {

class HtmlView;

/// The application-wide Ctrl+C and Ctrl+A of the HTML views: the windows
/// that hold them do not take the focus, so the keys act on every visible
/// view, whichever widget has the focus: Ctrl+C puts a view's selected text
/// on the clipboard (a view without a selection leaves it alone), Ctrl+A
/// selects a view's whole content. The key is always passed
/// on; Ctrl+Shift+C and other keys are left alone. Installed once, with the
/// first view; views are held weakly. Main thread only.
class HtmlViewKeyFilter : public QObject {
    Q_OBJECT
public:
    /// Adds a view, installing the filter on the application the first time.
    static void registerView(HtmlView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    std::vector<QPointer<HtmlView>> m_views;
    ViewCopyKeys m_keys;
};

} // namespace velm
