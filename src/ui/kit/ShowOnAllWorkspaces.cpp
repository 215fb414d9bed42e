#include "ui/kit/ShowOnAllWorkspaces.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velm {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void sendToWindowManager(xcb_connection_t* connection, xcb_window_t id, const char* type,
                         std::initializer_list<uint32_t> data)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = internAtom(connection, type);
    int i = 0;
    for (const uint32_t value : data)
        message.data.data32[i++] = value;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

/// Asks the window manager to keep a mapped window on every workspace and
/// out of the taskbar and pager; unmanaged windows ignore it.
void requestWorkspaceState(xcb_connection_t* connection, xcb_window_t id)
{
    const uint32_t allDesktops = 0xFFFFFFFF;
    const uint32_t fromPager = 2; // a pager-like source: honoured
    sendToWindowManager(connection, id, "_NET_WM_DESKTOP", {allDesktops, fromPager});
    const uint32_t add = 1;
    sendToWindowManager(connection, id, "_NET_WM_STATE",
                        {add, internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                         internAtom(connection, "_NET_WM_STATE_SKIP_PAGER"), fromPager});
    xcb_flush(connection);
}

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void showOnAllWorkspaces(QWidget& window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window.windowHandle())
        return;
    const auto id = xcb_window_t(window.winId());
    const uint32_t allDesktops = 0xFFFFFFFF;
    // Read by the window manager when it takes the window on.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    requestWorkspaceState(connection, id);
    // Shown from a show event the window is not mapped yet, and Qt writes its
    // own window state when it maps it: ask again once it is.
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        xcb_connection_t* connection = x11Connection();
        if (target && connection && target->isVisible())
            requestWorkspaceState(connection, xcb_window_t(target->winId()));
    });
}

} // namespace velm
