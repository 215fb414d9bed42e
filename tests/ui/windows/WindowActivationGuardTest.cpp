#include "ui/windows/WindowActivationGuard.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace velm {
namespace {

bool mapsWithoutTheFocus(const QWidget& window)
{
    return window.windowHandle() && window.windowHandle()->property("_q_showWithoutActivating").toBool();
}

// A window brought up while a dictation holds the focus maps without it that
// once; shown again later, as the user asks for it, it takes the focus (the
// window manager reads the native window's flag at every map).
TEST(WindowActivationGuard, AWindowShownOnceUnderTheGuardTakesTheFocusAtItsNextShow)
{
    bool dictating = true;
    const WindowActivationGuard guard([&] { return dictating; });
    QWidget window;
    window.resize(200, 100);
    guard.bringForward(window);
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(mapsWithoutTheFocus(window)) << "every later show would decline the focus";

    window.hide();
    dictating = false;
    guard.bringForward(window);
    EXPECT_FALSE(mapsWithoutTheFocus(window));

    // A panel that never takes the focus keeps declining it.
    QWidget panel;
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    dictating = true;
    guard.bringForward(panel);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(mapsWithoutTheFocus(panel));
}

} // namespace
} // namespace velm
