/*
 * Checks how the session's environment variables, portals and Wayland globals decide the way the
 * program types, takes shortcuts, reaches the clipboard and starts Qt. Some tests build a
 * QProcessEnvironment and go through displaySessionKind, desktopSessionFromEnvironment or
 * qtPlatformFor; others fill a DesktopSession directly, so that each route can be tested without a
 * desktop. Most are tables of cases run in a loop, with the inputs in the failure message. The
 * binding command test is the exception that touches the real process: it changes PATH and puts it
 * back at the end.
 */
#include "platform/linux/DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// A null argument leaves its variable unset, which is a different input from an empty value.
// Starting from an empty set also keeps the variables of the machine running the tests out of the
// result.
QProcessEnvironment environment(const char* sessionType, const char* waylandDisplay, const char* x11Display)
{
    QProcessEnvironment values;
    if (sessionType)
        values.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(sessionType));
    if (waylandDisplay)
        values.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(waylandDisplay));
    if (x11Display)
        values.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x11Display));
    return values;
}

TEST(DesktopSession, BindingCommandNamesTheCommandByItsFullPath)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Makes a folder holding a small script under the command's name and returns the folder. The
    // file is closed before its permissions change, so the script is fully written by then.
    const auto commandIn = [&](const QString& name, bool executable) {
        const QString folder = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile command(QDir(folder).filePath(QStringLiteral("velmorandine")));
        EXPECT_TRUE(command.open(QIODevice::WriteOnly));
        command.write("#!/bin/sh\n");
        command.close();
        // Without this bit the file exists but cannot be run. The "data" folder uses that to show
        // that a mere file of the right name beside the program is not accepted.
        if (executable)
            command.setPermissions(command.permissions() | QFileDevice::ExeOwner);
        return folder;
    };
    const QString installed = commandIn(QStringLiteral("bin"), true);
    const QString spaced = commandIn(QStringLiteral("my apps"), true);
    const QString notExecutable = commandIn(QStringLiteral("data"), false);
    const QString onPath = commandIn(QStringLiteral("path"), true);
    // PATH belongs to the whole process, so the value is kept here and restored after the loop;
    // otherwise later tests would search the last case's folder.
    const QByteArray savedPath = qgetenv("PATH");
    struct Case {
        const char* name;
        QString programFolder;
        QByteArray path;
        QString command;
    };
    // Each case gives the program's folder and the PATH to search after it. For "data" the file
    // beside the program is not executable, so the one in "path" is named instead. With neither,
    // the command keeps its bare name and is left for the desktop to resolve.
    const Case cases[] = {
        {"beside the program", installed, "/nonexistent",
         installed + QStringLiteral("/velmorandine velmorandine://record")},
        {"a folder with a space is quoted", spaced, "/nonexistent",
         QStringLiteral("'%1/velmorandine' velmorandine://record").arg(spaced)},
        {"not beside it: the one on PATH", notExecutable, onPath.toLocal8Bit(),
         onPath + QStringLiteral("/velmorandine velmorandine://record")},
        {"nowhere to be found: the bare name", root.filePath(QStringLiteral("none")), "/nonexistent",
         QStringLiteral("velmorandine velmorandine://record")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Set before the call, since the search for the command reads PATH while bindingCommand
        // runs.
        qputenv("PATH", item.path);
        EXPECT_EQ(DesktopSession::bindingCommand(item.programFolder), item.command);
    }
    qputenv("PATH", savedPath);
}

TEST(DesktopSession, KindFromTheEnvironment)
{
    struct Case {
        const char* sessionType;
        const char* waylandDisplay;
        const char* x11Display;
        DisplaySessionKind kind;
    };
    // A session type of x11 wins even when a Wayland display is set, while "tty" or no type leaves
    // the choice to the displays. A wayland type without WAYLAND_DISPLAY gives xwaylandOnly if
    // DISPLAY is set and none if it is not. "Wayland" with a capital shows that the type is
    // compared without case.
    const Case cases[] = {
        {"x11", nullptr, ":0", DisplaySessionKind::x11},
        {nullptr, nullptr, ":0", DisplaySessionKind::x11},
        {"tty", nullptr, ":1", DisplaySessionKind::x11}, // startx from a console
        {"wayland", "wayland-0", ":0", DisplaySessionKind::wayland},
        {"Wayland", "wayland-0", nullptr, DisplaySessionKind::wayland},
        {nullptr, "wayland-1", nullptr, DisplaySessionKind::wayland},
        {"wayland", nullptr, ":0", DisplaySessionKind::xwaylandOnly},
        {"x11", "wayland-0", ":0", DisplaySessionKind::x11}, // a nested compositor in an X session
        {"wayland", nullptr, nullptr, DisplaySessionKind::none},
        {nullptr, nullptr, nullptr, DisplaySessionKind::none},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(testing::Message() << (item.sessionType ? item.sessionType : "-") << " "
                                        << (item.waylandDisplay ? item.waylandDisplay : "-") << " "
                                        << (item.x11Display ? item.x11Display : "-"));
        EXPECT_EQ(displaySessionKind(environment(item.sessionType, item.waylandDisplay, item.x11Display)), item.kind);
    }
}

TEST(DesktopSession, PlasmaOpensNewWindowsAtTheCentre)
{
    struct Case {
        const char* desktop;
        bool centred;
    };
    // XDG_CURRENT_DESKTOP is a list separated by colons, and a match on one entry is enough, in
    // either case: "X-Foo:kde" counts as KDE. An empty value matches nothing.
    for (const Case item : {Case{"KDE", true}, Case{"ubuntu:GNOME", false}, Case{"", false}, Case{"X-Foo:kde", true}}) {
        SCOPED_TRACE(item.desktop);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
        // The remaining variables are the same in each case, so the desktop's name alone decides
        // the result.
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QLatin1String(item.desktop));
        EXPECT_EQ(desktopSessionFromEnvironment(environment).opensWindowsCentred, item.centred);
    }
}

TEST(DesktopSession, RoutesForEachSessionPortalAndCompositorProtocol)
{
    struct Case {
        DisplaySessionKind kind;
        // Filled in the order remote desktop, global shortcuts: {true, false} can send keys
        // through the portal but needs a desktop binding for the shortcut.
        PortalInterfaces portals;
        WaylandGlobals wlroots; ///< data control, virtual keyboard
        KeyOutputRoute keys;
        ShortcutRoute shortcuts;
        ClipboardRoute clipboard;
        const char* qtPlatform;
        // Whether limitations() has anything to say, not what it says; the wording is checked once
        // after the loop.
        bool toldLimits;
    };
    using K = DisplaySessionKind;
    using Keys = KeyOutputRoute;
    using Shortcuts = ShortcutRoute;
    using Clipboard = ClipboardRoute;
    // The limits are told in just those rows where keys are none, the shortcut needs a desktop
    // binding or the clipboard is none. For example, {true, true} with no globals has both
    // portals, yet tells limits because a Wayland session without data control leaves the
    // clipboard at none.
    const Case cases[] = {
        {K::x11, {}, {}, Keys::xtest, Shortcuts::x11Grab, Clipboard::toolkit, "xcb", false},
        {K::x11, {true, true}, {true, true}, Keys::xtest, Shortcuts::x11Grab, Clipboard::toolkit, "xcb", false},
        // GNOME and KDE: the portals; KDE also offers data control.
        {K::wayland,
         {true, true},
         {true, false},
         Keys::remoteDesktopPortal,
         Shortcuts::globalShortcutsPortal,
         Clipboard::dataControl,
         "wayland",
         false},
        {K::wayland,
         {true, false},
         {true, false},
         Keys::remoteDesktopPortal,
         Shortcuts::desktopBinding,
         Clipboard::dataControl,
         "wayland",
         true},
        {K::wayland,
         {false, true},
         {true, false},
         Keys::none,
         Shortcuts::globalShortcutsPortal,
         Clipboard::dataControl,
         "wayland",
         true},
        // The portal still comes first where a wlroots desktop has one.
        {K::wayland,
         {true, true},
         {true, true},
         Keys::remoteDesktopPortal,
         Shortcuts::globalShortcutsPortal,
         Clipboard::dataControl,
         "wayland",
         false},
        // sway without XWayland: its virtual keyboard and data control.
        {K::wayland,
         {},
         {true, true},
         Keys::virtualKeyboard,
         Shortcuts::desktopBinding,
         Clipboard::dataControl,
         "wayland",
         true},
        {K::wayland,
         {},
         {false, true},
         Keys::virtualKeyboard,
         Shortcuts::desktopBinding,
         Clipboard::none,
         "wayland",
         true},
        // A compositor with neither: nothing can write for a background program.
        {K::wayland,
         {true, true},
         {},
         Keys::remoteDesktopPortal,
         Shortcuts::globalShortcutsPortal,
         Clipboard::none,
         "wayland",
         true},
        {K::wayland, {}, {}, Keys::none, Shortcuts::desktopBinding, Clipboard::none, "wayland", true},
        {K::xwaylandOnly,
         {true, true},
         {},
         Keys::remoteDesktopPortal,
         Shortcuts::globalShortcutsPortal,
         Clipboard::toolkit,
         "xcb",
         false},
        // Without a Wayland socket the virtual keyboard is out of reach.
        {K::xwaylandOnly, {}, {true, true}, Keys::none, Shortcuts::desktopBinding, Clipboard::toolkit, "xcb", true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(testing::Message() << int(item.kind) << " remote desktop " << item.portals.remoteDesktop
                                        << " shortcuts " << item.portals.globalShortcuts << " data control "
                                        << item.wlroots.dataControl << " virtual keyboard "
                                        << item.wlroots.virtualKeyboard);
        // The third value says whether Qt can run on an X display. Here it is false for each
        // Wayland row, so those rows expect the "wayland" platform; Wayland with XWayland beside
        // it has its own test below.
        const DesktopSession session{item.kind, item.portals, item.kind != DisplaySessionKind::wayland, item.wlroots};
        EXPECT_EQ(session.keyOutputRoute(), item.keys);
        EXPECT_EQ(session.shortcutRoute(), item.shortcuts);
        EXPECT_EQ(session.clipboardRoute(), item.clipboard);
        // The frontmost window's route follows from the kind alone, so it needs no column in the
        // table.
        EXPECT_EQ(session.frontmostRoute(),
                  item.kind == K::x11 ? FrontmostRoute::x11WindowList : FrontmostRoute::accessibility);
        EXPECT_EQ(session.qtPlatform(), QString::fromLatin1(item.qtPlatform));
        EXPECT_EQ(!session.limitations().isEmpty(), item.toldLimits);
    }
    // XWayland alone can neither type nor reach the clipboard Wayland windows
    // paste from: the launch notice says where the text is.
    const DesktopSession xwayland{K::xwaylandOnly, {}, true, {true, true}};
    EXPECT_TRUE(xwayland.limitations().contains(QStringLiteral("X11 (XWayland) windows")))
        << xwayland.limitations().toStdString();
}

// Qt on XWayland does not decide the clipboard a Wayland field pastes from:
// the compositor's data control where it offers it (sway, KDE), the bridged
// X11 clipboard where it does not (GNOME); keys likewise go to every window.
TEST(DesktopSession, WithXWaylandTheClipboardAndKeysAreTheWaylandSessions)
{
    struct Case {
        PortalInterfaces portals;
        WaylandGlobals wlroots; ///< data control, virtual keyboard
        ClipboardRoute clipboard;
        KeyOutputRoute keys;
    };
    // Compare the fourth row, {} with {false, true}, to the same input in the table above: there
    // the clipboard is none, here it is the toolkit's, because Qt runs on X11. The keys are the
    // virtual keyboard's in both, since that choice does not depend on Qt's platform.
    const Case cases[] = {
        {{}, {true, true}, ClipboardRoute::dataControl, KeyOutputRoute::virtualKeyboard},
        {{true, true}, {true, false}, ClipboardRoute::dataControl, KeyOutputRoute::remoteDesktopPortal},
        {{true, true}, {}, ClipboardRoute::toolkit, KeyOutputRoute::remoteDesktopPortal},
        {{}, {false, true}, ClipboardRoute::toolkit, KeyOutputRoute::virtualKeyboard},
        {{}, {}, ClipboardRoute::toolkit, KeyOutputRoute::none},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(testing::Message() << "remote desktop " << item.portals.remoteDesktop << " data control "
                                        << item.wlroots.dataControl << " virtual keyboard "
                                        << item.wlroots.virtualKeyboard);
        // The kind stays wayland while the third value is true, which is what puts Qt on "xcb"
        // without turning the session into an X11 one.
        const DesktopSession session{DisplaySessionKind::wayland, item.portals, true, item.wlroots};
        EXPECT_EQ(session.qtPlatform(), QStringLiteral("xcb"));
        EXPECT_EQ(session.clipboardRoute(), item.clipboard);
        EXPECT_EQ(session.keyOutputRoute(), item.keys);
    }
}

TEST(DesktopSession, QtStaysOnXWaylandWhereThereIsOne)
{
    // A Wayland client may set the clipboard only while it has the focus,
    // which a dictation into another window never gives us.
    struct Case {
        const char* sessionType;
        const char* waylandDisplay;
        const char* x11Display;
        const char* qtPlatform;
    };
    // The second and third rows differ only in DISPLAY, and that alone moves Qt from "xcb" to
    // "wayland".
    const Case cases[] = {
        {"x11", nullptr, ":0", "xcb"},
        {"wayland", "wayland-0", ":0", "xcb"},
        {"wayland", "wayland-0", nullptr, "wayland"},
        {"wayland", nullptr, ":0", "xcb"},
    };
    // Goes through desktopSessionFromEnvironment rather than a hand-made session, so it also
    // covers how DISPLAY becomes the flag that the tests above set themselves.
    for (const Case& item : cases)
        EXPECT_EQ(desktopSessionFromEnvironment(environment(item.sessionType, item.waylandDisplay, item.x11Display))
                      .qtPlatform(),
                  QString::fromLatin1(item.qtPlatform))
            << item.sessionType << " " << (item.x11Display ? item.x11Display : "-");
}

// GNOME and KDE Plasma give every new window on Qt's Wayland plugin the
// keyboard focus, so the recording window would take it from the field the
// text is for: a QT_QPA_PLATFORM=wayland the session exports yields to
// XWayland where it runs; our own variable still chooses.
TEST(DesktopSession, AnExportedWaylandPlatformYieldsToXWayland)
{
    struct Case {
        const char* waylandDisplay;
        const char* x11Display;
        const char* exported; ///< QT_QPA_PLATFORM, or none
        const char* ours;     ///< VELMORANDINE_QT_PLATFORM, or none
        // Null stands for an empty optional, meaning QT_QPA_PLATFORM is left as it is. That
        // differs from the text "wayland", which is a choice made for Qt.
        const char* platform; ///< what the program runs on, or none for the environment's
    };
    // An exported value yields when it begins with wayland in either case, so "wayland;xcb" and
    // "Wayland-egl" both become "xcb". An exported empty string counts as set and is kept, whereas
    // an empty value in our own variable counts as not given: the last row falls back to the
    // XWayland rule and gives "xcb".
    const Case cases[] = {
        {"wayland-0", ":0", "wayland", nullptr, "xcb"},
        {"wayland-0", ":0", "wayland;xcb", nullptr, "xcb"},
        {"wayland-0", ":0", "Wayland-egl", nullptr, "xcb"},
        {"wayland-0", ":0", nullptr, nullptr, "xcb"},
        // No XWayland: Wayland it is.
        {"wayland-0", nullptr, "wayland", nullptr, nullptr},
        {"wayland-0", nullptr, nullptr, nullptr, "wayland"},
        // Another platform the user asked for is kept.
        {"wayland-0", ":0", "offscreen", nullptr, nullptr},
        {"wayland-0", ":0", "xcb", nullptr, nullptr},
        {"wayland-0", ":0", "", nullptr, nullptr},
        // Our own variable wins over both.
        {"wayland-0", ":0", "wayland", "wayland", "wayland"},
        {"wayland-0", ":0", nullptr, "wayland", "wayland"},
        {"wayland-0", nullptr, "wayland", "offscreen", "offscreen"},
        {"wayland-0", ":0", "wayland", "", "xcb"},
    };
    for (const Case& item : cases) {
        QProcessEnvironment values = environment("wayland", item.waylandDisplay, item.x11Display);
        if (item.exported)
            values.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(item.exported));
        // Tested for null, not for emptiness, so that the row with an empty value really sets the
        // variable.
        if (item.ours)
            values.insert(QStringLiteral("VELMORANDINE_QT_PLATFORM"), QString::fromLatin1(item.ours));
        // An empty optional becomes a marker text that is no platform name, so "nothing chosen"
        // and "chosen" can be compared as plain strings, with a readable message on failure.
        const std::optional<QString> platform = qtPlatformFor(values);
        EXPECT_EQ(platform.value_or(QStringLiteral("<kept>")).toStdString(), item.platform ? item.platform : "<kept>")
            << "DISPLAY " << (item.x11Display ? item.x11Display : "-") << ", QT_QPA_PLATFORM "
            << (item.exported ? item.exported : "-") << ", ours " << (item.ours ? item.ours : "-");
    }
    // Outside a desktop session nothing is chosen for Qt.
    EXPECT_FALSE(qtPlatformFor(environment(nullptr, nullptr, nullptr)).has_value());
    // An X11 session has its platform chosen too, although nothing was exported that would need
    // replacing.
    EXPECT_EQ(qtPlatformFor(environment("x11", nullptr, ":0")).value_or(QString()).toStdString(), "xcb");
}

} // namespace
