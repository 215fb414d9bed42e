/*
 * Listens to key presses across the whole application and answers the copy and select-all chords
 * by running script in the visible HTML views. The first registered view creates the one filter,
 * and later calls only extend its list. A press is first turned into a chord, then applied to each
 * view in that list, and still travels on to its receiver.
 */
#include "ui/content/HtmlViewKeyFilter.h"

#include "ui/content/HtmlView.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWebEnginePage>

#include <algorithm>

namespace velm {

void HtmlViewKeyFilter::registerView(HtmlView* view)
{
    // Runs once, so the application object must exist before the first view is registered; it owns
    // the filter.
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
    // Qt also sends a key press through the window object, which is no widget and is skipped here.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    const ViewCopyKeys::Chord chord = m_keys.chordOf(widget, static_cast<QKeyEvent*>(event));
    if (chord == ViewCopyKeys::Chord::none)
        return false;
    // The page's own script reads and sets the selection: the engine's edit
    // commands act only on a focused frame, and a view in a window that never
    // takes the focus has none.
    const bool copy = chord == ViewCopyKeys::Chord::copy;
    for (const QPointer<HtmlView>& view : m_views) {
        if (!view || !view->page() || !view->isVisible() || !view->window()->isVisible())
            continue;
        if (!copy) {
            view->page()->runJavaScript(QStringLiteral("window.getSelection().selectAllChildren("
                                                       "document.getElementById('vl-fade-content')||document.body)"));
            continue;
        }
        // The answer comes back asynchronously; when several views have a selection, the last
        // answer to arrive stays on the clipboard.
        view->page()->runJavaScript(QStringLiteral("window.getSelection().toString()"), [](const QVariant& text) {
            if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
                QGuiApplication::clipboard()->setText(text.toString());
        });
    }
    return false;
}

} // namespace velm
