// Every window, toast and pill inside the work area of a real desktop:
// Xvfb with openbox and a panel along the top and right edges (a dock
// window with a strut, as desktop panels and trays set them), so that
// Qt's available geometry comes from the window manager's _NET_WORKAREA.
#include "PillFakes.h"
#include "support/EventLoop.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/window/MeetingPanelWindow.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastWindow.h"
#include "ui/meetingtoasts/MeetingToastWindowController.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/PillView.h"
#include "ui/pill/RecorderPillState.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

using namespace velm;

namespace {

// The dock's height, both struts and the expected work area are built from these two values, so a
// change to either moves the reservation and the expectation together.
constexpr int kTopPanel = 32;
constexpr int kRightTray = 48;

// Borrowed from Qt, so nothing here may close it. It is null on any platform plugin but xcb, which
// is why the fixture checks the platform before the helpers below use it.
xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits for a round trip to the server. The 0 for only_if_exists makes the server create an atom
// it does not know yet, so XCB_ATOM_NONE comes back only when there was no reply. The reply is
// malloc'd memory that the caller must free.
xcb_atom_t internAtom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        xConnection(), xcb_intern_atom(xConnection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// A window manager that follows the EWMH convention sets this property on the root window once it
// runs. The test is for the property, not for a particular manager, and it is false while there is
// no reply or no value.
bool openboxManagesWindows()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xConnection())).data->root;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        xConnection(),
        xcb_get_property(xConnection(), 0, root, internAtom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool set = reply && xcb_get_property_value_length(reply) > 0;
    std::free(reply);
    return set;
}

/// A dock along the screen's top that reserves the top and right edges.
class PanelStrut {
public:
    PanelStrut()
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xConnection())).data;
        const uint32_t width = screen->width_in_pixels;
        const uint32_t height = screen->height_in_pixels;
        m_window = xcb_generate_id(xConnection());
        // The window covers the top strip alone. Nothing is drawn on the right edge, which is
        // reserved purely by the strut.
        xcb_create_window(xConnection(), XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, uint16_t(width), kTopPanel,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // The type and both struts go on before the window is mapped, so that the window manager
        // finds them when it first looks at the dock.
        const xcb_atom_t dock = internAtom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(xConnection(), XCB_PROP_MODE_REPLACE, m_window, internAtom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each along its edge.
        const std::array<uint32_t, 12> partial{0, kRightTray, kTopPanel, 0, 0, 0, 0, height - 1, 0, width - 1, 0, 0};
        // On a 1280x800 screen the array reads: right edge 48 wide from y 0 to 799, top edge 32
        // high from x 0 to 1279, nothing on the left or bottom. The ends are inclusive, hence the
        // minus one.
        xcb_change_property(xConnection(), XCB_PROP_MODE_REPLACE, m_window, internAtom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, uint32_t(partial.size()), partial.data());
        // The older form of the same reservation, without start and end, for window managers that
        // do not read the partial one.
        const std::array<uint32_t, 4> strut{0, kRightTray, kTopPanel, 0};
        xcb_change_property(xConnection(), XCB_PROP_MODE_REPLACE, m_window, internAtom("_NET_WM_STRUT"),
                            XCB_ATOM_CARDINAL, 32, uint32_t(strut.size()), strut.data());
        xcb_map_window(xConnection(), m_window);
        // xcb queues requests, and no reply is awaited after the map, so without the flush the
        // dock could sit in the buffer while the fixture waits for it.
        xcb_flush(xConnection());
    }
    /// Maps the dock again: openbox announces itself a little before it
    /// takes windows on, and a dock mapped in between is never managed.
    void remap()
    {
        // Mapping a window that is already mapped does nothing, so it has to be unmapped first.
        // Its type and struts stay on it through both steps.
        xcb_unmap_window(xConnection(), m_window);
        xcb_map_window(xConnection(), m_window);
        xcb_flush(xConnection());
    }
    // The connection belongs to Qt and outlives the fixture, so the server would keep the dock,
    // and its reserved edges, into the next test if it were not destroyed here.
    ~PanelStrut()
    {
        xcb_destroy_window(xConnection(), m_window);
        xcb_flush(xConnection());
    }

private:
    xcb_window_t m_window = 0;
};

QRect workArea()
{
    // Read afresh on each call, because the value changes while the fixture polls for the strut to
    // take effect.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

/// `window` and, with `children`, every child it shows lie inside the work area.
void expectInsideWorkArea(const QWidget& window, const char* name, bool children = true)
{
    const QRect area = workArea();
    // The frame geometry counts the window manager's decorations too, so a title bar that sticks
    // out under the panel fails as well.
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << name << " at " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    if (!children)
        return;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        // Hidden children have no place on screen to judge, and a child that is a window of its
        // own has its own position, so both are passed over.
        if (!child->isVisibleTo(&window) || child->isWindow())
            continue;
        const QRect global(child->mapToGlobal(QPoint(0, 0)), child->size());
        EXPECT_TRUE(area.contains(global))
            << name << ": " << child->metaObject()->className() << " at " << global.x() << "," << global.y();
    }
}

class X11WorkArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs; resetting the
        // empty m_strut is then harmless.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(test::waitUntil(openboxManagesWindows, 10000)) << "openbox (scripts/install-deps)";
        m_strut = std::make_unique<PanelStrut>();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A 1280x800 screen at the origin should leave 1232x768 at 0,32. X counts the strut in
        // device pixels and Qt reports logical ones, so the comparison holds at a scale factor of
        // 1.
        const QRect expected = screen.adjusted(0, kTopPanel, -kRightTray, 0);
        bool reserved = test::waitUntil([&] { return workArea() == expected; }, 2000);
        // Up to five remaps with two seconds of waiting after each, on top of the first two
        // seconds: about twelve seconds before the fixture gives up.
        for (int attempt = 0; attempt < 5 && !reserved; ++attempt) {
            m_strut->remap();
            reserved = test::waitUntil([&] { return workArea() == expected; }, 2000);
        }
        ASSERT_TRUE(reserved) << "the window manager reserves the panel's edges";
    }
    void TearDown() override { m_strut.reset(); }

    // Must live for the whole test body, since the edges are reserved only while the dock exists.
    std::unique_ptr<PanelStrut> m_strut;
};

} // namespace

TEST_F(X11WorkArea, ThePillAtEveryTopAndSidePointStaysInsideIt)
{
    // Each point gets its own state, meeting, bus and recorder, so no position carries over from
    // the one before. The point is set before the recorder is built, and the recorder, declared
    // last, is destroyed ahead of the objects it was given.
    for (const qint64 id : {qint64(10), qint64(50), qint64(60), qint64(40), qint64(70)}) {
        RecorderPillState state;
        test::FakeMeeting meeting;
        NotificationCenter bus;
        state.setSnapPointID(id);
        DynamicRecorder recorder({state, meeting, bus, DelayScheduler::qtTimers(), {}, nullptr, nullptr});
        recorder.show();
        recorder.view()->settleMotion();
        QWidget* panel = recorder.panel();
        ASSERT_TRUE(panel);
        // Showing a window under X is asynchronous: its geometry says little until the server has
        // put it on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        const std::string name = "pill at point " + std::to_string(id);
        expectInsideWorkArea(*panel, name.c_str());
    }
}

TEST_F(X11WorkArea, TheMeetingToastStaysInsideItWithTheCardAtTheCorner)
{
    MeetingToastWindowController controller{MeetingToastEnvironment{}};
    MeetingToastState state;
    state.source = QStringLiteral("Zoom");
    controller.showToast(state, std::nullopt, {}, [] {});
    MeetingToastWindow* window = controller.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Being exposed does not mean being in its final place, so the position is polled for up to
    // five seconds before the exact checks below.
    ASSERT_TRUE(test::waitUntil([&] { return workArea().contains(window->frameGeometry()); }, 5000))
        << "placed at " << window->frameGeometry().x() << "," << window->frameGeometry().y();
    // The presenter reaches past the window where its clear margin is cut.
    expectInsideWorkArea(*window, "toast", false);
    // The shape is in window coordinates and is moved to the screen's. toAlignedRect() rounds
    // outward, so even a fraction of a pixel past the edge counts as outside.
    EXPECT_TRUE(workArea().contains(
        window->visibleShape().boundingRect().toAlignedRect().translated(window->geometry().topLeft())));
    // Two steps from the presenter's coordinates to the screen's: first to the window, then by the
    // window's own position.
    const QRect card = window->presenter().cardFrame().translated(window->presenter().mapTo(window, QPoint(0, 0)));
    const QRect onScreen = card.translated(window->geometry().topLeft());
    // QRect::right() is the last pixel inside, on both sides of the subtraction, so the difference
    // is the plain gap: with a work area ending at 1231 the card must end at 1223.
    EXPECT_EQ(workArea().right() - onScreen.right(), 8);
    EXPECT_EQ(onScreen.top() - workArea().top(), 8);
}

TEST_F(X11WorkArea, TheMeetingWindowOpensInsideIt)
{
    MeetingPanelWindow::Options options;
    options.title = QStringLiteral("Meeting");
    MeetingPanelWindow window(options);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Children are checked as well here, so content that overflows the work area fails even when
    // the frame fits.
    expectInsideWorkArea(window, "meeting window");
}
