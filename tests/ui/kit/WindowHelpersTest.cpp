/*
 * Exercises the window helpers on real windows: frames are judged against screen rectangles,
 * rounded surfaces by the alpha of their pixels, and panels by how they answer clicks, keys and
 * drags. Tests that need a native window show it and wait until it is exposed before they take
 * pictures or send events. Those that type also wait for the window to become active, because keys
 * go to the focus widget of the active window. Pictures come either from a grab of the widget or
 * from drawing it alone onto a transparent image.
 */
#include "ui/kit/DynamicRoundedCornerPanel.h"
#include "ui/kit/DynamicRoundedCornerView.h"
#include "ui/kit/DynamicRoundedCornerWindow.h"
#include "ui/kit/KeyablePanel.h"
#include "ui/kit/ScreenFrames.h"
#include "ui/kit/WindowDragArea.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velm;
using test::waitUntil;

namespace {

// Converts to a format whose colours are not multiplied by alpha, so the tests can compare colour
// and alpha separately.
QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

/// The widget alone over a transparent background.
QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels. Without this fill, the corners the widget leaves
    // unpainted would have random alpha.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, so pixels outside the rounded
    // shape keep alpha 0 instead of taking the window's background.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

/// Keys through the window system, so they reach whatever has the focus.
void typeInto(QWindow* window, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Shows the window and waits up to three seconds for the window system to expose it. The handle is
// tested first because it is null until the native window exists. A timeout returns false, which
// callers turn into a fatal failure.
bool showAndExpose(QWidget& window)
{
    window.show();
    return waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 3000);
}

} // namespace

TEST(ScreenFrames, ContainedOnlyWhenOneScreenHoldsTheWholeFrame)
{
    const QList<QRectF> one{QRectF(0, 0, 1000, 800)};
    // The second screen starts exactly where the first ends, at x = 1000, with no gap between
    // them.
    const QList<QRectF> sideBySide{QRectF(0, 0, 1000, 800), QRectF(1000, 0, 1000, 800)};
    struct Case {
        const char* name;
        QRectF frame;
        QList<QRectF> screens;
        bool offScreen;
    };
    // Edges count as inside, so a frame equal to the screen is contained, while a top of 601 with
    // a height of 200 ends at 801 and is off the 800-point screen. The spanning frame runs from x
    // = 900 to 1100: the two screens cover it together, but neither holds it alone. With no
    // screens at all, nothing is reported as off screen.
    const Case cases[] = {
        {"inside", QRectF(100, 100, 300, 200), one, false},
        {"touching every edge", QRectF(0, 0, 1000, 800), one, false},
        {"one point to the right", QRectF(1, 0, 1000, 800), one, true},
        {"one point above", QRectF(10, -1, 300, 200), one, true},
        {"one point below", QRectF(10, 601, 300, 200), one, true},
        {"far away", QRectF(5000, 5000, 10, 10), one, true},
        {"spanning two screens", QRectF(900, 100, 200, 100), sideBySide, true},
        {"on the second screen", QRectF(1500, 100, 200, 100), sideBySide, false},
        {"no screens", QRectF(5000, 5000, 10, 10), {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFrameOffScreen(c.frame, c.screens), c.offScreen) << c.name;
}

TEST(ScreenFrames, UsesTheConnectedScreens)
{
    ASSERT_FALSE(QGuiApplication::screens().isEmpty());
    const QRectF screen(QGuiApplication::primaryScreen()->geometry());
    EXPECT_FALSE(isFrameOffScreen(screen));
    EXPECT_FALSE(isFrameOffScreen(screen.adjusted(10, 10, -10, -10)));
    // A shift by the full width plus 100 takes the frame completely off the primary screen,
    // whatever its resolution.
    EXPECT_TRUE(isFrameOffScreen(screen.translated(screen.width() + 100, 0)));
}

TEST(DynamicRoundedCornerView, SetUpAndRadius)
{
    DynamicRoundedCornerView view(QRect(0, 0, 200, 120));
    EXPECT_EQ(view.cornerRadius(), 16.0);
    ASSERT_NE(view.visualEffectView(), nullptr);
    EXPECT_EQ(view.visualEffectView()->geometry(), view.rect());
    view.resize(240, 150);
    view.setCornerRadius(4);
    // The view is never shown, so its resize event stays pending until render() delivers it. That
    // is why the material's geometry is read after this picture and not straight after resize().
    const QImage small = rendered(view);
    EXPECT_EQ(view.visualEffectView()->geometry(), QRect(0, 0, 240, 150)) << "the material stays pinned to the edges";
    view.setCornerRadius(30);
    const QImage large = rendered(view);
    // (3, 3) lies inside a 4-point corner but outside a 30-point one.
    EXPECT_GT(qAlpha(small.pixel(3, 3)), 0);
    // For a circular corner of radius 30 the arc's centre is (30, 30), about 38 points from (3, 3)
    // and so out of reach. With radius 4 the centre is (4, 4), less than 2 points away.
    EXPECT_EQ(qAlpha(large.pixel(3, 3)), 0);
}

TEST(DynamicRoundedCornerPanel, TranslucentRoundedSurface)
{
    DynamicRoundedCornerPanel panel(QRect(100, 100, 300, 200));
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_NE(panel.containerView(), nullptr);
    ASSERT_TRUE(showAndExpose(panel));
    EXPECT_EQ(panel.containerView()->geometry(), QRect(0, 0, 300, 200));

    const QImage image = grabbed(panel);
    ASSERT_EQ(image.size(), QSize(300, 200));
    // The last pixels of a 300 × 200 image are at 299 and 199, so these are the outermost pixels
    // of all four corners.
    for (const QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    const int centreAlpha = qAlpha(image.pixel(150, 100));
    EXPECT_GT(centreAlpha, 128);
    EXPECT_LT(centreAlpha, 255) << "see-through where the window system composites";
    // The mask drops the alpha byte: the surface is see-through, so only red, green and blue are
    // expected to match the material.
    EXPECT_EQ(QColor(image.pixel(150, 100)).rgb() & 0xFFFFFF, panel.containerView()->materialColor().rgb() & 0xFFFFFF);
}

TEST(DynamicRoundedCornerPanel, OpaqueSurfaceIsCutToItsOutline)
{
    // With false as the second argument the panel does without a translucent background, so its
    // rounded outline has to come from the window mask and the surface itself is fully opaque.
    DynamicRoundedCornerPanel panel(QRect(0, 0, 300, 200), false);
    EXPECT_FALSE(panel.testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_TRUE(showAndExpose(panel));
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(panel.mask().contains(QPoint(150, 100)));
    EXPECT_EQ(qAlpha(grabbed(panel).pixel(150, 100)), 255);

    panel.resize(400, 260);
    ASSERT_TRUE(waitUntil([&] { return panel.width() == 400; }, 2000));
    // x = 390 lies outside the old 300-point width, so it can only be in the mask if the mask was
    // rebuilt for the new size. (399, 259) is the new bottom right corner, which must be cut
    // again.
    EXPECT_TRUE(panel.mask().contains(QPoint(390, 130))) << "the shape follows the size";
    EXPECT_FALSE(panel.mask().contains(QPoint(399, 259)));
}

TEST(DynamicRoundedCornerPanel, ClosingOnlyHidesIt)
{
    // The QPointer turns null if the panel is destroyed, which is how the test notices a close
    // that deletes.
    QPointer<DynamicRoundedCornerPanel> panel = new DynamicRoundedCornerPanel(QRect(0, 0, 200, 100));
    ASSERT_TRUE(showAndExpose(*panel));
    panel->close();
    // A widget that deletes itself on close only posts a deferred delete. Flushing those events
    // here makes such a deletion happen before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(panel.isNull());
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(showAndExpose(*panel));
    EXPECT_TRUE(panel->isVisible());
    // The panel has no parent and survives closing, so the test has to free it.
    delete panel;
}

TEST(DynamicRoundedCornerPanel, CursorHookRunsAfterClicksAndPlainMoves)
{
    DynamicRoundedCornerPanel panel(QRect(0, 0, 300, 200));
    QList<QEvent::Type> seen;
    panel.setUpdateCursorAfterEvent([&](QEvent* event) { seen.append(event->type()); });
    auto* content = new WindowDragArea;
    auto* layout = new QVBoxLayout(panel.containerView());
    layout->addWidget(content);
    ASSERT_TRUE(showAndExpose(panel));
    QWindow* window = panel.windowHandle();

    QTest::mouseMove(window, QPoint(50, 50));
    QTest::mouseMove(window, QPoint(60, 50));
    EXPECT_TRUE(seen.contains(QEvent::MouseMove));

    // The exact comparison below needs an empty list, without the moves recorded so far.
    seen.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(60, 50));
    QTest::mouseMove(window, QPoint(80, 70)); // a drag
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(80, 70));
    // The move made with the button held is missing from the list: during a drag the hook is
    // called for the press and the release but not for the motion between them.
    EXPECT_EQ(seen, (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));

    seen.clear();
    QTest::mousePress(window, Qt::RightButton, {}, QPoint(60, 50));
    QTest::mouseRelease(window, Qt::RightButton, {}, QPoint(60, 50));
    EXPECT_TRUE(seen.isEmpty()) << "only the left button counts";
}

TEST(DynamicRoundedCornerPanel, EventsStillReachTheContent)
{
    DynamicRoundedCornerPanel panel(QRect(0, 0, 300, 200));
    int hookCalls = 0;
    panel.setUpdateCursorAfterEvent([&](QEvent*) { ++hookCalls; });
    auto* field = new QLineEdit;
    auto* layout = new QVBoxLayout(panel.containerView());
    layout->addWidget(field);
    ASSERT_TRUE(showAndExpose(panel));
    panel.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &panel; }, 3000));

    // The click is sent to the native window and not to the field, so the point must be in panel
    // coordinates. This makes the event pass through the panel on its way to the field.
    const QPoint inField = field->mapTo(&panel, field->rect().center());
    QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, inField);
    EXPECT_TRUE(field->hasFocus()) << "a click still focuses the field";
    // Press and release make two calls. More are allowed, since plain moves run the hook as well.
    EXPECT_GE(hookCalls, 2);
    typeInto(panel.windowHandle(), "hi");
    EXPECT_EQ(field->text(), "hi");
}

TEST(KeyablePanel, FramelessPanelTakesKeyboardInput)
{
    KeyablePanel panel(nullptr, Qt::FramelessWindowHint);
    // Only the frameless hint was passed in, so the tool window type comes from the panel's
    // constructor.
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    EXPECT_FALSE(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    auto* field = new QLineEdit(&panel);
    panel.resize(200, 60);
    ASSERT_TRUE(showAndExpose(panel));
    panel.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &panel; }, 3000));
    field->setFocus();
    typeInto(panel.windowHandle(), "typed");
    EXPECT_EQ(field->text(), "typed");
}

TEST(DynamicRoundedCornerWindow, BorderlessRoundedWindow)
{
    DynamicRoundedCornerWindow window(QRect(50, 60, 320, 180));
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowTitle().isEmpty());
    ASSERT_TRUE(showAndExpose(window));
    const QImage image = grabbed(window);
    EXPECT_EQ(image.size(), QSize(320, 180));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(image.pixel(160, 90)), 0);
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(WindowDragArea, DraggingTheAreaOrTheBackgroundMovesTheWindow)
{
    DynamicRoundedCornerPanel panel(QRect(100, 100, 300, 200));
    auto* layout = new QVBoxLayout(panel.containerView());
    // The bottom margin keeps the area out of the lower 100 of the panel's 200 points, so the
    // later press at (150, 150) lands on the bare surface.
    layout->setContentsMargins(0, 0, 0, 100);
    auto* area = new WindowDragArea;
    area->setFixedHeight(40);
    layout->addWidget(area);
    ASSERT_TRUE(showAndExpose(panel));
    const QPoint start = panel.pos();

    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(area, QPoint(40, 30));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(40, 30));
    // Points are local to the area, so the drag from (10, 10) to (40, 30) must shift the panel by
    // (30, 20).
    EXPECT_EQ(panel.pos(), start + QPoint(30, 20));

    // The bare surface below the area moves the window too.
    const QPoint moved = panel.pos();
    DynamicRoundedCornerView* surface = panel.containerView();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(surface, QPoint(140, 170));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(140, 170));
    EXPECT_EQ(panel.pos(), moved + QPoint(-10, 20));

    // A move without a press moves nothing.
    const QPoint still = panel.pos();
    QTest::mouseMove(area, QPoint(5, 5));
    EXPECT_EQ(panel.pos(), still);
}
