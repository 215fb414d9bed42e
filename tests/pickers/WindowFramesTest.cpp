/*
 * Checks how window movement is noticed and used: the notifier posts windowDidMove, the frame
 * reader takes that post as a cue to read its view's position again, and the dragger refuses
 * windows that are frozen. The first two tests use their own NotificationCenter, so posts from
 * elsewhere do not disturb the counts.
 */
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/WindowDragger.h"
#include "ui/kit/WindowMovabilityFreezer.h"
#include "ui/panel/Panel.h"
#include "ui/panel/WindowMoveNotifier.h"
#include "ui/pickers/GlobalFrameReader.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(WindowMoveNotifier, PostsForApplicationWindowsOnly)
{
    NotificationCenter center;
    int posts = 0;
    QObject context;
    center.addObserver(QString(notifications::windowDidMove), &context, [&](const Notification&) { ++posts; });
    WindowMoveNotifier notifier(center);
    QWidget window;
    window.setGeometry(10, 10, 200, 100);
    auto* child = new QWidget(&window);
    window.show();
    // Showing the window may already have posted, so counting starts afresh. At least one post is
    // asked for, not exactly one, as a single move may be reported more than once.
    posts = 0;
    window.move(60, 40);
    EXPECT_GE(posts, 1);
    posts = 0;
    child->move(5, 5);
    Panel panel(std::nullopt, false, new QWidget);
    panel.move(300, 300);
    EXPECT_EQ(posts, 0) << "child views and floating panels are not windows that move";
}

TEST(GlobalFrameReader, FollowsTheViewInItsWindow)
{
    NotificationCenter center;
    QWidget window;
    window.setGeometry(10, 10, 300, 200);
    auto* box = new QWidget(&window);
    box->setGeometry(20, 30, 200, 100);
    auto* view = new QWidget(box);
    view->setGeometry(5, 6, 40, 20);
    window.show();
    GlobalFrameReader reader(view, center);
    QSignalSpy changes(&reader, &GlobalFrameReader::frameChanged);
    QCoreApplication::processEvents();
    // The frame is relative to the window, not the screen: the box at (20, 30) plus the view at
    // (5, 6) gives (25, 36), and the window's own (10, 10) is left out.
    EXPECT_EQ(reader.frame(), QRectF(25, 36, 40, 20));
    view->move(15, 6);
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.frame(), QRectF(35, 36, 40, 20));
    // An ancestor moved: the next "windowDidMove" (or move of the view) reads it.
    box->move(40, 30);
    center.post(QString(notifications::windowDidMove));
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.frame(), QRectF(55, 36, 40, 20));
    const int count = int(changes.count());
    center.post(QString(notifications::windowDidMove));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), count) << "an unchanged frame is not written again";
}

TEST(WindowDragger, AFrozenWindowIsNotDragged)
{
    QWidget window;
    window.setGeometry(10, 10, 300, 200);
    window.show();
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    WindowDragger dragger;
    // The freezer is shared by the whole process, so this freeze needs its thaw below. The same
    // press is then accepted, which shows that only the freeze had stopped it.
    WindowMovabilityFreezer::shared().freeze(&window);
    EXPECT_FALSE(dragger.press(&window, &press));
    WindowMovabilityFreezer::shared().thaw(&window);
    EXPECT_TRUE(dragger.press(&window, &press));
}

} // namespace
} // namespace velm
