// The real application under Xvfb with a private session bus and its own
// home and XDG folders: it builds its services, answers the single-instance
// endpoint and ends cleanly on SIGTERM.
#include "PrivateSessionBus.h"
#include "XvfbServer.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "support/XEmbedTrayOwner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <optional>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace velm {
namespace {

using test::PrivateSessionBus;

// Gives each test its own display, bus and folders, and an environment that points to them. The
// program is not started here, so a test can first change the settings file or the environment, or
// put up a tray.
class X11LaunchSmokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display and the bus must be up before their addresses go into the environment. A
        // fatal failure here skips the test body.
        ASSERT_TRUE(m_xvfb.isRunning());
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        for (const char* folder : {"home", "config", "data", "state", "runtime"})
            ASSERT_TRUE(QDir().mkpath(m_dir.filePath(folder)));
        // Mode 0700, as the XDG base directory specification demands of the runtime folder.
        QFile::setPermissions(m_dir.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A copy of the caller's environment. Changes to it reach only processes started after
        // `setProcessEnvironment`, so tests edit it first.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("DISPLAY", m_xvfb.display());
        m_environment.insert("QT_QPA_PLATFORM", "xcb");
        m_environment.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        m_environment.insert("HOME", m_dir.filePath("home"));
        m_environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        m_environment.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        m_environment.insert("XDG_STATE_HOME", m_dir.filePath("state"));
        m_environment.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
        // No sound server: the application must still start and quit.
        m_environment.insert("PULSE_SERVER", "unix:" + m_dir.filePath("runtime/no-sound-server"));
        m_environment.insert("VELMORANDINE_NO_JOURNAL", "1");
        // Product requests stay on this machine.
        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        defaults.setValue("apiBaseURL", "http://127.0.0.1:9/");
        // Puts the value on disk before a test adds its own keys or starts the program.
        defaults.sync();
    }

    void TearDown() override
    {
        // A failed assertion leaves the test before its SIGTERM, with the program still running.
        // It is killed outright here and waited for, so that it doesn't outlive its display and
        // folders.
        if (m_application.state() != QProcess::NotRunning) {
            m_application.kill();
            m_application.waitForFinished(3000);
        }
    }

    /// Waits until the application's log holds `text`.
    bool waitForLog(const QString& text, int timeoutMs)
    {
        // The wait ends when the text appears, when the process ends or when the time is up, so
        // the text is checked once more to tell these apart. `m_log` keeps everything read so far:
        // text that arrived during an earlier wait counts at once, and a test that starts the
        // program twice must clear the log in between.
        return test::waitUntil(
                   [&] {
                       m_log += QString::fromUtf8(m_application.readAllStandardError());
                       return m_log.contains(text) || m_application.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               m_log.contains(text);
    }

    test::XvfbServer m_xvfb;
    PrivateSessionBus m_bus;
    test::TempDir m_dir;
    QProcessEnvironment m_environment;
    // Declared after the display, the bus and the folders, so it is destroyed before them.
    QProcess m_application;
    QString m_log;
};

TEST_F(X11LaunchSmokeTest, StartsAnswersALaterInstanceAndQuitsOnSigterm)
{
    m_application.setProcessEnvironment(m_environment);
    m_application.start(QStringLiteral(VELM_APP_BINARY), {});
    ASSERT_TRUE(m_application.waitForStarted(5000));
    ASSERT_TRUE(waitForLog("Launch finished", 8000)) << m_log.toStdString();

    // A second start hands its link to the running instance and ends at once.
    QProcess second;
    // The same environment is needed: it is how the second process reaches the first one's session
    // and folders.
    second.setProcessEnvironment(m_environment);
    second.start(QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://smoke-check")});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The link reached the running instance; an unknown action is logged without its text.
    EXPECT_TRUE(waitForLog("Deeplink action: unknown action (11 characters)", 3000)) << m_log.toStdString();
    // "smoke-check" has 11 characters, the count the log line gives; the text itself must appear
    // nowhere in the log.
    EXPECT_FALSE(m_log.contains("smoke-check"));

    ::kill(pid_t(m_application.processId()), SIGTERM);
    ASSERT_TRUE(m_application.waitForFinished(5000)) << "no clean end after SIGTERM";
    EXPECT_EQ(m_application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_application.exitCode(), 0);

    // The launch ran to its end: the first-launch mark is stored, the database exists.
    QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
    // Read after the process has ended, when nothing can still be waiting to be written.
    EXPECT_TRUE(defaults.value("hasLaunchedBefore").toBool());
    EXPECT_TRUE(QFile::exists(m_dir.filePath("data/velmorandine/database/velmorandine.sqlite")));
}

// With no instance running, the command given a link becomes the program and
// handles the link itself once launched.
TEST_F(X11LaunchSmokeTest, AFirstStartWithALinkStartsAndHandlesTheLink)
{
    m_application.setProcessEnvironment(m_environment);
    m_application.start(QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://smoke-check")});
    ASSERT_TRUE(m_application.waitForStarted(5000));
    ASSERT_TRUE(waitForLog("Launch finished", 8000)) << m_log.toStdString();
    EXPECT_TRUE(waitForLog("Deeplink action: unknown action (11 characters)", 3000)) << m_log.toStdString();
    // Exactly one line: the link must not be handled once by the launch and again through a
    // handover.
    EXPECT_EQ(m_log.count("Deeplink action:"), 1) << m_log.toStdString();
    ::kill(pid_t(m_application.processId()), SIGTERM);
    ASSERT_TRUE(m_application.waitForFinished(5000)) << "no clean end after SIGTERM";
    EXPECT_EQ(m_application.exitCode(), 0);
}

/// A top-level X window of the application, seen from another client.
struct MappedWindow {
    // 0 is no window, since X never gives that id to one.
    xcb_window_t id = 0;
    // The position is relative to the parent. For a direct child of the root window, the only kind
    // searched for, that makes it a position on the screen.
    QRect geometry;
};

/// The viewable top-level window titled `title` on `display`, if any; with
/// `viewableOnly` false, also one that is made but not shown.
std::optional<MappedWindow> findMappedWindow(xcb_connection_t* connection, const QByteArray& title,
                                             bool viewableOnly = true)
{
    // Only the first screen of the display is searched.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::optional<MappedWindow> found;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return found;
    // Points into `tree`, so the reply must stay allocated until the loop is done.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // Ends at the first match. X lists children from the bottom of the stack to the top, so of two
    // windows with the same title the lower one is returned.
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        // The length is in units of four bytes, so 256 reads up to 1024 bytes of the title. Any
        // property type is accepted, whatever encoding the title is stored in.
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        // The window may be destroyed between the listing and these queries. The reply is then
        // null, and the window is passed over rather than failing the search.
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        // The property's bytes carry no terminating zero, so the length is passed along. The whole
        // title is compared: a search for "Velmorandine" does not find a window whose longer title
        // merely begins with it.
        const bool titled = name && QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                               xcb_get_property_value_length(name)) == title;
        // Viewable means that the window and all its ancestors are mapped; one that is created but
        // never shown is unmapped.
        if (titled && attributes && (!viewableOnly || attributes->map_state == XCB_MAP_STATE_VIEWABLE)) {
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
            if (geometry)
                found = MappedWindow{children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height)};
            std::free(geometry);
        }
        // Replies are allocated by xcb and belong to the caller, so they are freed on each pass,
        // match or not. `free` accepts the null of a failed query.
        std::free(name);
        std::free(attributes);
    }
    std::free(tree);
    return found;
}

TEST_F(X11LaunchSmokeTest, TheSettingsLinkOpensTheSettingsWindowCentredAndFocused)
{
    // A desktop with a tray: the launch itself opens no window.
    test::XEmbedTrayOwner tray(m_xvfb.display());
    // The tray must be there before the program starts. Without one the launch itself opens the
    // settings window, and the link would prove nothing.
    ASSERT_TRUE(tray.ownsTray());
    m_application.setProcessEnvironment(m_environment);
    m_application.start(QStringLiteral(VELM_APP_BINARY), {});
    ASSERT_TRUE(m_application.waitForStarted(5000));
    ASSERT_TRUE(waitForLog("Launch finished", 8000)) << m_log.toStdString();

    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.start(QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://settings")});
    ASSERT_TRUE(second.waitForFinished(5000));

    xcb_connection_t* connection = xcb_connect(m_xvfb.display().toLocal8Bit().constData(), nullptr);
    // `xcb_connect` returns an object even on failure, so the error state has to be asked for
    // instead of a null pointer.
    ASSERT_FALSE(xcb_connection_has_error(connection));
    std::optional<MappedWindow> settings;
    // The lambda assigns as it tests, so the window found by the last poll stays in `settings` for
    // the checks below.
    ASSERT_TRUE(test::waitUntil([&] { return bool(settings = findMappedWindow(connection, "Settings")); }, 5000))
        << m_log.toStdString();
    EXPECT_EQ(settings->geometry.size(), QSize(750, 500));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The tolerance absorbs rounding. On a screen 1280 wide, a window of 750 would start at 265
    // and end at 1014; `center` gives 639, while half the screen is 640.
    EXPECT_NEAR(settings->geometry.center().x(), screen->width_in_pixels / 2, 2);
    // Opened on the user's request, it takes the keyboard.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            xcb_get_input_focus_reply_t* focus =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
            // The focus is compared with the top-level window's own id. It may arrive only after
            // the window is shown, hence the polling.
            const bool focused = focus && focus->focus == settings->id;
            std::free(focus);
            return focused;
        },
        3000));
    xcb_disconnect(connection);

    ::kill(pid_t(m_application.processId()), SIGTERM);
    ASSERT_TRUE(m_application.waitForFinished(5000));
    EXPECT_EQ(m_application.exitCode(), 0);
}

/// Whether `window` shows more than one colour: its content is drawn.
bool showsContent(xcb_connection_t* connection, const MappedWindow& window)
{
    // Reads the window's pixels back from the server. The request fails while the window is not
    // viewable or reaches beyond the screen; that counts as no content, so a caller can simply
    // poll.
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window.id, 0, 0,
                                          uint16_t(window.geometry.width()), uint16_t(window.geometry.height()), ~0u),
                            nullptr);
    if (!image)
        return false;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
    // The length is in bytes and a pixel is taken as four of them: a window of 750x500 gives
    // 1,500,000 bytes, or 375,000 pixels.
    const int count = xcb_get_image_data_length(image) / 4;
    // Each pixel is compared with the first, so a window filled with a single colour, whichever it
    // is, counts as empty. With no pixels the lambda never runs and the result is false.
    const bool varied = std::any_of(pixels, pixels + count, [&](uint32_t pixel) { return pixel != pixels[0]; });
    std::free(image);
    return varied;
}

/// Asks `window` to close, as a window manager's close button does.
void askToClose(xcb_connection_t* connection, xcb_window_t window)
{
    // Atoms are numbers the server assigns to names at run time, so they have to be looked up. The
    // 0 asks the server to create a name it does not know yet.
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Tells the server that the data are 32-bit values, which it needs to swap bytes for a client
    // of the other byte order.
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    // By the ICCCM protocol the first value names the request and the second is its time. The
    // program may refuse or delay the close, as this only asks.
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window, here the
    // application, whether or not it selected any events.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // xcb buffers requests; without the flush the message could stay unsent while the caller waits
    // for the window to go.
    xcb_flush(connection);
}

/// The font files and font caches `pid` has mapped.
/// The files mapped into `pid` whose path holds one of `parts`.
QStringList mappedFiles(qint64 pid, const QStringList& parts)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    // An unreadable map yields one made-up entry. Callers expect an empty list, so the failure
    // shows up instead of passing as "nothing loaded".
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // Lines without a slash are anonymous memory or special areas such as the heap and the
        // stack.
        if (!line.contains('/'))
            continue;
        // The columns before the path contain no slash, so the first one starts the path. A line
        // ending in "/usr/lib/libcrypto.so.3" gives just that, and the part "/libcrypto.so"
        // matches it whatever version follows.
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (std::any_of(parts.begin(), parts.end(), [&](const QString& part) { return path.contains(part); }))
            files << path;
    }
    // A library is mapped in several segments, one line each; the report names it once.
    files.removeDuplicates();
    return files;
}

// Fontconfig's cache files count as well, so a mere font lookup is noticed even if no font file
// was opened.
QStringList mappedFonts(qint64 pid)
{
    return mappedFiles(pid, {QStringLiteral("/fonts/"), QStringLiteral("/fontconfig/")});
}

TEST_F(X11LaunchSmokeTest, TheIdleProgramHoldsNoSettingsWindowNorFontsNorIconRendererAndTheSettingsOpenWholeEachTime)
{
    // A returning user with a tray: once the launch has settled the idle
    // program has no settings window, not even a hidden one, and has loaded
    // no font: nothing of it is drawn yet. Its window icon, which the tray's
    // window carries too, is drawn from fixed-size images: no icon engine
    // (the SVG one) nor image plugin is loaded for it.
    {
        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        defaults.setValue("hasLaunchedBefore", true);
        defaults.setValue("completedOnboarding", true);
        defaults.setValue("onboardingShownBefore", true);
        defaults.setValue("appFolderDirectory", m_dir.filePath("home"));
        // The settings must be on disk before the start, or the program would take this for a
        // first launch.
        defaults.sync();
    }
    test::XEmbedTrayOwner tray(m_xvfb.display());
    ASSERT_TRUE(tray.ownsTray());
    m_application.setProcessEnvironment(m_environment);
    m_application.start(QStringLiteral(VELM_APP_BINARY), {});
    ASSERT_TRUE(m_application.waitForStarted(5000));
    // Waits for a later mark than the other tests do, so that work still going on after "Launch
    // finished" is included in what the process has loaded.
    ASSERT_TRUE(waitForLog("Launch settled", 20000)) << m_log.toStdString();
    xcb_connection_t* connection = xcb_connect(m_xvfb.display().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    // Passing false also finds a window that was made but kept hidden.
    EXPECT_FALSE(findMappedWindow(connection, "Settings", false))
        << "the settings window was made before it was asked for";
    // These checks must come before the loop below: drawing the settings window loads fonts, and
    // mapped files can't show when they were loaded.
    const QStringList fonts = mappedFonts(m_application.processId());
    EXPECT_TRUE(fonts.isEmpty()) << "fonts were loaded before anything drew text: " << fonts.join(", ").toStdString();
    const QStringList plugins =
        mappedFiles(m_application.processId(), {QStringLiteral("/iconengines/"), QStringLiteral("/imageformats/")});
    EXPECT_TRUE(plugins.isEmpty()) << "image plugins were loaded for the idle program: "
                                   << plugins.join(", ").toStdString();
    // Libraries loaded at their first use: the idle program signs, seals,
    // unpacks, resamples, spell-checks, tokenizes, detects no language,
    // renders no Markdown and reads no input device.
    const QStringList unused =
        mappedFiles(m_application.processId(),
                    {QStringLiteral("/libcrypto.so"), QStringLiteral("/libarchive.so"), QStringLiteral("/libsoxr.so"),
                     QStringLiteral("/libenchant-2.so"), QStringLiteral("/libmecab.so"),
                     QStringLiteral("/libcmark-gfm"), QStringLiteral("/libcld2.so"), QStringLiteral("/libevdev.so")});
    EXPECT_TRUE(unused.isEmpty()) << "libraries the idle program does not use were loaded: "
                                  << unused.join(", ").toStdString();

    // The second pass checks that closing the window leaves the program able to show it again,
    // complete and at full size.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening == 1 ? "first opening" : "second opening");
        QProcess link;
        link.setProcessEnvironment(m_environment);
        link.start(QStringLiteral(VELM_APP_BINARY), {QStringLiteral("velmorandine://settings")});
        ASSERT_TRUE(link.waitForFinished(5000));
        // Fresh for each pass, so the id of the closed window is not carried over.
        std::optional<MappedWindow> settings;
        ASSERT_TRUE(test::waitUntil([&] { return bool(settings = findMappedWindow(connection, "Settings")); }, 5000))
            << m_log.toStdString();
        EXPECT_EQ(settings->geometry.size(), QSize(750, 500));
        // A window can be mapped before its first drawing arrives, so its content is polled for
        // rather than read once.
        EXPECT_TRUE(test::waitUntil([&] { return showsContent(connection, *settings); }, 5000))
            << "the settings window shows nothing";
        askToClose(connection, settings->id);
        // The first window has to be gone before the next link is sent; otherwise the second pass
        // could find the old one and pass without a new opening.
        ASSERT_TRUE(test::waitUntil([&] { return !findMappedWindow(connection, "Settings"); }, 5000));
    }
    xcb_disconnect(connection);
    ::kill(pid_t(m_application.processId()), SIGTERM);
    ASSERT_TRUE(m_application.waitForFinished(5000));
    EXPECT_EQ(m_application.exitCode(), 0);
}

TEST_F(X11LaunchSmokeTest, WithoutATrayTheMainWindowOpensAtLaunchAndOnlyThen)
{
    // One connection serves both launches, because the display outlives each run of the program.
    xcb_connection_t* connection = xcb_connect(m_xvfb.display().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    // The two launches share the settings and data folders, so the second one starts with what the
    // first one stored.
    for (const bool withTray : {true, false}) {
        SCOPED_TRACE(withTray ? "with a tray" : "without a tray");
        // Lives for one pass only. It is destroyed after the program has ended, so the second
        // launch finds the display without a tray.
        std::optional<test::XEmbedTrayOwner> tray;
        if (withTray) {
            tray.emplace(m_xvfb.display());
            ASSERT_TRUE(tray->ownsTray());
        }
        // Without this, "Launch finished" from the first run would satisfy the wait of the second
        // at once.
        m_log.clear();
        m_application.setProcessEnvironment(m_environment);
        m_application.start(QStringLiteral(VELM_APP_BINARY), {});
        ASSERT_TRUE(m_application.waitForStarted(5000));
        ASSERT_TRUE(waitForLog("Launch finished", 8000)) << m_log.toStdString();
        if (withTray) {
            // That a window does not open can't be waited for, so it is given a full second to
            // appear before the check.
            test::spinFor(1000);
            EXPECT_FALSE(findMappedWindow(connection, "Settings"))
                << "a window opened although the tray shows the item";
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return bool(findMappedWindow(connection, "Settings")); }, 5000))
                << "the application is invisible without a tray\n"
                << m_log.toStdString();
        }
        EXPECT_FALSE(m_log.contains("No Icon set")) << "the tray item was shown before it had an icon";
        ::kill(pid_t(m_application.processId()), SIGTERM);
        ASSERT_TRUE(m_application.waitForFinished(5000));
        EXPECT_EQ(m_application.exitCode(), 0);
    }
    xcb_disconnect(connection);
}

TEST_F(X11LaunchSmokeTest, WithoutAccessibilityTheLaunchCheckWarnsAndItsButtonOpensThePermissionPanel)
{
    // A session bus that starts no services: without the accessibility bus
    // the launch check finds that pastes cannot work. A tray keeps the main
    // window closed.
    const QString config = m_dir.filePath("no-services.conf");
    QFile configFile(config);
    ASSERT_TRUE(configFile.open(QIODevice::WriteOnly));
    configFile.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Flushes the text to disk; the bus daemon reads the file as it starts on the next line.
    configFile.close();
    PrivateSessionBus bareBus(config);
    ASSERT_FALSE(bareBus.address().isEmpty());
    // Replaces the address of the fixture's bus, which keeps running but is not used by this
    // program.
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", bareBus.address());
    // A returning user: on a first launch the onboarding's own permission
    // step stands in for the launch check.
    {
        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        defaults.setValue("hasLaunchedBefore", true);
        defaults.setValue("completedOnboarding", true);
        defaults.setValue("onboardingShownBefore", true);
        defaults.setValue("appFolderDirectory", m_dir.filePath("home"));
        defaults.sync();
    }
    test::XEmbedTrayOwner tray(m_xvfb.display());
    ASSERT_TRUE(tray.ownsTray());
    m_application.setProcessEnvironment(m_environment);
    m_application.start(QStringLiteral(VELM_APP_BINARY), {});
    ASSERT_TRUE(m_application.waitForStarted(5000));
    ASSERT_TRUE(waitForLog("Launch finished", 8000)) << m_log.toStdString();

    xcb_connection_t* connection = xcb_connect(m_xvfb.display().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const QByteArray warningTitle = "Velmorandine can't type into your apps";
    std::optional<MappedWindow> warning;
    // The warning comes from a check that ends some time after the launch, so the window is polled
    // for.
    ASSERT_TRUE(test::waitUntil([&] { return bool(warning = findMappedWindow(connection, warningTitle)); }, 8000))
        << m_log.toStdString();
    EXPECT_TRUE(waitForLog("[AccessibilityHealth] permission not working at launch", 2000)) << m_log.toStdString();
    // The square window around the card, centred across the screen.
    EXPECT_EQ(warning->geometry.width(), warning->geometry.height());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    EXPECT_NEAR(warning->geometry.center().x(), screen->width_in_pixels / 2, 2);
    // Fatal, unlike the other checks on this window: a simulated key goes to whichever window has
    // the focus, so pressing Return any sooner could send it elsewhere.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            xcb_get_input_focus_reply_t* focus =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
            const bool focused = focus && focus->focus == warning->id;
            std::free(focus);
            return focused;
        },
        3000))
        << "the warning window did not take the keyboard";

    // Return presses the primary button: the permission panel opens and the
    // warning goes away.
    Display* display = XOpenDisplay(m_xvfb.display().toLocal8Bit().constData());
    // A second connection, through Xlib, because the XTest calls below take a `Display`.
    ASSERT_TRUE(display);
    // XTest sends physical keys, so the symbol is first turned into the key code of this server's
    // layout.
    const KeyCode returnKey = XKeysymToKeycode(display, XK_Return);
    // Both the press and the release are sent; a key left down would go on repeating.
    XTestFakeKeyEvent(display, returnKey, True, CurrentTime);
    XTestFakeKeyEvent(display, returnKey, False, CurrentTime);
    XFlush(display);
    // Titles are compared whole, so the warning, whose title starts with the same word, can't be
    // taken for the panel.
    EXPECT_TRUE(test::waitUntil([&] { return bool(findMappedWindow(connection, "Velmorandine")); }, 5000))
        << "no permission panel\n"
        << m_log.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return !findMappedWindow(connection, warningTitle); }, 3000));
    XCloseDisplay(display);
    xcb_disconnect(connection);

    ::kill(pid_t(m_application.processId()), SIGTERM);
    ASSERT_TRUE(m_application.waitForFinished(5000));
    EXPECT_EQ(m_application.exitCode(), 0);
}

/// A session bus whose only activatable services are stand-ins for the
/// desktop's calendar server, each recording its start in `record`.
QString calendarServerStandInBus(const QDir& dir, const QString& record)
{
    QStringList names;
    for (const QFileInfo& file :
         QDir(QStringLiteral("/usr/share/dbus-1/services")).entryInfoList({"org.gnome.evolution.dataserver.*.service"}))
        names << file.completeBaseName();
    // Without an installed calendar server there is nothing to copy, so a fixed set of names is
    // used.
    if (names.isEmpty())
        names << QStringLiteral("org.gnome.evolution.dataserver.Sources5")
              << QStringLiteral("org.gnome.evolution.dataserver.Calendar8")
              << QStringLiteral("org.gnome.evolution.dataserver.AddressBook10");
    // Also creates `dir` itself if needed, since `mkpath` makes every missing parent.
    dir.mkpath(QStringLiteral("services"));
    for (const QString& name : names) {
        QFile service(dir.filePath(QStringLiteral("services/") + name + QStringLiteral(".service")));
        // An empty result tells the caller that the bus could not be prepared.
        if (!service.open(QIODevice::WriteOnly))
            return {};
        // Started, the stand-in writes its name and ends without taking it.
        service.write(
            ("[D-BUS Service]\nName=" + name + "\nExec=/bin/sh -c \"echo " + name + " >> " + record + "\"\n").toUtf8());
    }
    const QString config = dir.filePath(QStringLiteral("calendar-stand-ins.conf"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly))
        return {};
    configFile.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                     "<servicedir>" +
                     dir.filePath(QStringLiteral("services")).toUtf8() +
                     "</servicedir>"
                     // The stand-ins never take their names: their activation
                     // fails soon rather than after the usual 25 seconds.
                     "<limit name=\"service_start_timeout\">1000</limit>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    return config;
}

// Launches the program twice on one bus, with the signal off and then on. The second launch shows
// that the record really is written when the server is asked for, without which its absence in the
// first would mean little.
TEST_F(X11LaunchSmokeTest, TheCalendarServerIsStartedOnlyWithTheCalendarSignalOn)
{
    const QString record = m_dir.filePath("calendar-server-starts");
    const QString config = calendarServerStandInBus(QDir(m_dir.filePath("bus")), record);
    ASSERT_FALSE(config.isEmpty());
    // The configuration and its service files must be complete before this daemon starts and reads
    // them.
    PrivateSessionBus bus(config);
    ASSERT_FALSE(bus.address().isEmpty());
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    {
        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        defaults.setValue("hasLaunchedBefore", true);
        defaults.setValue("completedOnboarding", true);
        defaults.setValue("onboardingShownBefore", true);
        defaults.setValue("appFolderDirectory", m_dir.filePath("home"));
        // Set explicitly, so the first half does not depend on the program's default.
        defaults.setValue("calendarSignalEnabled", false);
        defaults.sync();
    }
    m_application.setProcessEnvironment(m_environment);
    m_application.start(QStringLiteral(VELM_APP_BINARY), {});
    ASSERT_TRUE(m_application.waitForStarted(5000));
    // The calendar is decided on right after the launch: either it waits
    // for its signal or its store has been chosen (the server asked).
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // Reads the log directly because `waitForLog` takes one text, while here either of two
            // outcomes ends the wait. Stopping at both means that a wrong choice fails in the
            // checks below instead of by timeout.
            m_log += QString::fromUtf8(m_application.readAllStandardError());
            return m_log.contains("Calendar signal off") || m_log.contains("Calendar store:") ||
                   m_application.state() == QProcess::NotRunning;
        },
        30000))
        << m_log.toStdString();
    // A short wait is enough: the calendar is decided on after the launch, so this line should
    // already be in the log.
    ASSERT_TRUE(waitForLog("Launch finished", 1)) << m_log.toStdString();
    QProcess ping;
    ping.setProcessEnvironment(m_environment);
    // Asks the bus daemon for the names now in use. The call is addressed to the daemon itself and
    // so activates no service.
    ping.start(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"});
    ASSERT_TRUE(ping.waitForFinished(5000));
    const QString names = QString::fromUtf8(ping.readAllStandardOutput());
    EXPECT_FALSE(names.contains("org.gnome.evolution.dataserver")) << names.toStdString();
    EXPECT_FALSE(QFile::exists(record)) << "the calendar server was started with the calendar signal off";
    ::kill(pid_t(m_application.processId()), SIGTERM);
    ASSERT_TRUE(m_application.waitForFinished(5000));
    EXPECT_EQ(m_application.exitCode(), 0);
    // Checked again after the end, so that a start during shutdown is caught as well.
    EXPECT_FALSE(QFile::exists(record));

    // With the signal on, the calendar server is asked for at launch.
    {
        QSettings defaults(m_dir.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        // Only this key changes; the others stay in the file from the first half.
        defaults.setValue("calendarSignalEnabled", true);
        defaults.sync();
    }
    // The program is started again through the same `QProcess`, which keeps its environment; only
    // the log has to be emptied.
    m_log.clear();
    m_application.start(QStringLiteral(VELM_APP_BINARY), {});
    ASSERT_TRUE(m_application.waitForStarted(5000));
    ASSERT_TRUE(waitForLog("Calendar store:", 30000)) << m_log.toStdString();
    // The record is written by a shell that the bus daemon starts, independently of the program's
    // log, so it may appear a little later.
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(record); }, 5000)) << m_log.toStdString();
    ::kill(pid_t(m_application.processId()), SIGTERM);
    ASSERT_TRUE(m_application.waitForFinished(5000));
    EXPECT_EQ(m_application.exitCode(), 0);
}

} // namespace
} // namespace velm
