#include "ui/windows/WindowActivationGuard.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

bool mapsWithoutTheFocus(const QWidget& window)
{
    return window.windowHandle() && window.windowHandle()->property("_q_showWithoutActivating").toBool();
}

/// Runs `shown` when the watched window gets its show event, just before it maps.
class ShowWatcher final : public QObject {
public:
    explicit ShowWatcher(std::function<void()> shown) : m_shown(std::move(shown)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_shown();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_shown;
};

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

// A window made before (its native window exists, as once it was shown and
// closed) maps without the focus under the guard all the same.
TEST(WindowActivationGuard, AWindowMadeEarlierMapsWithoutTheFocusUnderTheGuard)
{
    const WindowActivationGuard guard([] { return true; });
    QWidget window;
    window.resize(200, 100);
    window.createWinId();
    std::optional<bool> declinedAtShow;
    ShowWatcher watcher([&] { declinedAtShow = mapsWithoutTheFocus(window); });
    window.installEventFilter(&watcher);
    guard.bringForward(window);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(declinedAtShow, std::optional<bool>(true)) << "the window mapped asking for the focus";
    EXPECT_FALSE(mapsWithoutTheFocus(window));
}

// Asked for during a dictation, a window the user minimised comes back at
// once, declining the focus while the text goes out; once the hold ends it
// takes the focus. A panel that declines the focus itself keeps declining it.
TEST(WindowActivationGuard, AMinimisedWindowAskedForDuringADictationComesBackAndTakesTheFocusAfterIt)
{
    bool dictating = false;
    const WindowActivationGuard guard([&] { return dictating; });
    QWidget window;
    window.resize(200, 100);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimized());
    dictating = true;
    guard.bringForward(window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized()) << "the window asked for stayed minimised";
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "it may take the dictation's paste";
    dictating = false;
    EXPECT_TRUE(test::waitUntil([&] { return !window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus); }, 10000))
        << "the window never takes the focus after the dictation";

    QWidget panel(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    dictating = true;
    guard.bringForward(panel);
    dictating = false;
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

} // namespace
} // namespace velm
