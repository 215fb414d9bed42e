// The pill and the windows around it under a window manager with several
// desktops (Xvfb with openbox, started beside the test by CTest): each stays
// in sight whichever desktop the user goes to, each time it is shown again.
#include "PillFakes.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/X11WindowProperties.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/pill/AuxPanel.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/pill/SnapIndicatorWindow.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakeMeeting;

namespace {

using namespace velm::test::x11;

/// The server's word, not Qt's: the window is mapped and all its ancestors too.
bool viewable(xcb_window_t window)
{
    auto* reply =
        xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

/// Shows `window` until the manager has taken it on: it announces itself a
/// little before it takes windows on, and a window mapped in between stays
/// unmanaged.
template <typename Show, typename Hide> bool showManaged(Show show, Hide hide)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const xcb_window_t id = show();
        if (test::waitUntil([&] { return property(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(id); }, 1000))
            return true;
        hide();
    }
    return false;
}

/// Goes to `desktop` as a pager would, and waits until the manager is there.
bool goToDesktop(quint32 desktop)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = root();
    message.type = atom("_NET_CURRENT_DESKTOP");
    message.data.data32[0] = desktop;
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
    return test::waitUntil(
        [&] { return property(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == QList<quint32>{desktop}; });
}

/// The windows that float above every desktop.
enum class Floating { pill, auxPanel, snapIndicator };

struct FloatingCase {
    const char* name;
    Floating window;
};

void PrintTo(const FloatingCase& floating, std::ostream* out)
{
    *out << floating.name;
}

/// Under openbox with four desktops, an ordinary window on the first one
/// beside the floating window under test.
class X11WindowManagerFloating : public ::testing::TestWithParam<FloatingCase> {
protected:
    void SetUp() override
    {
        if (!connection())
            GTEST_SKIP() << "needs an X server";
        if (!test::waitUntil([] { return !property(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(); }))
            SKIP_OR_FAIL_UNDER_CI("no window manager runs on this X server (openbox, scripts/install-deps)");
        ASSERT_GE(property(root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL).value(0), 2u);
        ASSERT_TRUE(goToDesktop(0));
        // Once the manager has unmapped it on another desktop, it has done
        // with the floating window too.
        bystander.setWindowTitle(QStringLiteral("Bystander"));
        bystander.resize(200, 100);
        bystanderId = xcb_window_t(bystander.winId());
        ASSERT_TRUE(showManaged(
            [&] {
                bystander.show();
                return bystanderId;
            },
            [&] { bystander.hide(); }));
    }

    /// What shows the window under test (and gives it) and hides it again,
    /// as the application does.
    struct Subject {
        std::function<QWidget*()> show;
        std::function<void()> hide;
    };

    Subject make(Floating window)
    {
        switch (window) {
        case Floating::pill:
            // No compositor runs: the window is cut to the pill and mapped only while it draws.
            recorder = std::make_unique<DynamicRecorder>(
                DynamicRecorder::Dependencies{state, meeting, bus, DelayScheduler::qtTimers(), {}, nullptr, nullptr});
            // Hidden as the Classic style hides it.
            return {[this]() -> QWidget* {
                        recorder->show();
                        return recorder->panel();
                    },
                    [this] { recorder->hide(); }};
        case Floating::auxPanel:
            pill.setGeometry(600, 300, 240, 160);
            auxPanel = std::make_unique<AuxPanel>(
                AuxPanel::Dependencies{state, bus, DelayScheduler::qtTimers(), pill, nullptr, nullptr}, AuxPin::top);
            return {[this]() -> QWidget* {
                        auxPanel->present();
                        return auxPanel.get();
                    },
                    [this] { auxPanel->closePanel(); }};
        case Floating::snapIndicator: {
            SnapPoint point;
            point.x = 600;
            point.y = 300;
            snapIndicator = std::make_unique<SnapIndicatorWindow>(point, bus);
            // Shown while the pill is dragged, hidden when it is let go.
            return {[this]() -> QWidget* {
                        snapIndicator->show();
                        return snapIndicator.get();
                    },
                    [this] { snapIndicator->hide(); }};
        }
        }
        return {};
    }

    QWidget bystander;
    xcb_window_t bystanderId = XCB_WINDOW_NONE;
    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    QWidget pill{nullptr, Qt::Tool | Qt::FramelessWindowHint};
    std::unique_ptr<DynamicRecorder> recorder;
    std::unique_ptr<AuxPanel> auxPanel;
    std::unique_ptr<SnapIndicatorWindow> snapIndicator;
};

} // namespace

TEST_P(X11WindowManagerFloating, StaysInSightOnEveryDesktopEachTimeItIsShown)
{
    Subject subject = make(GetParam().window);

    // Shown, hidden and shown again: the manager forgets a window's desktop
    // when it is hidden.
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown == 1 ? "shown first" : "shown again");
        QWidget* window = nullptr;
        xcb_window_t id = XCB_WINDOW_NONE;
        ASSERT_TRUE(showManaged(
            [&] {
                window = subject.show();
                id = window ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
                return id;
            },
            subject.hide));
        EXPECT_TRUE(test::waitUntil([&] {
            return property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) == QList<quint32>{0xFFFFFFFF};
        })) << "on desktop "
            << property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL).value(0, 0xFFFF);
        ASSERT_TRUE(test::waitUntil([&] { return viewable(id); }));

        for (const quint32 desktop : {1u, 0u}) {
            SCOPED_TRACE(desktop == 1 ? "on another desktop" : "back on the first desktop");
            ASSERT_TRUE(goToDesktop(desktop));
            ASSERT_TRUE(test::waitUntil([&] { return viewable(bystanderId) == (desktop == 0); }));
            EXPECT_TRUE(viewable(id)) << "the window is not mapped";
            EXPECT_TRUE(window->isVisible());
        }
        subject.hide();
        ASSERT_TRUE(test::waitUntil([&] { return !viewable(id); }));
    }
}

INSTANTIATE_TEST_SUITE_P(X11WindowManager, X11WindowManagerFloating,
                         ::testing::Values(FloatingCase{"pill", Floating::pill},
                                           FloatingCase{"auxPanel", Floating::auxPanel},
                                           FloatingCase{"snapIndicator", Floating::snapIndicator}),
                         [](const ::testing::TestParamInfo<FloatingCase>& info) { return info.param.name; });
