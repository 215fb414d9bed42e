/*
 * Sends key presses to the X server over a connection of its own and asks that server about the
 * window manager and the input focus. The keys reach Qt through its event loop some time after the
 * call returns, so callers have to wait for their effect, as tabTo does after each Tab. Apart from
 * describe, the methods use the connection unchecked, so isOpen() must be true before they are
 * called.
 */
#include "X11Keyboard.h"

#include "support/EventLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QWidget>

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velm::test {

X11Keyboard::X11Keyboard() : m_display(XOpenDisplay(nullptr)) {}

X11Keyboard::~X11Keyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void X11Keyboard::press(unsigned long symbol)
{
    const KeyCode code = XKeysymToKeycode(m_display, symbol);
    XTestFakeKeyEvent(m_display, code, True, 0);
    XTestFakeKeyEvent(m_display, code, False, 0);
    // Xlib buffers requests; without the flush the key events could stay in this process.
    XFlush(m_display);
}

bool X11Keyboard::windowManagerRuns() const
{
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    // Xlib allocates the buffer and leaves it to the caller to free.
    if (data)
        XFree(data);
    // The call also succeeds when the property is absent, with zero items, so the status alone
    // would not prove that a window manager runs.
    return status == Success && items == 1;
}

bool X11Keyboard::hasInputFocus(const QWidget& window) const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus != None && focus == Window(window.winId());
}

::testing::AssertionResult X11Keyboard::tabTo(const std::function<bool(QWidget*)>& target)
{
    QStringList path;
    // The target is tested before the key is sent, so a widget that already has the focus costs no
    // Tab. The bound ends a walk that circles without meeting the target.
    for (int tab = 0; tab < 12; ++tab) {
        QWidget* now = QApplication::focusWidget();
        if (now && target(now))
            return ::testing::AssertionSuccess();
        path << describe(now);
        press(XK_Tab);
        waitUntil([&] { return QApplication::focusWidget() != now; }, 3000);
    }
    return ::testing::AssertionFailure() << "Tab went " << path.join(QStringLiteral(" → ")).toStdString();
}

QString X11Keyboard::describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = button->text();
    return QStringLiteral("%1 \"%2\"%3 in %4")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name,
             widget->isEnabled() ? QString() : QStringLiteral(" (disabled)"),
             widget->window() ? widget->window()->windowTitle() : QString());
}

} // namespace velm::test
