/*
 * Hosts a factory-built view in a top-level window and keeps the window's frame in the user
 * defaults as four space-separated integers. Saving is off until setFrameAutosaveName stores a
 * defaults pointer; after that, moves and resizes of the visible window go through saveFrame. The
 * X11 helpers borrow Qt's own xcb connection and do nothing on other platforms.
 */
#include "ui/windows/NormalWindow.h"

#include "ui/windows/WindowPlacement.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velm {

namespace {

QList<ScreenArea> normalWindowScreenAreas()
{
    QList<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

/// Whether the X window `id` is gone; false off X11.
bool x11WindowGone(WId id)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || id == 0)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_generic_error_t* error = nullptr;
    // Only the error matters, so the reply is freed unread. Waiting for it costs a round trip to
    // the server.
    std::free(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, xcb_window_t(id)), &error));
    // Only a bad-window error counts as gone; another failure leaves the window regarded as alive.
    const bool gone = error && error->error_code == XCB_WINDOW;
    std::free(error);
    return gone;
}

} // namespace

NormalWindow::NormalWindow(const WindowViewFactory& content, QSize contentSize, Qt::WindowFlags flags, QWidget* parent)
    : WidgetBase(parent, Qt::Window | flags)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The factory runs before the window has its size. Its close callback holds a plain `this`, so
    // it must not be called after the window is destroyed.
    QWidget* view = content ? content(this, [this] { close(); }) : nullptr;
    if (!view) {
        // Until the area that owns this window's view provides it.
        view = new QWidget(this);
        view->setObjectName(QStringLiteral("placeholder"));
    }
    layout->addWidget(view);
    resize(contentSize);
}

QString NormalWindow::frameDefaultsKey(const QString& name)
{
    return QStringLiteral("windowFrame ") + name;
}

void NormalWindow::setFrameAutosaveName(const QString& name, UserDefaults& defaults)
{
    m_autosaveName = name;
    // Kept as a pointer, so the defaults must outlive the window. It is set before parsing, so
    // saving starts even when no usable frame is stored.
    m_defaults = &defaults;
    const QStringList parts = defaults.stringValue(frameDefaultsKey(name)).split(QLatin1Char(' '));
    if (parts.size() != 4)
        return;
    QList<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        numbers << part.toInt(&ok);
        if (!ok)
            return;
    }
    // For example "100 80 640 480" puts a 640 by 480 window at (100, 80).
    const QRect frame(numbers[0], numbers[1], numbers[2], numbers[3]);
    // The frame must lie wholly inside one screen: on a single 1920-wide screen, 800 wide at x
    // 1500 ends at 2300 and is dropped. Minimum sizes count only if set before this call.
    if (frame.width() < minimumWidth() || frame.height() < minimumHeight() ||
        WindowPlacement::isFrameOffScreen(frame, normalWindowScreenAreas()))
        return; // a frame from a screen that has gone
    // On a visible window setGeometry delivers move and resize events at once; the flag stops
    // saveFrame from writing during the restore.
    m_restoring = true;
    setGeometry(frame);
    m_restoring = false;
}

void NormalWindow::saveFrame()
{
    if (!m_defaults || m_restoring || !isVisible())
        return;
    // geometry() leaves out the decorations, matching the setGeometry() that restores it.
    const QRect frame = geometry();
    m_defaults->setValue(
        frameDefaultsKey(m_autosaveName),
        QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

void NormalWindow::centre()
{
    const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    QRect frame = geometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void NormalWindow::forgetLostNativeWindow()
{
    // internalWinId() reads the id without creating a native window, as winId() would.
    if (!testAttribute(Qt::WA_WState_Created) || !x11WindowGone(internalWinId()))
        return;
    logMessage("A window's native window was destroyed by another program: it is made again");
    // Qt still counts the window as shown; hidden and destroyed, it is
    // created afresh (with its placement and attributes) by the next show.
    hide();
    destroy();
}

void NormalWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The window is still used after this signal, so a slot must not delete it directly;
    // deleteLater() is fine.
    emit willClose(this);
    if (onClose)
        onClose();
}

void NormalWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !windowState().testFlag(Qt::WindowMaximized))
        return;
    // The event comes after the state has changed, so refusing means taking the flag out again.
    // The event this causes stops at the check above.
    if (shouldZoom && !shouldZoom(*this))
        setWindowState(windowState() & ~Qt::WindowMaximized);
}

void NormalWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

void NormalWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    saveFrame();
}

void requestActivation(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.windowHandle())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const char* name = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    if (!atom)
        return;
    // Zeroed, so the words not set below carry no currently active window of the requestor.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = atom->atom;
    message.data.data32[0] = 2; // from a pager-like source: not held back as focus stealing
    message.data.data32[1] = XCB_CURRENT_TIME;
    std::free(atom);
    // The message goes to the root window, where the window manager listens; its `window` field
    // names the one to activate.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests: without the flush this one could sit unsent.
    xcb_flush(connection);
}

} // namespace velm
