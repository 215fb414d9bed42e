/*
 * Builds a frameless tool window with rounded corners that stays on top and, by default, appears
 * without taking the focus. The constructor settles once whether the corners are see-through or
 * cut by a mask, adds the content and places the frame; present shows and raises the panel later.
 * Each show also asks an X11 window manager to keep it on all desktops.
 */
#include "app/FloatingPanel.h"

#include "app/WindowPlacement.h"
#include "platform/linux/X11WindowCompositing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velm {

namespace {

QList<ScreenArea> screenAreas()
{
    QList<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

// Waits for the X server's answer. The 0 lets the server create a missing atom, so XCB_ATOM_NONE
// comes back only when the request fails. The reply belongs to the caller and is freed here; free
// accepts the null of a failure.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

FloatingPanel::FloatingPanel(WindowContentProvider* content, std::optional<QPoint> origin, std::optional<QSize> size,
                             double cornerRadius, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_cornerRadius(cornerRadius)
{
    // Without a compositing manager the see-through corners would show black:
    // the panel is then opaque and cut to its rounded outline instead.
    m_composited = X11WindowCompositing().isComposited();
    setAttribute(Qt::WA_TranslucentBackground, m_composited);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        // A provider may return no widget; the panel then shows its own painted background.
        if (QWidget* view = content->createContent(this))
            layout->addWidget(view);
    }
    const QRect frame(origin.value_or(kDefaultOrigin), size.value_or(kDefaultSize));
    setGeometry(frame);
    const QList<ScreenArea> screens = screenAreas();
    // A given origin is kept unless the frame lies off screen; without one the panel is centred.
    // On a primary screen of 1920 by 1080 at 0,0 a panel of 400 by 300 gets its top left corner at
    // 760,390.
    if ((!origin || WindowPlacement::isFrameOffScreen(frame, screens)) && QGuiApplication::primaryScreen()) {
        QRect centred = frame;
        centred.moveCenter(QGuiApplication::primaryScreen()->geometry().center());
        move(centred.topLeft());
    }
}

void FloatingPanel::present(bool activate)
{
    if (activate) {
        // Asked to take the keyboard: accept the focus this time.
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // Needed even for a panel already on screen, since Qt hides a widget when its window flags
    // change.
    show();
    raise();
    if (activate)
        activateWindow();
}

void FloatingPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Repeated at each show, because window managers remove the desktop property when a window is
    // withdrawn. The native window that the helper needs exists by now.
    showOnAllWorkspaces(*this);
}

void FloatingPanel::paintEvent(QPaintEvent*)
{
    // The placeholder until a content view paints over it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, palette().window());
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // With compositing the antialiased painting alone gives the round corners. A mask has a fixed
    // outline, so it is rebuilt for each new size.
    if (m_composited)
        return;
    QPainterPath outline;
    outline.addRoundedRect(rect(), m_cornerRadius, m_cornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void FloatingPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit moved();
}

void showOnAllWorkspaces(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.windowHandle())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // A mapped window moves only through a request to the window manager.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = internAtom(connection, "_NET_WM_DESKTOP");
    message.data.data32[0] = allDesktops;
    message.data.data32[1] = 2; // from a pager-like source: honoured
    // The window manager listens on the root window with these masks, so the message goes there
    // and names the panel in its window field.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests; without the flush they could wait until something else is sent.
    xcb_flush(connection);
}

} // namespace velm
