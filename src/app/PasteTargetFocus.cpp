#include "app/PasteTargetFocus.h"

#include "platform/linux/WaylandToplevelFocus.h"

#include <QApplication>
#include <QWidget>

namespace velm {

PasteTargetFocus::PasteTargetFocus(const WaylandToplevelFocus& toplevels) : m_toplevels(toplevels) {}

std::optional<bool> PasteTargetFocus::anyWindowFocused() const
{
    const std::optional<bool> focused = m_toplevels.anyWindowFocused();
    if (focused != true)
        return focused;
    return !focusedWindowIsOurPanel();
}

bool PasteTargetFocus::focusedWindowIsOurPanel() const
{
    // The compositor names our windows by the app id of Qt's Wayland plugin
    // (the desktop file name, else the reversed domain and the program's
    // name), or by the X11 class on XWayland.
    const QString appId = m_toplevels.focusedAppId();
    const QString name = QCoreApplication::applicationName();
    const QString desktopFile = QGuiApplication::desktopFileName();
    const bool ours = !appId.isEmpty() && (appId.compare(name, Qt::CaseInsensitive) == 0 ||
                                           appId.endsWith(QLatin1Char('.') + name, Qt::CaseInsensitive) ||
                                           (!desktopFile.isEmpty() && appId == desktopFile));
    if (!ours)
        return false;
    // The compositor's title carries the application's name after ours. A
    // panel just hidden counts too: the compositor tells that it lost the
    // focus only a moment later, and keys sent meanwhile reach no window.
    const QString title = m_toplevels.focusedTitle();
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() != Qt::Tool || widget->windowTitle().isEmpty())
            continue;
        const QString own = widget->windowTitle();
        if (title == own || title.startsWith(own + QLatin1Char(' ')))
            return true;
    }
    return false;
}

} // namespace velm
