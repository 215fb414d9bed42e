/*
 * Tells whether the X server offers XTEST, over a connection opened and closed within each call,
 * so no answer is kept.
 */
#include "platform/linux/XTestEventPosting.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace velm {

XTestEventPosting::XTestEventPosting(QString display) : m_display(std::move(display)) {}

bool XTestEventPosting::mayPostEvents()
{
    const QByteArray name = m_display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    bool present = false;
    // xcb_connect returns an object even when it fails, so the error is checked before asking, and
    // the disconnect below runs either way.
    if (!xcb_connection_has_error(connection)) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_test_id);
        present = extension && extension->present;
    }
    xcb_disconnect(connection);
    return present;
}

} // namespace velm
