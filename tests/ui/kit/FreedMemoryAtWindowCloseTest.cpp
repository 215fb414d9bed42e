#include "ui/kit/FreedMemoryAtWindowClose.h"

#include "support/EventLoop.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

TEST(FreedMemoryAtWindowClose, WindowsHidingGiveBackOnceAndMenusNever)
{
    int givenBack = 0;
    FreedMemoryAtWindowClose watch(nullptr, [&] { ++givenBack; });
    QWidget window;
    QWidget dialog(nullptr, Qt::Dialog);
    QWidget tool(nullptr, Qt::Tool);
    QWidget menu(nullptr, Qt::Popup);
    QWidget child(&window);
    for (QWidget* shown : {&window, &dialog, &tool, &menu})
        shown->show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && menu.isVisible(); }));
    ASSERT_EQ(givenBack, 0) << "showing gives nothing back";

    // A menu or a child widget hiding is no window closing: by the time a
    // zero timer started after them ran, nothing was given back.
    menu.hide();
    child.hide();
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    ASSERT_TRUE(waitUntil([&] { return handled; }));
    EXPECT_EQ(givenBack, 0);
    window.hide();
    ASSERT_TRUE(waitUntil([&] { return givenBack > 0; }));
    EXPECT_EQ(givenBack, 1);

    // Two windows closing together: once.
    dialog.hide();
    tool.hide();
    ASSERT_TRUE(waitUntil([&] { return givenBack > 1; }));
    window.show();
    window.hide();
    ASSERT_TRUE(waitUntil([&] { return givenBack > 2; }));
    EXPECT_EQ(givenBack, 3);
}
