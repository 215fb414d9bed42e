// The permissions step's "Permissions Required" question under a real window
// manager (Xvfb and openbox, started by CTest), answered with the keys the
// way a keyboard or screen-reader user answers it, while another of the
// application's windows (the settings window) stands behind the onboarding.
#include "ManualDelays.h"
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
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velm {
namespace {

using test::waitUntil;
using Page = OnboardingSteps::Page;

/// Keys through the XTest extension: they go where the X server's focus is,
/// as a user's do.
class Keyboard {
public:
    Keyboard() : m_display(XOpenDisplay(nullptr)) {}
    ~Keyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool isOpen() const { return m_display; }
    void press(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        XFlush(m_display);
    }
    /// Whether the X server sends the keys to `window` (a top level): Qt
    /// may call a window active a moment before the server's focus is there.
    bool hasInputFocus(const QWidget& window) const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus != None && focus == Window(window.winId());
    }
    bool windowManagerRuns() const
    {
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &items, &after, &data);
        if (data)
            XFree(data);
        return status == Success && items == 1;
    }

private:
    Display* m_display;
};

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = button->text();
    return QStringLiteral("%1 \"%2\" in %3")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name,
             widget->window() ? widget->window()->windowTitle() : QString());
}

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

    /// Tabs until `target` has the keyboard focus.
    ::testing::AssertionResult tabTo(const std::function<bool(QWidget*)>& target)
    {
        QStringList path;
        for (int tab = 0; tab < 12; ++tab) {
            QWidget* now = QApplication::focusWidget();
            if (now && target(now))
                return ::testing::AssertionSuccess();
            path << describe(now);
            keys.press(XK_Tab);
            waitUntil([&] { return QApplication::focusWidget() != now; }, 3000);
        }
        return ::testing::AssertionFailure() << "Tab went " << path.join(QStringLiteral(" → ")).toStdString();
    }

    /// Tabs to the step's Continue and presses Space on it.
    ::testing::AssertionResult pressContinue()
    {
        auto* page = qobject_cast<AccessibilityPage*>(view->currentPage());
        if (!page)
            return ::testing::AssertionFailure() << "not on the permissions step";
        OnboardingContinueButton* button = page->continueButton();
        if (auto reached = tabTo([button](QWidget* widget) { return widget == button; }); !reached)
            return reached << " (looking for Continue)";
        keys.press(XK_space);
        return ::testing::AssertionSuccess();
    }

    Keyboard keys;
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
        KeySym key;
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
            ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget->objectName() == name; }));
        }
        keys.press(c.key);
        ASSERT_TRUE(waitUntil([&] { return !alert || !alert->isVisible(); }, 5000)) << "the question stayed";
        ASSERT_TRUE(waitUntil([&] { return view->page() == c.page; }, 5000));

        QWidget* step = view->currentPage();
        QWidget* const wanted = c.page == Page::audioDevice
                                    ? static_cast<QWidget*>(qobject_cast<AudioDevicePage*>(step)->primaryButton())
                                    : qobject_cast<AccessibilityPage*>(step)->continueButton();
        const QString expected = describe(wanted);
        EXPECT_TRUE(waitUntil(
            [&] { return QApplication::activeWindow() == onboarding.get() && QApplication::focusWidget() == wanted; },
            10000))
            << "the active window is \""
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none")
            << "\", the focus on " << describe(QApplication::focusWidget()).toStdString() << ", not on "
            << expected.toStdString();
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

} // namespace
} // namespace velm
