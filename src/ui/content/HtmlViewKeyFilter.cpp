#include "ui/content/HtmlViewKeyFilter.h"

#include "ui/content/HtmlView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEnginePage>

#include <algorithm>

namespace velm {

void HtmlViewKeyFilter::registerView(HtmlView* view)
{
    static HtmlViewKeyFilter* filter = [] {
        auto* f = new HtmlViewKeyFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(f);
        return f;
    }();
    auto& views = filter->m_views;
    views.erase(std::remove_if(views.begin(), views.end(), [](const QPointer<HtmlView>& v) { return v.isNull(); }),
                views.end());
    views.emplace_back(view);
}

bool HtmlViewKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // A press reaches the window, then the focus widget, then its parents:
    // it counts once, at the focus widget (or the window when none has focus).
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (!widget || (focus ? widget != focus : !widget->isWindow()))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier || (key->key() != Qt::Key_C && key->key() != Qt::Key_A))
        return false;
    const QWebEnginePage::WebAction action = key->key() == Qt::Key_C ? QWebEnginePage::Copy : QWebEnginePage::SelectAll;
    for (const QPointer<HtmlView>& view : m_views) {
        if (view && view->isVisible() && view->window()->isVisible())
            view->page()->triggerAction(action);
    }
    return false;
}

} // namespace velm
