// Under the Xvfb that InputTestMain starts: posted keys reach a window,
// typing lands whole, the clipboard survives a paste byte for byte.
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteboardItems.h"
#include "input/TextTyper.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/XTestKeyOutput.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

#include <csignal>

// Last: Xlib defines macros (None, Bool, KeyPress) that clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace velm;
using namespace std::chrono_literals;

namespace {

struct ReceivedKey {
    KeySym keysym;
    unsigned state;
    QString text;
};

/// A bare X window of the test's own connection that takes the focus and
/// collects the key presses it receives.
class KeyReceiverWindow {
public:
    explicit KeyReceiverWindow(const char* windowClass)
    {
        Display* display = m_display.get();
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        XClassHint hint{const_cast<char*>(windowClass), const_cast<char*>(windowClass)};
        XSetClassHint(display, m_window, &hint);
        XSelectInput(display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display, m_window);
        XSync(display, False);
        XSetInputFocus(display, m_window, RevertToParent, CurrentTime);
        // Play the window manager: name this window the active one.
        const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&m_window), 1);
        XSync(display, False);
    }
    ~KeyReceiverWindow()
    {
        const Atom active = XInternAtom(m_display.get(), "_NET_ACTIVE_WINDOW", False);
        XDeleteProperty(m_display.get(), DefaultRootWindow(m_display.get()), active);
        XDestroyWindow(m_display.get(), m_window);
        XSync(m_display.get(), False);
    }

    std::vector<ReceivedKey> keyPresses(size_t count)
    {
        std::vector<ReceivedKey> presses;
        for (int round = 0; round < 200 && presses.size() < count; ++round) {
            while (XPending(m_display.get())) {
                XEvent event;
                XNextEvent(m_display.get(), &event);
                if (event.type != KeyPress)
                    continue;
                char buffer[16] = {};
                KeySym keysym = NoSymbol;
                const int length = XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
                presses.push_back({keysym, event.xkey.state, QString::fromLatin1(buffer, length)});
            }
            std::this_thread::sleep_for(10ms);
        }
        return presses;
    }

private:
    X11Display m_display;
    Window m_window = 0;
};

bool isModifierKeysym(KeySym keysym)
{
    return IsModifierKey(keysym);
}

std::vector<ReceivedKey> withoutModifiers(std::vector<ReceivedKey> keys)
{
    std::erase_if(keys, [](const ReceivedKey& key) { return isModifierKeysym(key.keysym); });
    return keys;
}

bool runSetxkbmap(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("setxkbmap"), arguments) == 0;
}

} // namespace

TEST(X11KeyOutput, PostedChordsReachTheFocusedWindow)
{
    KeyReceiverWindow window("velm-test");
    XTestKeyOutput output;
    ASSERT_TRUE(output.isAvailable());
    ASSERT_TRUE(output.postKeystroke(0, 4096));        // Control+A
    ASSERT_TRUE(output.postKeystroke(49, 2048 | 512)); // Option(Alt)+Shift+Space
    EXPECT_FALSE(output.postKeystroke(63, 0));         // Fn has no X keycode

    const auto keys = withoutModifiers(window.keyPresses(5));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].keysym, KeySym(XK_a));
    EXPECT_EQ(keys[0].state & (ControlMask | ShiftMask | Mod1Mask | Mod4Mask), unsigned(ControlMask));
    EXPECT_EQ(keys[1].keysym, KeySym(XK_space));
    EXPECT_EQ(keys[1].state & (ControlMask | ShiftMask | Mod1Mask | Mod4Mask), unsigned(ShiftMask | Mod1Mask));
}

TEST(X11KeyOutput, TerminalWindowsGetTheirStockPasteChord)
{
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache cache(keyboard);
    XTestKeyOutput output;
    X11ActiveWindow activeWindow;
    CommandKeystrokes keystrokes(output, cache, activeWindow);

    {
        KeyReceiverWindow terminal("xfce4-terminal");
        ASSERT_TRUE(keystrokes.postPaste());
        const auto keys = withoutModifiers(terminal.keyPresses(3));
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].keysym, KeySym(XK_V));
        EXPECT_EQ(keys[0].state & (ControlMask | ShiftMask), unsigned(ControlMask | ShiftMask));
    }
    {
        // A stock xterm reads Control+Shift+V as ^V: Shift+Insert it is.
        KeyReceiverWindow terminal("xterm");
        ASSERT_TRUE(keystrokes.postPaste());
        const auto keys = withoutModifiers(terminal.keyPresses(2));
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].keysym, KeySym(XK_Insert));
        EXPECT_EQ(keys[0].state & (ControlMask | ShiftMask), unsigned(ShiftMask));
    }
    {
        KeyReceiverWindow editor("gedit");
        ASSERT_TRUE(keystrokes.postPaste());
        const auto keys = withoutModifiers(editor.keyPresses(2));
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].keysym, KeySym(XK_v));
        EXPECT_EQ(keys[0].state & (ControlMask | ShiftMask), unsigned(ControlMask));
    }
}

// A terminal started with a class and name of its own is known by the
// program behind its window (_NET_WM_PID, then /proc): it gets its stock
// paste chord, not Ctrl+V, which would reach the shell as ^V.
TEST(X11KeyOutput, ATerminalWithAClassOfItsOwnIsKnownByItsProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        GTEST_SKIP() << "xterm is not installed";
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-class"), QStringLiteral("Work"), QStringLiteral("-name"),
                                          QStringLiteral("notes"), QStringLiteral("-e"), QStringLiteral("cat")});
    ASSERT_TRUE(xterm.waitForStarted());
    X11Display connection;
    ASSERT_TRUE(connection.isOpen());
    Display* display = connection.get();
    // Its window, by the class it was given.
    Window window = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return false;
        for (unsigned i = 0; i < count && !window; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display, children[i], &hint)) {
                if (qstrcmp(hint.res_class, "Work") == 0)
                    window = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        if (children)
            XFree(children);
        return window != 0;
    }));
    XWindowAttributes attributes{};
    ASSERT_TRUE(test::waitUntil(
        [&] { return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable; }));
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);

    X11ActiveWindow activeWindow;
    std::optional<ActiveWindowInfo> info;
    ASSERT_TRUE(test::waitUntil([&] {
        info = activeWindow.activeWindow();
        return info && info->windowClass == QStringLiteral("Work");
    }));
    EXPECT_EQ(QFileInfo(info->executablePath).fileName(), QStringLiteral("xterm"));
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache cache(keyboard);
    XTestKeyOutput output;
    CommandKeystrokes keystrokes(output, cache, activeWindow);
    EXPECT_EQ(keystrokes.pasteChordName(), QStringLiteral("Shift+Insert"));
    EXPECT_TRUE(keystrokes.pasteChord().terminal);
    xterm.terminate();
    xterm.waitForFinished();
}

// A window followed is known to have ended once it was destroyed, even where
// the server hands its name to a new window since; one that lives, or one
// never followed, is not.
TEST(X11ActiveWindowFollowing, AFollowedWindowIsKnownToHaveEndedOnceDestroyed)
{
    X11Display connection;
    ASSERT_TRUE(connection.isOpen());
    Display* display = connection.get();
    X11ActiveWindow windows;
    const auto makeWindow = [&] {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        return window;
    };
    const Window followed = makeWindow();
    const Window unfollowed = makeWindow();
    windows.followWindow(followed);
    EXPECT_FALSE(windows.windowEndedSinceFollowed(followed));
    XMoveWindow(display, followed, 10, 10);
    XSync(display, False);
    EXPECT_FALSE(windows.windowEndedSinceFollowed(followed)) << "a move is no end";
    XDestroyWindow(display, followed);
    XDestroyWindow(display, unfollowed);
    XSync(display, False);
    EXPECT_TRUE(windows.windowEndedSinceFollowed(followed));
    EXPECT_TRUE(windows.windowEndedSinceFollowed(followed)) << "asked twice";
    EXPECT_FALSE(windows.windowEndedSinceFollowed(unfollowed));
    // Followed anew under the same name: a window of its own.
    const Window next = makeWindow();
    windows.followWindow(next);
    EXPECT_FALSE(windows.windowEndedSinceFollowed(next));
    XDestroyWindow(display, next);
    XSync(display, False);
}

TEST(X11Layout, KeysFollowTheServersLayout)
{
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("us")}));
    XkbKeyboardLayout layout;
    ASSERT_TRUE(layout.isAvailable());
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache cache(keyboard);
    EXPECT_EQ(layout.currentLayoutName(), QStringLiteral("English (US)"));
    EXPECT_EQ(layout.keyText(0), QStringLiteral("a"));
    EXPECT_EQ(layout.keyText(6), QStringLiteral("z"));
    EXPECT_EQ(cache.pasteKeyCode(), 9);
    ASSERT_TRUE(layout.typingKey(U'A'));
    EXPECT_EQ(layout.typingKey(U'A')->carbonModifiers, 512);
    EXPECT_EQ(layout.typingKey(U'a')->carbonModifiers, 0);
    EXPECT_FALSE(layout.typingKey(U'é'));

    ASSERT_TRUE(runSetxkbmap(
        {QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")}));
    ASSERT_TRUE(test::waitUntil([&] { return layout.keyText(47) == QStringLiteral("v"); }, 3000));
    EXPECT_EQ(cache.pasteKeyCode(), 47);
    EXPECT_EQ(cache.copyKeyCode(), 34);

    ASSERT_TRUE(runSetxkbmap({QStringLiteral("de")}));
    ASSERT_TRUE(test::waitUntil([&] { return layout.keyText(6) == QStringLiteral("y"); }, 3000));
    EXPECT_TRUE(layout.typingKey(U'ä'));
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("us")}));
}

namespace {

class X11Clipboard : public ::testing::Test {
protected:
    static QByteArray readWithXclip(const QString& target)
    {
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                               QStringLiteral("-o"), QStringLiteral("-t"), target});
        // Our own process serves the request: keep its event loop running meanwhile.
        EXPECT_TRUE(test::waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        return reader.readAllStandardOutput();
    }
    bool ownWithXclip(const QString& target, const QByteArray& bytes)
    {
        const qint64 before = pasteboard.changeCount();
        QProcess owner;
        owner.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-i"), QStringLiteral("-t"), target});
        owner.write(bytes);
        owner.closeWriteChannel();
        // xclip forks a child that keeps the selection; the parent ends at once.
        return owner.waitForFinished(5000) && test::waitUntil([&] { return pasteboard.changeCount() != before; }, 5000);
    }

    /// `owner` holding the clipboard as HTML, then stopped: it never answers.
    /// -quiet keeps xclip in the foreground, so `owner` is the one to stop.
    void startStoppedHtmlOwner(QProcess& owner)
    {
        const qint64 before = pasteboard.changeCount();
        owner.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-i"), QStringLiteral("-t"), QStringLiteral("text/html")});
        owner.write("<p>the user's clipboard</p>");
        owner.closeWriteChannel();
        ASSERT_TRUE(test::waitUntil([&] { return pasteboard.changeCount() != before; }, 5000));
        ASSERT_EQ(::kill(pid_t(owner.processId()), SIGSTOP), 0);
    }

    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites{pasteboard};
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

} // namespace

TEST_F(X11Clipboard, ForeignOwnerIsBackedUpAndRestoredByteForByte)
{
    const std::tuple<QString, QString, QByteArray> rows[] = {
        {QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"),
         QStringLiteral("Grüße, naïve 日本 🙂\n").toUtf8()},
        {QStringLiteral("text/html"), QStringLiteral("text/html"), QByteArrayLiteral("<p>caf\xC3\xA9</p>")},
        {QStringLiteral("image/png"), QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {QStringLiteral("application/x-velm-test"), QStringLiteral("application/x-velm-test"), randomBytes(300000)},
    };
    for (const auto& [target, format, bytes] : rows) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(ownWithXclip(target, bytes));
        const std::vector<PasteboardItem> saved = pasteboard.backupItems();
        ASSERT_EQ(saved.size(), 1u);
        const auto found = std::find_if(saved[0].formats.cbegin(), saved[0].formats.cend(),
                                        [&](const auto& entry) { return entry.first == format; });
        ASSERT_NE(found, saved[0].formats.cend());
        EXPECT_EQ(found->second, bytes);
        for (const auto& entry : saved[0].formats)
            EXPECT_NE(entry.first, QStringLiteral("TARGETS")); // protocol, not data
        const PasteboardBackup offThread = test::waitForValue(pasteboard.backupAsync());
        EXPECT_TRUE(offThread.complete);
        EXPECT_EQ(offThread.items, saved) << "read on a worker, the same backup";

        // Our temporary text carries the marker that keeps it out of clipboard histories.
        ASSERT_TRUE(ownWrites.writeText(QStringLiteral("dictated"), true));
        EXPECT_EQ(readWithXclip(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("dictated"));
        EXPECT_EQ(readWithXclip(kTransientPasteboardType), kTransientPasteboardValue);

        ASSERT_TRUE(ownWrites.restoreItems(saved));
        EXPECT_EQ(readWithXclip(target), bytes);
    }
}

TEST_F(X11Clipboard, ForeignChangesBumpTheCount)
{
    const qint64 before = pasteboard.changeCount();
    ASSERT_TRUE(ownWithXclip(QStringLiteral("UTF8_STRING"), "one"));
    ASSERT_TRUE(ownWrites.writeText(QStringLiteral("two"), false));
    EXPECT_TRUE(ownWrites.isOwnChange());
    test::spinFor(100); // a notice about our own write must not count as a foreign change
    EXPECT_TRUE(ownWrites.isOwnChange());
    ASSERT_TRUE(ownWithXclip(QStringLiteral("UTF8_STRING"), "three"));
    EXPECT_FALSE(ownWrites.isOwnChange());
    EXPECT_GE(pasteboard.changeCount(), before + 3);
}

// A clipboard owner that stopped answering (a suspended or hung program) costs
// one budget, not a toolkit time-out per format, and is not asked again until
// the clipboard changes; our write still takes the clipboard.
TEST_F(X11Clipboard, StoppedOwnerCostsOneBudgetAndIsNotAskedAgain)
{
    QProcess owner;
    ASSERT_NO_FATAL_FAILURE(startStoppedHtmlOwner(owner));

    QElapsedTimer watchdog;
    watchdog.start();
    const PasteboardBackup first = pasteboard.backup();
    const PasteboardBackup again = pasteboard.backup();
    const QString text = pasteboard.text();
    const bool hasText = pasteboard.hasText();
    const qint64 elapsed = watchdog.elapsed();
    EXPECT_LT(elapsed, 5000) << "the calls waited on the stopped owner";
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(again.failed());
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(hasText);

    // Nothing was saved, so nothing is put back; the paste's text stays.
    ASSERT_TRUE(ownWrites.writeText(QStringLiteral("dictated"), false));
    EXPECT_FALSE(restorePasteboardItems(pasteboard, first.items));
    EXPECT_EQ(readWithXclip(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("dictated"));

    owner.kill();
    owner.waitForFinished(5000);
}

// Read on a worker, a stopped owner's clipboard leaves the main thread
// serving its events the whole time, and the backup says nothing was saved.
TEST_F(X11Clipboard, StoppedOwnerIsWaitedForOffTheMainThread)
{
    QProcess owner;
    ASSERT_NO_FATAL_FAILURE(startStoppedHtmlOwner(owner));

    int served = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&served] { ++served; });
    ticker.start(0);
    const PasteboardBackup first = test::waitForValue(pasteboard.backupAsync());
    const int servedWhileWaiting = served;
    const PasteboardBackup again = test::waitForValue(pasteboard.backupAsync());
    ticker.stop();
    EXPECT_GT(servedWhileWaiting, 0) << "the main thread waited on the stopped owner";
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(again.failed()) << "not asked again, and still nothing saved";

    owner.kill();
    owner.waitForFinished(5000);
}

TEST(X11Typing, NonAsciiTextLandsWhole)
{
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("us")}));
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &edit && edit.isActiveWindow(); }));
    test::spinFor(100);

    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites(pasteboard);
    pasteboard.writeItems({textPasteboardItem(QStringLiteral("the user's clipboard"))}, false);
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache cache(keyboard);
    XTestKeyOutput output;
    X11ActiveWindow activeWindow;
    CommandKeystrokes keystrokes(output, cache, activeWindow);
    TextTyper typer(layout, output, keystrokes, ownWrites, TextTyper::Timing{2ms, 100ms});

    const QString text = QStringLiteral("Grüße, naïve café: ½ 日本 🙂 OK! (a+b)=~c");
    bool done = false;
    [](TextTyper& typer, QString input, bool& finished) -> QCoro::Task<> {
        co_await typer.typeText(input);
        finished = true;
    }(typer, text, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return edit.text() == text; }, 3000)) << edit.text().toStdString();
    EXPECT_EQ(pasteboard.text(), QStringLiteral("the user's clipboard"));
}

namespace {

/// The core keyboard map, every keycode's keysyms, and the XKB keymap as the
/// server describes it.
struct KeyboardMap {
    std::vector<KeySym> keysyms;
    int width = 0;
    QByteArray xkb;
    friend bool operator==(const KeyboardMap&, const KeyboardMap&) = default;
};

KeyboardMap currentKeyboardMap()
{
    X11Display connection;
    Display* display = connection.get();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    KeyboardMap map;
    KeySym* keysyms = XGetKeyboardMapping(display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &map.width);
    map.keysyms.assign(keysyms, keysyms + size_t(maxKeycode - minKeycode + 1) * size_t(map.width));
    XFree(keysyms);
    QProcess xkbcomp;
    xkbcomp.start(QStringLiteral("xkbcomp"),
                  {QStringLiteral("-xkb"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-")});
    xkbcomp.waitForFinished(10000);
    map.xkb = xkbcomp.readAllStandardOutput();
    return map;
}

/// A Tk entry in a program of its own, which reports its text on every change.
class TkEntry {
public:
    TkEntry()
    {
        m_wish.start(QStringLiteral("wish"), {});
        m_wish.write("fconfigure stdout -encoding utf-8\n"
                     "entry .e -textvariable v -width 60\n"
                     "pack .e\n"
                     "trace add variable v write {apply {args {puts \"text:$::v\"; flush stdout}}}\n"
                     "bind .e <FocusIn> {puts focused; flush stdout}\n"
                     "update\n"
                     "focus -force .e\n");
    }
    ~TkEntry()
    {
        m_wish.kill();
        m_wish.waitForFinished(5000);
    }
    bool started() { return m_wish.waitForStarted(10000); }
    qint64 pid() const { return m_wish.processId(); }
    /// The last text it reported.
    QString text()
    {
        m_output += m_wish.readAllStandardOutput();
        const QList<QByteArray> lines = m_output.split('\n');
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (line->startsWith("text:"))
                return QString::fromUtf8(line->mid(5));
        return {};
    }
    bool hasFocus()
    {
        m_output += m_wish.readAllStandardOutput();
        return m_output.contains("focused");
    }

private:
    QProcess m_wish;
    QByteArray m_output;
};

} // namespace

// Characters the German layout has no key for (é, @ and € need AltGr, → is
// on no key) reach the field whole, in order, the clipboard untouched, and
// the keyboard map comes back exactly as it was.
TEST(X11Typing, CharactersTheLayoutLacksLandWholeAndTheMapComesBack)
{
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("de")}));
    const KeyboardMap before = currentKeyboardMap();
    ASSERT_FALSE(before.keysyms.empty());
    ASSERT_FALSE(before.xkb.isEmpty());

    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites(pasteboard);
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache cache(keyboard);
    XTestKeyOutput output;
    X11ActiveWindow activeWindow;
    CommandKeystrokes keystrokes(output, cache, activeWindow);
    TextTyper typer(layout, output, keystrokes, ownWrites, TextTyper::Timing{2ms, 100ms});

    const QString sentence = QStringLiteral("schreib an ren\u00e9@example.de: 5 \u20ac \u2192 fertig");
    const QString cases[] = {
        sentence,
        // Ends on a lent key: it is given back only after the key was taken.
        QStringLiteral("Stra\u00dfe \u2192 \u00e0 \u0142\u00f3d\u017a \u00bd\u20ac"),
        // More characters than spare keys: the keys are lent again on the way.
        QStringLiteral("\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437 \u0438\u0439\u043a\u043b\u043c\u043d "
                       "\u043e\u043f\u0440\u0441\u0442\u0443\u0444 \u0445\u0446\u0447\u0448\u0449\u044a "
                       "\u044b\u044c\u044d\u044e\u044f \u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString marker = QStringLiteral("clipboard of the user");
        pasteboard.writeItems({textPasteboardItem(marker)}, false);
        const qint64 changes = pasteboard.changeCount();
        QLineEdit edit;
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &edit && edit.isActiveWindow(); }));
        bool done = false;
        [](TextTyper& typer, QString input, bool& finished) -> QCoro::Task<> {
            auto typing = typer.typeText(input);
            co_await typing;
            finished = true;
        }(typer, text, done);
        ASSERT_TRUE(test::waitUntil([&] { return done; }, 20000));
        ASSERT_TRUE(test::waitUntil([&] { return edit.text() == text; }, 5000)) << edit.text().toStdString();
        EXPECT_EQ(pasteboard.changeCount(), changes) << "characters went through the clipboard";
        EXPECT_EQ(pasteboard.text(), marker);
        EXPECT_TRUE(test::waitUntil([&] { return currentKeyboardMap() == before; }, 20000))
            << "the keyboard map was not given back";
    }

    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
        GTEST_SKIP() << "wish is not installed";
    // Another program, with its own copy of the map: it sees each change
    // before the key that uses it.
    TkEntry entry;
    ASSERT_TRUE(entry.started());
    ASSERT_TRUE(test::waitUntil([&] { return entry.hasFocus(); }, 10000));
    bool done = false;
    [](TextTyper& typer, QString input, bool& finished) -> QCoro::Task<> {
        auto typing = typer.typeText(input);
        co_await typing;
        finished = true;
    }(typer, sentence, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return entry.text() == sentence; }, 5000)) << entry.text().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return currentKeyboardMap() == before; }, 20000))
        << "the keyboard map was not given back";
}

namespace {

/// The machine's key output, telling when the typer hands its lent keys back.
class WatchedKeyOutput final : public KeyOutput {
public:
    bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) override
    {
        return m_output.postKeystroke(virtualKeyCode, carbonModifiers);
    }
    bool postTypingKey(const TypingKey& key) override { return m_output.postTypingKey(key); }
    std::unique_ptr<LentKeys> lendKeys(const QList<char32_t>& characters) override
    {
        return m_output.lendKeys(characters);
    }
    QCoro::Task<bool> untilKeysRead(std::chrono::milliseconds timeout) override
    {
        auto reading = m_output.untilKeysRead(timeout);
        co_return co_await reading;
    }
    void giveBackOnceRead(std::unique_ptr<LentKeys> keys, std::chrono::milliseconds grace) override
    {
        handedBack = handedBack || keys != nullptr;
        m_output.giveBackOnceRead(std::move(keys), grace);
    }
    std::unique_ptr<LentKeys> takeLoansNotGivenBack() override { return m_output.takeLoansNotGivenBack(); }
    bool handedBack = false;

private:
    XTestKeyOutput m_output;
};

/// A typer on the machine's key output, and a Tk entry with the keyboard.
struct TkTyping {
    /// `grace`: how long lent keys stay lent for a program that cannot be asked.
    explicit TkTyping(std::chrono::milliseconds grace)
        : typer(layout, output, keystrokes, ownWrites, TextTyper::Timing{2ms, 100ms, grace})
    {
    }
    /// Types `texts` one after the other; `done` once the last is typed.
    void type(QStringList texts, bool& done)
    {
        [](TextTyper& typer, QStringList inputs, bool& finished) -> QCoro::Task<> {
            for (const QString& input : inputs) {
                auto typing = typer.typeText(input);
                co_await typing;
            }
            finished = true;
        }(typer, std::move(texts), done);
    }

    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites{pasteboard};
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    KeyboardLayoutCache cache{keyboard};
    WatchedKeyOutput output;
    X11ActiveWindow activeWindow;
    CommandKeystrokes keystrokes{output, cache, activeWindow};
    TextTyper typer;
    TkEntry entry;
};

} // namespace

// A program too busy to read its keys while they are typed (here: stopped)
// reads them, and the keyboard map given back, all at once later. Lent keys
// are given back only after it read the keys typed with them: every
// character lands.
TEST(X11Typing, AProgramThatReadsItsKeysLateStillGetsEveryCharacter)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
        GTEST_SKIP() << "wish is not installed";
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("de")}));
    const KeyboardMap before = currentKeyboardMap();
    TkTyping tk(10s);
    ASSERT_TRUE(tk.entry.started());
    ASSERT_TRUE(test::waitUntil([&] { return tk.entry.hasFocus(); }, 10000));
    const QString sentence = QStringLiteral("schreib an ren\u00e9@example.de: 5 \u20ac \u2192 fertig \u20ac");
    ASSERT_EQ(::kill(pid_t(tk.entry.pid()), SIGSTOP), 0);
    bool done = false;
    tk.type({sentence}, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 20000));
    EXPECT_TRUE(tk.output.handedBack);
    ::kill(pid_t(tk.entry.pid()), SIGCONT);
    ASSERT_TRUE(test::waitUntil([&] { return tk.entry.text() == sentence; }, 5000)) << tk.entry.text().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return currentKeyboardMap() == before; }, 30000))
        << "the keyboard map was not given back";
}

// Two texts typed back to back into a program that does not answer pings:
// the first text's keys, still lent while it may read them, are not the ones
// the second is typed with: given back halfway, they would leave the rest of
// its characters to the clipboard, one paste each.
TEST(X11Typing, TextsTypedBackToBackIntoAProgramThatCannotBeAskedLandWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
        GTEST_SKIP() << "wish is not installed";
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("de")}));
    const KeyboardMap before = currentKeyboardMap();
    // A short grace, so that the first text's keys go back while the second is typed.
    TkTyping tk(200ms);
    ASSERT_TRUE(tk.entry.started());
    ASSERT_TRUE(test::waitUntil([&] { return tk.entry.hasFocus(); }, 10000));
    const QString first = QStringLiteral("5 \u20ac");
    QString second;
    for (int i = 0; i < 300; ++i)
        second += QStringLiteral(" \u20ac");
    tk.pasteboard.writeItems({textPasteboardItem(QStringLiteral("clipboard of the user"))}, false);
    const qint64 changes = tk.pasteboard.changeCount();
    bool done = false;
    tk.type({first, second}, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 30000));
    ASSERT_TRUE(test::waitUntil([&] { return tk.entry.text() == first + second; }, 10000))
        << tk.entry.text().count(QChar(0x20ac)) << " of 301 \u20ac landed";
    EXPECT_EQ(tk.pasteboard.changeCount(), changes) << "characters went through the clipboard";
    EXPECT_TRUE(test::waitUntil([&] { return currentKeyboardMap() == before; }, 20000))
        << "the keyboard map was not given back";
}

// The next text never waits out the grace of the keys lent for the one
// before (a program that cannot be asked keeps them that long): it takes
// them over and keeps them lent until it is read itself.
TEST(X11Typing, ATextRightAfterAnotherTakesOverItsLentKeysInsteadOfWaiting)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
        GTEST_SKIP() << "wish is not installed";
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("de")}));
    const KeyboardMap before = currentKeyboardMap();
    {
        // A grace far past the waits below: a second text that waited for it
        // would never be typed in time.
        TkTyping tk(1h);
        ASSERT_TRUE(tk.entry.started());
        ASSERT_TRUE(test::waitUntil([&] { return tk.entry.hasFocus(); }, 10000));
        const QString first = QStringLiteral("5 \u20ac \u2192 fertig");
        const QString second = QStringLiteral(" und 7 \u20ac \u2192 ren\u00e9");
        tk.pasteboard.writeItems({textPasteboardItem(QStringLiteral("clipboard of the user"))}, false);
        const qint64 changes = tk.pasteboard.changeCount();
        bool done = false;
        tk.type({first, second}, done);
        ASSERT_TRUE(test::waitUntil([&] { return done; }, 30000)) << "the second text waited for the first's keys";
        ASSERT_TRUE(test::waitUntil([&] { return tk.entry.text() == first + second; }, 10000))
            << tk.entry.text().toStdString();
        EXPECT_EQ(tk.pasteboard.changeCount(), changes) << "characters went through the clipboard";
        EXPECT_NE(currentKeyboardMap(), before) << "the keys were given back before the program could read them";
    }
    // The output gives what is still lent back as it ends.
    EXPECT_TRUE(test::waitUntil([&] { return currentKeyboardMap() == before; }, 20000))
        << "the keyboard map was not given back";
}

// A program that ends while it types (the typing never resumes, its lent
// keys are never dropped) still gives every key back as it closes the display.
TEST(X11Typing, KeysLentAtTheEndOfTheProgramComeBack)
{
    ASSERT_TRUE(runSetxkbmap({QStringLiteral("de")}));
    const KeyboardMap before = currentKeyboardMap();
    auto output = std::make_unique<XTestKeyOutput>();
    std::unique_ptr<LentKeys> lent = output->lendKeys({U'\u2192', U'\u20ac'});
    ASSERT_TRUE(lent);
    ASSERT_TRUE(lent->key(U'\u2192'));
    EXPECT_FALSE(currentKeyboardMap() == before) << "no key was lent";
    output.reset();
    EXPECT_TRUE(currentKeyboardMap() == before) << "the keyboard map was not given back";
    EXPECT_FALSE(lent->key(U'\u2192')) << "a key still lent after its display closed";
    lent.reset(); // Harmless now.
    EXPECT_TRUE(currentKeyboardMap() == before);
}
