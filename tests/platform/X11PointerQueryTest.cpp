/*
 * Fakes pointer motion and button events through XTest on one X connection and polls an
 * X11PointerQuery until it gives the same position and button state. With the display name ":999"
 * the query has to come back empty instead.
 */
#include "platform/linux/X11PointerQuery.h"
#include "platform/linux/X11Display.h"
#include "support/EventLoop.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(X11PointerQuery, SeesThePointerAndThePrimaryButtonTheServerReports)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display";
    X11Display driver;
    ASSERT_TRUE(driver.isOpen());
    X11PointerQuery pointer;
    const auto stateIs = [&](QPoint at, bool down) {
        return test::waitUntil([&] {
            const auto state = pointer.query();
            return state && state->position == at && state->primaryDown == down;
        });
    };

    XTestFakeMotionEvent(driver.get(), -1, 123, 45, 0);
    // Xlib buffers requests on the client side, so without this flush the faked event could stay
    // unsent while stateIs polls the query, which never touches this connection's buffer.
    XFlush(driver.get());
    EXPECT_TRUE(stateIs({123, 45}, false));
    XTestFakeButtonEvent(driver.get(), 1, True, 0);
    XTestFakeMotionEvent(driver.get(), -1, 200, 80, 0);
    XFlush(driver.get());
    EXPECT_TRUE(stateIs({200, 80}, true));
    XTestFakeButtonEvent(driver.get(), 1, False, 0);
    XFlush(driver.get());
    EXPECT_TRUE(stateIs({200, 80}, false));
}

TEST(X11PointerQuery, WithoutADisplayItTellsNothing)
{
    X11PointerQuery pointer(QStringLiteral(":999"));
    EXPECT_FALSE(pointer.query());
}

} // namespace
} // namespace velm
