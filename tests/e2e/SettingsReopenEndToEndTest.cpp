// The settings window asked for again after it ended: the real program on a
// desktop with openbox, its window closed as the window manager's close
// button closes it (WM_DELETE_WINDOW) and destroyed by another client
// (XDestroyWindow, as `xdotool windowclose` does), then asked for by a link,
// a second start and the tray menu. Each time it comes back on screen, drawn
// and with the keyboard.
#include "DictationDesktop.h"
#include "StatusNotifierWatcher.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <functional>

using namespace velm::test;

namespace {

/// The first window xdotool names for `arguments`, 0 when none.
Window xdotoolWindow(const DictationDesktop& desktop, const QStringList& arguments)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"), arguments, &output) != 0)
        return 0;
    return Window(QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).toULong());
}

/// The viewable settings window, 0 when none is.
Window settingsWindow(const DictationDesktop& desktop)
{
    return xdotoolWindow(desktop, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Settings")});
}

/// Asks `window` to close as a window manager's close button does.
void sendDeleteWindow(const DictationDesktop& desktop, Window window)
{
    Display* display = XOpenDisplay(desktop.display().toLocal8Bit().constData());
    ASSERT_TRUE(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

class SettingsReopenEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // A returning user: no onboarding, and the tray keeps the launch windowless.
        const QString path = QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSettings defaults(path, QSettings::IniFormat);
        defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
        defaults.setValue(QStringLiteral("completedOnboarding"), true);
        defaults.setValue(QStringLiteral("onboardingShownBefore"), true);
        defaults.setValue(QStringLiteral("appFolderDirectory"), desktop.home());
        defaults.sync();
        // A panel that reads the tray item's menu; before the start, as the item goes to the host it finds then.
        trayHost = std::make_unique<StatusNotifierWatcher>(
            desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(trayHost->isRunning()) << "the status notifier host did not start";
        trayMenu = std::make_unique<TrayMenuClient>(*trayHost);
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << app->log().toStdString();
    }

    /// Waits until the settings window is on screen, drawn, and holds the keyboard.
    void expectShownAndFocused(const char* after)
    {
        SCOPED_TRACE(after);
        Window shown = 0;
        ASSERT_TRUE(waitUntil([&] { return (shown = settingsWindow(desktop)) != 0; }, 15000))
            << "the settings window did not come back\n"
            << app->log().toStdString();
        EXPECT_TRUE(
            waitUntil([&] { return xdotoolWindow(desktop, {QStringLiteral("getactivewindow")}) == shown; }, 5000))
            << "the settings window came back without the keyboard; active: "
            << desktop.activeWindowName().toStdString();
        // Its pages are drawn into it: a window made again shows them too.
        const QString picture = QStringLiteral("settings-reopened-%1.png").arg(++m_shown);
        EXPECT_TRUE(waitUntil(
            [&] {
                const QImage image = WindowWatcher(desktop, QStringLiteral("Settings")).grabAndKeep(picture);
                return !image.isNull() && distinctColours(image, 0, image.height()) > 2;
            },
            5000))
            << "the settings window shows nothing: " << picture.toStdString();
    }

    DictationDesktop desktop;
    std::unique_ptr<StatusNotifierWatcher> trayHost;
    std::unique_ptr<TrayMenuClient> trayMenu;
    std::unique_ptr<VelmorandineProcess> app;
    int m_shown = 0;
};

TEST_F(SettingsReopenEndToEndTest, ClosedOrDestroyedTheSettingsWindowComesBackFocusedOnTheNextRequest)
{
    struct Ending {
        const char* name;
        std::function<void(Window)> end;
    };
    const QList<Ending> endings{
        {"closed by the window manager", [&](Window window) { sendDeleteWindow(desktop, window); }},
        {"destroyed by another client",
         [&](Window window) {
             ASSERT_EQ(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowclose"), QString::number(window)}),
                       0);
         }},
    };
    ASSERT_EQ(app->openLinkInSecondInstance(QStringLiteral("velmorandine://settings")), 0);
    expectShownAndFocused("the first link");
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        struct Request {
            const char* name;
            std::function<int()> ask;
        };
        for (const Request& request :
             {Request{"a link",
                      [&] { return app->openLinkInSecondInstance(QStringLiteral("velmorandine://settings")); }},
              Request{"a second start", [&] { return app->startSecondInstance(); }},
              Request{"the tray menu", [&] {
                          const bool clicked = waitUntil([&] { return trayMenu->isReady(); }, 10000) &&
                                               trayMenu->click(QStringLiteral("Settings..."));
                          EXPECT_TRUE(clicked) << trayMenu->lastError().toStdString();
                          return clicked ? 0 : 1;
                      }}}) {
            SCOPED_TRACE(request.name);
            const Window window = settingsWindow(desktop);
            ASSERT_NE(window, 0u);
            ending.end(window);
            ASSERT_TRUE(waitUntil([&] { return settingsWindow(desktop) == 0; }, 10000)) << "the window did not end";
            ASSERT_EQ(request.ask(), 0) << app->log().toStdString();
            expectShownAndFocused(request.name);
            if (HasFatalFailure())
                return;
        }
    }
    ASSERT_TRUE(app->isRunning()) << app->log().toStdString();
    EXPECT_EQ(app->stop(), 0) << app->log().toStdString();
}

} // namespace
