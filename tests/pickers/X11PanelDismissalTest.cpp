// Under a real X server (the X11* run under Xvfb, with openbox when it is
// installed): a click made by another X client and a workspace switch
// written by another client dismiss an armed panel.
#include "platform/linux/X11GlobalClickMonitor.h"
#include "platform/linux/X11WorkspaceWatcher.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/panel/Panel.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace velm {
namespace {

/// Whether a window manager has announced itself on the root window (EWMH).
bool windowManagerRunning()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    bool running = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        running = property && xcb_get_property_value_length(property) > 0;
        std::free(property);
    }
    std::free(atom);
    xcb_disconnect(connection);
    return running;
}

class X11PanelDismissal : public ::testing::Test {
protected:
    // One window manager for the suite: a second one would have to replace it.
    static void SetUpTestSuite()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (QGuiApplication::platformName() != QLatin1String("xcb") || openbox.isEmpty())
            return;
        s_windowManager = new QProcess;
        s_windowManager->start(openbox, {QStringLiteral("--sm-disable")});
        s_windowManager->waitForStarted();
        if (!QTest::qWaitFor(windowManagerRunning, 10000))
            qWarning("openbox did not come up; the panels run without a window manager");
    }
    static void TearDownTestSuite()
    {
        if (!s_windowManager)
            return;
        s_windowManager->terminate();
        s_windowManager->waitForFinished(3000);
        delete s_windowManager;
        s_windowManager = nullptr;
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
    }

    /// A shown panel, armed by the real scheduler.
    std::unique_ptr<Panel> armedPanel()
    {
        auto* content = new QWidget;
        content->setFixedSize(200, 120);
        auto panel = std::make_unique<Panel>(std::nullopt, false, content, m_environment);
        // Mapped, so that a press on it lands on our window. A window mapped
        // while a just-started window manager takes over the screen can stay
        // unmapped: show it again then.
        bool exposed = false;
        for (int attempt = 0; attempt < 3 && !exposed; ++attempt) {
            if (attempt > 0)
                panel->hide();
            panel->showAt(QPointF(500, 60));
            exposed = QTest::qWaitForWindowExposed(panel.get(), 10000);
        }
        EXPECT_TRUE(exposed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isArmed(); }, 3000));
        return panel;
    }

    X11GlobalClickMonitor m_clicks;
    X11WorkspaceWatcher m_workspaces;
    PanelEnvironment m_environment{DelayScheduler::qtTimers(), &m_clicks, &m_workspaces};
    static inline QProcess* s_windowManager = nullptr;
};

TEST_F(X11PanelDismissal, AClickByAnotherClientDismisses)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    auto panel = armedPanel();
    // A press on the visible content (ours: left to the in-application handling) keeps it.
    const QPoint inside = panel->visibleFrame().center().toPoint();
    QProcess::execute(xdotool, {"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    QTest::qWait(300);
    EXPECT_FALSE(panel->isClosed());
    // A press where no window of ours lies.
    QProcess::execute(xdotool, {"mousemove", "1100", "700", "click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isClosed(); }, 5000));
    EXPECT_EQ(m_environment.subscribers(), 0);
}

TEST_F(X11PanelDismissal, AWorkspaceSwitchByAnotherClientDismisses)
{
    auto panel = armedPanel();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const char* name = "_NET_CURRENT_DESKTOP";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t desktop = 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &desktop);
    xcb_flush(connection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isClosed(); }, 5000));
    const uint32_t first = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &first);
    xcb_flush(connection);
    std::free(atom);
    xcb_disconnect(connection);
}

} // namespace
} // namespace velm
