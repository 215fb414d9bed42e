// The compositor status: a fake answer, and the X server's manager selection
// owned and given up by a client of a real server (the X11* cases).
#include "support/EventLoop.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/kit/X11CompositorWatch.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QSignalSpy>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velm;

namespace {

/// A second client of the X server that can take and give up a selection.
class SelectionClient {
public:
    SelectionClient() : m_connection(xcb_connect(nullptr, &m_screenNumber)) {}
    ~SelectionClient() { xcb_disconnect(m_connection); }
    // xcb_connect() returns a connection object even when it fails, so the error has to be asked
    // for rather than testing for null.
    bool connected() const { return !xcb_connection_has_error(m_connection); }
    int screenNumber() const { return m_screenNumber; }

    void own(const QByteArray& selection)
    {
        // A selection is owned by a window, not by a connection, so the first call creates one and
        // later calls reuse it.
        if (m_window == XCB_NONE) {
            xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
            // Steps to the screen the display name chose, so that the window is made under that
            // screen's root.
            for (int i = 0; i < m_screenNumber; ++i)
                xcb_screen_next(&it);
            m_window = xcb_generate_id(m_connection);
            // The window is input-only and never mapped: it exists to be an owner and shows
            // nothing.
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, it.data->root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        xcb_set_selection_owner(m_connection, m_window, atom(selection), XCB_CURRENT_TIME);
        // xcb buffers its requests. Without the flush the server might not hear of the new owner
        // while the test waits for it.
        xcb_flush(m_connection);
    }
    void release(const QByteArray& selection)
    {
        // Naming no owner gives the selection up while the window lives on, so own() can take it
        // again.
        xcb_set_selection_owner(m_connection, XCB_NONE, atom(selection), XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const QByteArray& name)
    {
        // The 0 asks the server to create the atom if it does not exist yet. Waiting for the reply
        // blocks for one round trip.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(name.size()), name.constData()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        // The reply is allocated by xcb and has to be freed by the caller; on failure it is null,
        // which free() accepts.
        std::free(reply);
        return atom;
    }

    // Has to stay declared before m_connection. Members are initialised in this order, so the 0 is
    // written first and xcb_connect() then stores the real number; the other way round the 0 would
    // overwrite it.
    int m_screenNumber = 0;
    xcb_connection_t* m_connection;
    xcb_window_t m_window = XCB_NONE;
};

} // namespace

TEST(CompositorStatus, FollowsItsWatchAndSignalsOnlyChanges)
{
    auto watch = std::make_unique<SettableCompositorWatch>(false);
    // Taken before the watch is moved into the status, so that the test can still drive it. It is
    // valid only as long as the watch lives.
    SettableCompositorWatch& fake = *watch;
    CompositorStatus status(std::move(watch));
    QSignalSpy spy(&status, &CompositorStatus::compositedChanged);
    EXPECT_FALSE(status.isComposited());
    EXPECT_FALSE(status.property("composited").toBool());
    fake.setComposited(true);
    EXPECT_TRUE(status.isComposited());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    // Setting the same value again must not signal, so the count stays at 1.
    fake.setComposited(true);
    EXPECT_EQ(spy.count(), 1);
}

TEST(CompositorStatus, SharedIsTheInstalledOneUntilRemoved)
{
    CompositorStatus fake(std::make_unique<SettableCompositorWatch>(false));
    CompositorStatus::setShared(&fake);
    EXPECT_EQ(&CompositorStatus::shared(), &fake);
    // The installed status is a local of this test, so it has to be taken out again before it is
    // destroyed, or later users of shared() would reach a dead object.
    CompositorStatus::setShared(nullptr);
    EXPECT_NE(&CompositorStatus::shared(), &fake);
    // Off screen nothing shows behind a window: composed, as on Wayland.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        EXPECT_TRUE(CompositorStatus::shared().isComposited());
    }
}

TEST(GlassWindowShape, CutsTheWindowOnlyWithoutACompositorAndSwitchesLive)
{
    auto watch = std::make_unique<SettableCompositorWatch>(true);
    SettableCompositorWatch& fake = *watch;
    CompositorStatus status(std::move(watch));
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 100);
    // The outline is a function that reads the window's rectangle at each call, which is what lets
    // the mask follow a resize. It captures the window by reference, so the window is declared
    // first and outlives the shape.
    GlassWindowShape shape(window, {[&] { return GlassWindowShape::roundedRect(QRectF(window.rect()), 20); }, {}, 0.9},
                           &status);
    QSignalSpy spy(&shape, &GlassWindowShape::opaqueChanged);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(shape.isOpaque());
    // An empty mask region means that the window is not cut at all.
    EXPECT_TRUE(window.mask().isEmpty());

    fake.setComposited(false);
    EXPECT_TRUE(shape.isOpaque());
    ASSERT_EQ(spy.count(), 1);
    const QRegion mask = window.mask();
    EXPECT_TRUE(mask.contains(QPoint(100, 50)));
    EXPECT_TRUE(mask.contains(QPoint(100, 1)));
    // With a radius of 20 the corner's arc is centred on (20, 20). The point (1, 1) is about 27
    // away from there and so outside, while (100, 1) above lies on the straight top edge and
    // inside.
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_FALSE(mask.contains(QPoint(198, 98)));

    // Qt holds back the resize event of a hidden widget until it is shown, so the window is shown
    // before its size changes.
    window.show();
    window.resize(300, 100);
    // x = 250 lies beyond the old width of 200, so it can be inside only if the mask was made
    // anew.
    EXPECT_TRUE(window.mask().contains(QPoint(250, 50)));
    EXPECT_FALSE(window.mask().contains(QPoint(298, 98)));

    fake.setComposited(true);
    EXPECT_FALSE(shape.isOpaque());
    EXPECT_TRUE(window.mask().isEmpty());
}

TEST(X11CompositorStatus, FollowsTheOwnerOfTheScreensManagerSelection)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    SelectionClient client;
    ASSERT_TRUE(client.connected());
    auto watch = std::make_unique<X11CompositorWatch>();
    ASSERT_TRUE(watch->isConnected());
    // For screen 0 this gives _NET_WM_CM_S0; each X screen has its own manager selection.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(client.screenNumber());
    EXPECT_EQ(watch->selectionName(), selection);
    CompositorStatus status(std::move(watch));
    QSignalSpy spy(&status, &CompositorStatus::compositedChanged);
    // Xvfb runs no compositing manager.
    EXPECT_FALSE(status.isComposited());

    client.own(selection);
    // The change is made on another connection and comes back as an event from the server, so it
    // has to be waited for with the event loop running.
    ASSERT_TRUE(test::waitUntil([&] { return status.isComposited(); }));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());

    client.release(selection);
    ASSERT_TRUE(test::waitUntil([&] { return !status.isComposited(); }));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(1).at(0).toBool());

    // A manager that quits without giving the selection up loses it too.
    {
        // release() is not called here. The destructor closes the connection at the end of the
        // scope, the server then destroys the client's window, and the selection is left without
        // an owner.
        SelectionClient quitting;
        quitting.own(selection);
        ASSERT_TRUE(test::waitUntil([&] { return status.isComposited(); }));
    }
    ASSERT_TRUE(test::waitUntil([&] { return !status.isComposited(); }));
    // One signal for taking the selection and one for losing it come on top of the earlier two.
    EXPECT_EQ(spy.count(), 4);
}

// A repaint of part of a translucent window gets the same backing pixels as
// the whole window's: plain rectangles inside the outline, the outline's
// antialiased fill where the part reaches a rounded corner; at 1x and 2x.
TEST(GlassWindowShape, BacksAPartRepaintAsTheWholeWindowIsBacked)
{
    CompositorStatus status(std::make_unique<SettableCompositorWatch>(true));
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 120);
    window.setPalette(QPalette(QColor(30, 120, 210)));
    GlassWindowShape shape(window, {[&] { return GlassWindowShape::roundedRect(QRectF(window.rect()), 20); }, {}, 0.8},
                           &status);
    ASSERT_FALSE(shape.isOpaque());
    // Draws only the given region onto a transparent image. At scale 2 the image is 400 by 240
    // pixels, but its pixel ratio keeps the painting in window coordinates.
    const auto rendered = [&](qreal scale, const QRegion& region) {
        QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        // The region is drawn with its bounding rectangle's corner at the target offset.
        window.render(&image, region.boundingRect().topLeft(), region, QWidget::RenderFlags());
        return image;
    };
    // The first part lies well inside the outline. The second spans the full width from y = 20 to
    // 99, just between the rounded corners. The third is made of two rectangles that reach the top
    // left and the bottom right corner.
    const std::vector<QRegion> parts{QRegion(40, 30, 100, 50), QRegion(0, 20, 200, 80),
                                     QRegion(0, 0, 60, 40) + QRegion(150, 90, 50, 30)};
    for (const qreal scale : {1.0, 2.0}) {
        const QImage whole = rendered(scale, QRegion(window.rect()));
        // These two checks make sure that the reference has both a clear corner and a painted
        // middle; two blank images would otherwise compare equal.
        ASSERT_EQ(whole.pixelColor(0, 0).alpha(), 0) << "the corner outside the outline stays clear";
        ASSERT_GT(whole.pixelColor(int(100 * scale), int(60 * scale)).alpha(), 0);
        for (const QRegion& part : parts) {
            const QImage partly = rendered(scale, part);
            // Only pixels inside the part are compared, as the rest of the partial image stays
            // transparent. QRect::bottom() and right() are inclusive, hence the + 1: the first
            // part has top 30 and bottom 79, so at 2x the rows run from 60 to 159.
            for (const QRect& rect : part)
                for (int y = int(rect.top() * scale); y < int((rect.bottom() + 1) * scale); ++y)
                    for (int x = int(rect.left() * scale); x < int((rect.right() + 1) * scale); ++x)
                        ASSERT_EQ(partly.pixel(x, y), whole.pixel(x, y))
                            << "at " << x << "," << y << " of " << rect.x() << "," << rect.y() << " " << rect.width()
                            << "x" << rect.height() << " at " << scale << "x";
        }
    }
}
