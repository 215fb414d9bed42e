#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// A window manager has announced itself on the root window.
bool windowManagerAnnounced()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    const bool found = reply && xcb_get_property_value_length(reply) > 0;
    std::free(reply);
    return found;
}

/// The programs whose X11 cases run on a display with a window manager
/// started beside them (VELM_TEST_WINDOW_MANAGER=1) wait until it maps
/// windows. One still starting can drop a window shown meanwhile, so the
/// probe is shown again until it maps.
void waitForTheWindowManager()
{
    if (qgetenv("VELM_TEST_WINDOW_MANAGER") != "1" || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (!waitFor(windowManagerAnnounced, 30000)) {
        std::cerr << "no window manager announced itself on this display\n";
        return;
    }
    QWidget probe;
    probe.resize(40, 40);
    for (int attempt = 1; attempt <= 10; ++attempt) {
        probe.show();
        if (waitFor([&] { return probe.windowHandle() && probe.windowHandle()->isExposed(); }, 3000)) {
            if (attempt > 1)
                std::cerr << "the window manager mapped a window at the " << attempt << "th showing\n";
            return;
        }
        probe.hide();
    }
    std::cerr << "the window manager never mapped a window\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never write to the journal of the machine they run on.
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    waitForTheWindowManager();
    return RUN_ALL_TESTS();
}
