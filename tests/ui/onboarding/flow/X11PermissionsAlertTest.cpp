// The permissions step under a real window manager (Xvfb and openbox,
// started by CTest), worked with the keys the way a keyboard or
// screen-reader user works it, while another of the application's windows
// (the settings window) stands behind the onboarding: the cards' buttons and
// the "Permissions Required" question.
#include "ManualDelays.h"
#include "X11Keyboard.h"
#include "platform/fake/RecordingSettingsLauncher.h"
#include "platform/fake/ScriptedPermissionProbes.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "ui/kit/ShowOnAllWorkspaces.h"
#include "ui/onboarding/flow/AccessibilityPage.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingPermissionCard.h"
#include "ui/onboarding/kit/OnboardingSmallButton.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;
using Page = OnboardingSteps::Page;

class X11PermissionsAlert : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager";
        ASSERT_TRUE(keys.isOpen());
        if (!waitUntil([&] { return keys.windowManagerRuns(); }, 10000))
            SKIP_OR_FAIL_UNDER_CI("no window manager runs on this X server (openbox, scripts/install-deps)");
        // The settings window, opened with the onboarding at a first launch.
        settings.setWindowTitle(QStringLiteral("Settings"));
        auto* column = new QVBoxLayout(&settings);
        column->addWidget(new QPushButton(QStringLiteral("Home")));
        column->addStretch();
        settings.setGeometry(100, 100, 900, 640);
        settings.show();
        settings.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &settings; }, 10000))
            << "the window manager never activated the settings window";
    }

    /// The onboarding window at the permissions step, in front with the keyboard.
    void openOnboarding(PermissionSnapshot permissions)
    {
        probes.set(permissions);
        defaults.setValue(QStringLiteral("onboardingProgress"), 1);
        onboarding = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                            Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
        onboarding->setWindowTitle(QStringLiteral("Velmorandine"));
        auto* column = new QVBoxLayout(onboarding.get());
        column->setContentsMargins(0, 0, 0, 0);
        OnboardingServices services{defaults, bus, knobs};
        services.delays = &delays;
        services.permissions = &probes;
        services.settingsLauncher = &launcher;
        view = new OnboardingView(services, {});
        column->addWidget(view);
        onboarding->resize(480, 620);
        onboarding->move(310, 60);
        onboarding->show();
        onboarding->activateWindow();
        // As the application shows it: on every workspace, out of the taskbar.
        showOnAllWorkspaces(*onboarding);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == onboarding.get(); }, 10000))
            << "the onboarding never became active";
        auto* page = qobject_cast<AccessibilityPage*>(view->currentPage());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return page->refreshCount() > 0; }, 5000)) << "the permissions were never read";
    }

    /// Tabs to the step's Continue and presses Space on it.
    ::testing::AssertionResult pressContinue()
    {
        auto* page = qobject_cast<AccessibilityPage*>(view->currentPage());
        if (!page)
            return ::testing::AssertionFailure() << "not on the permissions step";
        OnboardingContinueButton* button = page->continueButton();
        if (auto reached = keys.tabTo([button](QWidget* widget) { return widget == button; }); !reached)
            return reached << " (looking for Continue)";
        keys.press(XK_space);
        return ::testing::AssertionSuccess();
    }

    test::X11Keyboard keys;
    QWidget settings;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    test::ManualDelays delays;
    ScriptedPermissionProbes probes;
    RecordingSettingsLauncher launcher;
    std::unique_ptr<QWidget> onboarding;
    OnboardingView* view = nullptr;
};

// Answered by keys, the question gives the keyboard back to the onboarding
// window, on the control the step goes on with, never to the window behind
// it: past the step on the next step's first control, back at the step on
// its Continue.
TEST_F(X11PermissionsAlert, AnsweredByKeysTheFocusGoesBackToTheOnboarding)
{
    struct Case {
        const char* name;
        const char* button; // tabbed to first; none: the key answers wherever the focus is
        unsigned long key;  // an XK_ name
        Page page;
    };
    const Case cases[] = {
        {"Continue Anyway with Space", "continueAnyway", XK_space, Page::audioDevice},
        {"Continue Anyway with Return", "continueAnyway", XK_Return, Page::audioDevice},
        {"Go Back with Space", "goBack", XK_space, Page::permissions},
        {"Escape", nullptr, XK_Escape, Page::permissions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No microphone: the next step's first control stays the one that asks for it.
        ASSERT_NO_FATAL_FAILURE(openOnboarding({MicrophoneAccess::notDetermined, true, false}));
        auto* page = qobject_cast<AccessibilityPage*>(view->currentPage());
        ASSERT_TRUE(pressContinue());
        ASSERT_TRUE(waitUntil([&] { return page->alert() && QApplication::activeWindow() == page->alert(); }, 5000))
            << "the question did not come up with the keyboard";
        QPointer<QMessageBox> alert = page->alert();
        if (c.button) {
            const QString name = QString::fromLatin1(c.button);
            ASSERT_TRUE(keys.tabTo([&](QWidget* widget) { return widget->objectName() == name; }));
        }
        keys.press(c.key);
        ASSERT_TRUE(waitUntil([&] { return !alert || !alert->isVisible(); }, 5000)) << "the question stayed";
        ASSERT_TRUE(waitUntil([&] { return view->page() == c.page; }, 5000));

        QWidget* step = view->currentPage();
        QWidget* const wanted = c.page == Page::audioDevice
                                    ? static_cast<QWidget*>(qobject_cast<AudioDevicePage*>(step)->primaryButton())
                                    : qobject_cast<AccessibilityPage*>(step)->continueButton();
        const QString expected = test::X11Keyboard::describe(wanted);
        EXPECT_TRUE(waitUntil(
            [&] { return QApplication::activeWindow() == onboarding.get() && QApplication::focusWidget() == wanted; },
            10000))
            << "the active window is \""
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none")
            << "\", the focus on " << test::X11Keyboard::describe(QApplication::focusWidget()).toStdString()
            << ", not on " << expected.toStdString();
        // The next key lands in the onboarding too.
        if (c.page == Page::permissions) {
            EXPECT_TRUE(waitUntil([&] { return keys.hasInputFocus(*onboarding); }, 5000))
                << "the X server sends the keys elsewhere, though the onboarding is active";
            keys.press(XK_space);
            EXPECT_TRUE(waitUntil([&] { return page->alert() && page->alert()->isVisible(); }, 5000))
                << "Space after the answer did not reach the step's Continue";
        }
        onboarding.reset();
    }
}

// A card's button pressed by keys gives way to the next one ("Allow" to
// "Open Settings") or to the seal of a granted permission: the keyboard
// stays on the step, on the new button or else on the step's next control,
// never on nothing.
TEST_F(X11PermissionsAlert, ACardsButtonPressedByKeysLeavesTheFocusOnTheStep)
{
    struct Case {
        const char* name;
        int card;
        PermissionSnapshot before;
        // What the system reads once the press is answered; none where the
        // press itself changes it (switching the accessibility layer on):
        // setting it then could undo the switch made before.
        std::optional<PermissionSnapshot> after;
        const char* focus; // the accessible name the focus ends on
    };
    const Case cases[] = {
        {"the microphone is granted",
         0,
         {MicrophoneAccess::notDetermined, false, false},
         PermissionSnapshot{MicrophoneAccess::granted, false, false},
         "Allow Accessibility"},
        {"accessibility is switched on", 1, {MicrophoneAccess::granted, false, true}, std::nullopt, "Continue"},
        {"no system audio: the settings",
         2,
         {MicrophoneAccess::granted, true, false},
         PermissionSnapshot{MicrophoneAccess::granted, true, false},
         "Open System audio Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openOnboarding(c.before));
        auto* page = qobject_cast<AccessibilityPage*>(view->currentPage());
        OnboardingSmallButton* button = page->card(c.card)->button();
        ASSERT_TRUE(button);
        ASSERT_TRUE(keys.tabTo([button](QWidget* widget) { return widget == button; }));
        keys.press(XK_space);
        // The press turns the card to "Open Settings"; only then may the
        // permission come, or the polls could grant it before the press,
        // which would then land on the next button.
        ASSERT_TRUE(waitUntil([&] { return page->card(c.card)->row().denied || page->card(c.card)->row().granted; }))
            << "the press did not reach the card";
        if (c.after)
            probes.set(*c.after);
        const auto focusName = [] {
            QWidget* focus = QApplication::focusWidget();
            QAccessibleInterface* face = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
            return face && focus->isEnabled() && focus->isVisible() ? face->text(QAccessible::Name) : QString();
        };
        EXPECT_TRUE(waitUntil([&] { return focusName() == QString::fromLatin1(c.focus); }, 5000))
            << "the focus is on " << test::X11Keyboard::describe(QApplication::focusWidget()).toStdString();
        onboarding.reset();
    }
}

} // namespace
} // namespace velm
