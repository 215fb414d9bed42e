#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

namespace velm {

class HtmlView;

/// The application-wide Ctrl+C and Ctrl+A of the HTML views: the windows
/// that hold them do not take the focus, so the keys are sent to every
/// visible view, whichever widget has the focus. The key is always passed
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
};

} // namespace velm
