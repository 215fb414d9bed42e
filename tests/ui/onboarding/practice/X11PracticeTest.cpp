// The practice pieces on a real X server (Xvfb): the desktop's key
// observation lights the held key on the drawn keyboard, and XTest clicks
// and types as a user would. CTest runs these through xvfb-run; elsewhere
// they skip.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11GlobalKeyMonitor.h"
#include "platform/linux/X11KeyTable.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "ui/onboarding/practice/OnboardingGlowingKey.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/onboarding/practice/PcKeyboardView.h"
#include "ui/onboarding/practice/PracticeChatComposer.h"

#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace velm;
using velm::test::waitUntil;
namespace Layout = velm::PcKeyboardLayout;

namespace {

/// Keys and the pointer through XTest, on a connection of its own.
class XTestInput {
public:
    bool isOpen() const { return m_display.get() != nullptr; }
    void key(quint16 virtualKey, bool pressed)
    {
        const auto keycode = xKeycodeForVirtualKey(virtualKey);
        ASSERT_TRUE(keycode);
        XTestFakeKeyEvent(m_display.get(), *keycode, pressed ? True : False, CurrentTime);
        XSync(m_display.get(), False);
    }
    void tap(quint16 virtualKey)
    {
        key(virtualKey, true);
        key(virtualKey, false);
    }
    void clickAt(QPoint global)
    {
        XTestFakeMotionEvent(m_display.get(), DefaultScreen(m_display.get()), global.x(), global.y(), CurrentTime);
        XTestFakeButtonEvent(m_display.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display.get(), 1, False, CurrentTime);
        XSync(m_display.get(), False);
    }

private:
    X11Display m_display;
};

} // namespace

TEST(X11Practice, HeldKeyLightsClickChoosesAndTheChatAnswers)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)";
    XTestInput input;
    ASSERT_TRUE(input.isOpen());

    OnboardingKnobs knobs;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* keyboard = new PcKeyboardView(knobs);
    auto* chat = new OnboardingDictationChatWindow(knobs, DelayScheduler::qtTimers());
    chat->setDictationKeyName(QStringLiteral("Right Super"));
    layout->addWidget(keyboard);
    layout->addWidget(chat);
    keyboard->setHighlightSelectable(true);
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

    // The desktop's key observation feeds the keyboard, as the flow will.
    X11GlobalKeyMonitor monitor;
    ASSERT_TRUE(monitor.start());
    QObject::connect(&monitor, &GlobalKeyMonitor::keyEvent, keyboard, [keyboard](quint16 code, bool pressed) {
        QSet<quint16> held = keyboard->pressedKeyCodes();
        if (pressed)
            held.insert(code);
        else
            held.remove(code);
        keyboard->setPressedKeyCodes(held);
    });
    input.key(Layout::kRightSuper, true);
    ASSERT_TRUE(waitUntil([&] {
        auto* lit = keyboard->glowingKey(Layout::kRightSuper);
        return lit && lit->isShown() && lit->isHeld();
    }));
    EXPECT_FALSE(keyboard->isDrawnInBase(Layout::kRightSuper));
    EXPECT_TRUE(keyboard->isChoosable(0)); // a modifier is held: every key is offered
    input.key(Layout::kRightSuper, false);
    ASSERT_TRUE(waitUntil([&] { return !keyboard->glowingKey(Layout::kRightSuper)->isShown(); }));

    // A click on the drawn Right Super key chooses it.
    QSignalSpy selected(keyboard, &PcKeyboardView::keySelected);
    input.clickAt(keyboard->mapToGlobal(keyboard->keyRectInWidget(Layout::kRightSuper).center().toPoint()));
    ASSERT_TRUE(waitUntil([&] { return selected.count() == 1; }));
    EXPECT_EQ(selected.at(0).at(0).value<quint16>(), Layout::kRightSuper);

    // Click the field, type a line, press Return: the teammate answers.
    QPlainTextEdit& field = chat->composer().editor();
    input.clickAt(field.mapToGlobal(field.rect().center()));
    ASSERT_TRUE(waitUntil([&] { return chat->isFieldFocused(); }));
    for (quint16 code : {quint16(4), quint16(34)}) // H, I
        input.tap(code);
    ASSERT_TRUE(waitUntil([&] { return chat->draft() == QLatin1String("hi"); }));
    input.tap(36); // Return
    ASSERT_TRUE(waitUntil([&] { return chat->thread().size() == 1; }));
    EXPECT_EQ(chat->thread().first().text, "hi");
    EXPECT_TRUE(chat->draft().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return chat->thread().size() == 2; }, 5000));
    EXPECT_EQ(chat->thread().last().author, ChatMessage::Author::teammate);
    EXPECT_TRUE(chat->thread().last().text.contains(QLatin1String("Right Super")));
    monitor.stop();
}

// Tab pressed on the real keyboard while the field is the window's only Tab
// stop (the practice step before Continue shows) types no tab character.
TEST(X11Practice, TabInTheLoneFieldTypesNothing)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)";
    XTestInput input;
    ASSERT_TRUE(input.isOpen());
    OnboardingKnobs knobs;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* chat = new OnboardingDictationChatWindow(knobs, DelayScheduler::qtTimers());
    layout->addWidget(chat);
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    QPlainTextEdit& field = chat->composer().editor();
    input.clickAt(field.mapToGlobal(field.rect().center()));
    ASSERT_TRUE(waitUntil([&] { return chat->isFieldFocused(); }));
    constexpr quint16 kTab = 48;
    input.tap(kTab);
    input.tap(kTab);
    for (quint16 code : {quint16(4), quint16(34)}) // H, I
        input.tap(code);
    ASSERT_TRUE(waitUntil([&] { return chat->draft().endsWith(QLatin1String("hi")); }));
    EXPECT_EQ(chat->draft().toStdString(), "hi");
    EXPECT_TRUE(chat->isFieldFocused());
}
