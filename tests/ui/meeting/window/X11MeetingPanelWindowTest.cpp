// The meeting window under a real X server and window manager: the
// delegate hears focus, minimising and restoring as the window manager
// reports them, and a minimise into a pill without the warp hides and
// shows the window.
#include "ui/meeting/window/MeetingPanelWindow.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingGeniePill.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meeting/window/MeetingWindowGenie.h"
#include "ui/meeting/window/MotionGenieTransition.h"

#include "MeetingWindowFakes.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "util/NotificationCenter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace velm {
namespace {

using State = MeetingLiveSource::State;

/// The window manager has announced itself on the root window (the test
/// program may start before it has).
bool windowManagerRunning()
{
    // The X11 interface is null when Qt runs on another platform plugin, so a missing interface
    // and a missing connection both end in false.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    // The zero asks the server to create the atom if nobody has yet, so getting an atom proves
    // nothing about a window manager. The property read below decides that. Replies from xcb are
    // allocated with malloc and belong to the caller.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // One 32-bit unit is enough, since just the presence of a window id matters. A property that
    // is not set gives a reply of length zero rather than a null one, so both are checked below.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    const bool found = reply && xcb_get_property_value_length(reply) > 0;
    std::free(reply);
    return found;
}

// A pill that is ready from the start and sits at a fixed place, so the genie never has to wait
// for it. It counts its entrance pulses, which lets a test check how often a collapse announced
// itself.
class StandingPill final : public MeetingGeniePill {
public:
    bool isReady() const override { return true; }
    QRectF anchorRect() const override { return {600, 10, 90, 36}; }
    void bringForward() override {}
    void pulseEntrance() override { ++pulses; }
    int pulses = 0;
};

// The controller gets a real panel window on the real display, but a scripted session and a
// compositor status fixed at false. The tests change the session's state and then watch the window
// and the controller follow.
class X11MeetingPanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip returns from SetUp and the test body does not run, so the controller that was
        // never made is not touched.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X11 display with a window manager";
        if (!test::waitUntil(windowManagerRunning))
            SKIP_OR_FAIL_UNDER_CI("no window manager on this display");
        MeetingWindowController::Dependencies deps{m_session, m_bus};
        deps.makeViewModel = [] {
            return std::make_unique<MeetingViewModel>(true, false, MeetingTiming::system(), MeetingViewModelServices{});
        };
        deps.makeWindow = [this](MeetingViewModel&, MeetingWindowDelegate& delegate) {
            MeetingPanelWindow::Options options;
            // The window asks the fixture's own status, so a compositor that happens to run on
            // this display does not change the result.
            options.compositor = &m_compositor;
            auto window = std::make_unique<MeetingPanelWindow>(options);
            // The window reports to the controller through this delegate. Without it the window
            // manager's events would stop at the window and the waits on the controller would time
            // out.
            window->setDelegate(&delegate);
            // The controller takes ownership of the returned window. This pointer just observes
            // it, and stays null until the controller first asks for a window.
            m_window = window.get();
            return window;
        };
        m_controller = std::make_unique<MeetingWindowController>(deps);
    }

    CompositorStatus m_compositor{std::make_unique<SettableCompositorWatch>(false)};
    NotificationCenter m_bus;
    test::ScriptedMeetingSession m_session;
    MeetingPanelWindow* m_window = nullptr;
    // Declared last and so destroyed first, while the session, the bus and the compositor status
    // that it and its window use still exist.
    std::unique_ptr<MeetingWindowController> m_controller;
};

TEST_F(X11MeetingPanelWindowTest, TheWindowManagersMinimiseAndRestoreReachTheController)
{
    m_controller->showMeetingWindow(false);
    // A window manager that has just started maps the window only once it
    // is ready, which on a busy machine takes seconds; one still starting
    // adopts the window without giving it the focus, and the user's click
    // gives it then.
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isVisible() && m_window->windowHandle()->isExposed(); }, 30000));
    // The result of this wait is no verdict: it just decides whether to ask for the focus. The
    // longer wait after it is the one that can fail the test.
    if (!test::waitUntil([&] { return m_window->isActiveWindow(); }, 2000))
        m_window->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isActiveWindow(); }, 20000));
    EXPECT_TRUE(m_controller->isWindowVisible());
    ASSERT_TRUE(test::waitUntil([&] { return m_controller->isWindowFocused(); }));

    // Recording, with the window showing the notes: close minimises.
    m_session.current = State::recording;
    // close() returns false when the window refuses the close event. The session's state is read
    // at that moment, so it has to be set to recording first.
    EXPECT_FALSE(m_window->close());
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isMinimized(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isWindowVisible(); }));
    // Checked without a wait: by the time the controller counts the window as no longer visible,
    // it must have dropped the focus as well.
    EXPECT_FALSE(m_controller->isWindowFocused());

    m_window->deminiaturize();
    ASSERT_TRUE(test::waitUntil([&] { return m_controller->isWindowVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return m_controller->isWindowFocused(); }));

    // With nothing being recorded the same call really closes the window, and the controller must
    // know as soon as close() returns.
    m_session.current = State::idle;
    EXPECT_TRUE(m_window->close());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_controller->isWindowVisible());
}

TEST_F(X11MeetingPanelWindowTest, WithoutACompositorTheWindowHidesIntoThePillAndComesBack)
{
    // The pill and the transition are declared before the genie that is built on them, so they
    // outlive it.
    StandingPill pill;
    MotionGenieTransition transition(MotionGenieTransition::whenComposited(m_compositor));
    MeetingWindowGenie genie({*m_controller, transition, pill, MeetingTiming::system()});
    m_session.current = State::recording;
    m_controller->showMeetingWindow(false);
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isActiveWindow(); }));

    genie.collapseMeetingWindowIntoPill(m_window);
    // A hidden window and a controller that knows about it may come at different moments, so the
    // wait asks for both together.
    ASSERT_TRUE(test::waitUntil([&] { return !m_window->isVisible() && !m_controller->isWindowVisible(); }));
    EXPECT_FALSE(m_window->isMinimized()) << "in the pill, not minimised";
    // The pulses are counted after the transition flag has cleared, so a second pulse during the
    // collapse would be caught too.
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->viewModel()->windowTransitioning(); }));
    EXPECT_EQ(pill.pulses, 1);

    genie.expandMeetingWindowFromPill();
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isVisible(); }));
    EXPECT_TRUE(m_controller->isWindowVisible());
    // Showing the window is up to the program, but the window manager grants the focus later,
    // hence a wait here and a plain check for the controller's visibility.
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isActiveWindow(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->viewModel()->windowTransitioning(); }));
}

/// What the screen shows at `point` (global coordinates).
QRgb screenPixel(QPoint point)
{
    // Window id 0 stands for the whole screen, so the pixel is what all the windows there add up
    // to, not what one widget believes it painted.
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixel(0, 0);
}

/// A frameless window filling the screen in one colour, behind the subject.
class ColourBackdrop final : public QWidget {
public:
    ColourBackdrop() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        QPalette colours;
        // Magenta differs from the green of the content, so a corner pixel tells which of the two
        // windows is seen there.
        colours.setColor(QPalette::Window, Qt::magenta);
        setPalette(colours);
        setAutoFillBackground(true);
    }
};

// Outside the fixture, because a real compositor is started and stopped here and the window
// follows the shared status instead of a settable one.
TEST(X11MeetingPanelWindowCorners, WithACompositorAllFourCornersAreRoundOverSquareContent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display with a window manager";
    const QString program = qEnvironmentVariable("VELM_XCOMPMGR");
    if (program.isEmpty())
        GTEST_SKIP() << "xcompmgr is not installed (scripts/install-deps)";
    ASSERT_TRUE(test::waitUntil(windowManagerRunning, 10000));
    QProcess compositor;
    compositor.start(program, {});
    ASSERT_TRUE(compositor.waitForStarted());
    // A started process is not yet a compositing one. The window is built after the shared status
    // has seen the change, so it starts out composited.
    ASSERT_TRUE(test::waitUntil([] { return CompositorStatus::shared().isComposited(); }, 10000));

    // Shown and exposed before the panel window, so that it lies behind it when the corners are
    // read.
    ColourBackdrop backdrop;
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    MeetingPanelWindow::Options options;
    options.pointer = [] { return QPoint(100, 100); };
    MeetingPanelWindow window(options);
    // Content as square as the meeting views' own bars and columns.
    auto* content = new QWidget;
    auto* fill = new QWidget(content);
    QPalette colours;
    colours.setColor(QPalette::Window, Qt::green);
    fill->setPalette(colours);
    fill->setAutoFillBackground(true);
    // No layout sizes the fill. It is simply larger than the content is expected to be, and Qt
    // clips it to its parent.
    fill->setGeometry(0, 0, 2000, 2000);
    window.setContent(content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(window.isOpaque());

    const QRect frame = window.geometry();
    const QPoint centre = frame.center();
    // The compositor paints in its own time. Once the centre is green the window's frame is on the
    // screen and the corners can be read.
    ASSERT_TRUE(test::waitUntil([&] { return screenPixel(centre) == QColor(Qt::green).rgb(); }, 5000))
        << "the content reaches the screen";
    // The right and bottom of a QRect are its last pixels, so each offset goes one pixel inwards.
    // A frame at 100,100 of 400 by 300 has its bottom right at 499,399 and is read at 498,398.
    const QList<QPoint> corners{frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1),
                                frame.bottomLeft() + QPoint(1, -1), frame.bottomRight() + QPoint(-1, -1)};
    for (const QPoint corner : corners)
        EXPECT_EQ(screenPixel(corner), QColor(Qt::magenta).rgb())
            << "the desktop shows at " << corner.x() << "," << corner.y();
    // Just inside the curve the content shows.
    EXPECT_EQ(screenPixel(frame.bottomLeft() + QPoint(12, -12)), QColor(Qt::green).rgb());
    EXPECT_EQ(screenPixel(frame.bottomRight() + QPoint(-12, -12)), QColor(Qt::green).rgb());

    window.hide();
    compositor.terminate();
    compositor.waitForFinished(5000);
    // Ending the compositor must turn the shared status back as well, so the change is tested in
    // both directions.
    EXPECT_TRUE(test::waitUntil([] { return !CompositorStatus::shared().isComposited(); }, 10000))
        << "the compositor's end was never noticed";
}

} // namespace
} // namespace velm
