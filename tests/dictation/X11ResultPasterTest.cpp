// Under the Xvfb that the test main starts: a dictation's text reaches a real
// text field through the clipboard and the paste chord, or typed as keys, and
// another program's clipboard comes back afterwards.
#include "FieldReadBack.h"
#include "dictation/InputPasteKeys.h"
#include "dictation/ResultPaster.h"
#include "input/ClipboardManager.h"
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/PasteboardItems.h"
#include "input/TextTyper.h"
#include "platform/fake/ScriptedFocusedElementReader.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/XTestKeyOutput.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velm {
namespace {

using namespace std::chrono_literals;

/// The paste's clipboard over the application's clipboard manager, as the
/// application wires it; counts the restores.
class ManagerPasteClipboard final : public PasteClipboard {
public:
    explicit ManagerPasteClipboard(ClipboardManager& manager) : m_manager(manager) {}
    std::optional<std::vector<PasteboardItem>> backupItems() override { return m_manager.backupItems(true); }
    bool setString(const QString& text, bool transient) override { return m_manager.setString(text, transient); }
    bool isOwnChange() const override { return m_manager.isOwnChange(); }
    void restoreItems(const std::vector<PasteboardItem>& items) override
    {
        ++restores;
        m_manager.restoreItems(items);
    }
    int restores = 0;

private:
    ClipboardManager& m_manager;
};

class X11ResultPaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
        m_edit.show();
        m_edit.activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &m_edit && m_edit.isActiveWindow(); }));
        test::spinFor(100);
        m_settings.restoreClipboardTimeDelay = 0.3;
        // The field reads back, so the paste is seen landing.
        m_reader.setFocusedElement(qint32(QCoreApplication::applicationPid()), test::readBackOf(m_edit));
    }

    /// Another program (xclip) owns the clipboard with `text`.
    void userCopies(const QByteArray& text)
    {
        const qint64 before = m_pasteboard.changeCount();
        QProcess owner;
        owner.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                     QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
        owner.write(text);
        owner.closeWriteChannel();
        // xclip forks a child that keeps the selection; the parent ends at once.
        ASSERT_TRUE(owner.waitForFinished(5000));
        ASSERT_TRUE(test::waitUntil([&] { return m_pasteboard.changeCount() != before; }));
    }

    /// The clipboard as another program reads it.
    static QByteArray clipboardSeenByOthers()
    {
        QProcess reader;
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                      QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
        // Our own process may serve the request: keep its event loop running.
        EXPECT_TRUE(test::waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        return reader.readAllStandardOutput();
    }

    bool restoreDone()
    {
        return test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); });
    }

    QLineEdit m_edit;
    QtClipboardPasteboard m_pasteboard;
    ClipboardOwnWrites m_ownWrites{m_pasteboard};
    ClipboardManager m_manager{m_ownWrites};
    ManagerPasteClipboard m_clipboard{m_manager};
    XkbKeyboardLayout m_layout;
    KeyboardLayoutManager m_keyboard{m_layout};
    KeyboardLayoutCache m_layoutCache{m_keyboard};
    XTestKeyOutput m_output;
    X11ActiveWindow m_activeWindow;
    CommandKeystrokes m_keystrokes{m_output, m_layoutCache, m_activeWindow};
    TextTyper m_typer{m_layout, m_output, m_keystrokes, m_ownWrites, TextTyper::Timing{2ms, 100ms}};
    ScriptedFocusedElementReader m_reader;
    ChromiumStyleProbe m_probe;
    PasteConfirmation m_confirmation{m_activeWindow, m_reader, m_probe};
    InputPasteKeys m_keys{m_keystrokes, m_layoutCache, m_typer, m_confirmation};
    PasteSettings m_settings;
    ResultPaster m_paster{m_clipboard, m_keys, [this] { return m_settings; }};
};

TEST_F(X11ResultPaster, PastedTextLandsAndTheUsersClipboardComesBackAfterTheDelay)
{
    userCopies("the user's clipboard");
    m_paster.pasteResult(QStringLiteral("Grüße from the dictation"));

    ASSERT_TRUE(test::waitUntil([&] { return m_edit.text() == QStringLiteral("Grüße from the dictation"); }))
        << m_edit.text().toStdString();
    // Until the delay is over the dictated text stays on the clipboard; the
    // restore is armed once the paste was seen in the field.
    EXPECT_TRUE(test::waitUntil([&] { return m_paster.hasPendingRestore(); }));
    EXPECT_EQ(clipboardSeenByOthers(), QStringLiteral("Grüße from the dictation").toUtf8());

    ASSERT_TRUE(restoreDone());
    EXPECT_EQ(m_clipboard.restores, 1);
    EXPECT_EQ(clipboardSeenByOthers(), QByteArrayLiteral("the user's clipboard"));
}

TEST_F(X11ResultPaster, TwoQuickDictationsPasteInOrderAndRestoreTheUsersClipboardOnce)
{
    userCopies("copied before both");
    m_paster.pasteResult(QStringLiteral("first, "));
    m_paster.pasteResult(QStringLiteral("second"));

    ASSERT_TRUE(test::waitUntil([&] { return m_edit.text() == QStringLiteral("first, second"); }))
        << m_edit.text().toStdString();
    ASSERT_TRUE(restoreDone());
    // The second paste carried over the clipboard the first one saved, not
    // the first dictation's text.
    EXPECT_EQ(m_clipboard.restores, 1);
    EXPECT_EQ(clipboardSeenByOthers(), QByteArrayLiteral("copied before both"));
}

TEST_F(X11ResultPaster, TypingModeTypesTheTextEvenWithoutAutoPaste)
{
    userCopies("kept while typing");
    m_settings.simulateKeypressesEnabled = true;
    m_settings.autoPaste = false;
    // "üß" is not on the layout and goes through the clipboard mid-typing:
    // the user's clipboard must not be pasted in its place.
    const QString text = QStringLiteral("Grüße, typed key by key (a+b)=c!");
    m_paster.pasteResult(text);

    ASSERT_TRUE(test::waitUntil([&] { return m_edit.text() == text; }, 20000)) << m_edit.text().toStdString();
    ASSERT_TRUE(restoreDone());
    EXPECT_EQ(m_clipboard.restores, 1);
    EXPECT_EQ(clipboardSeenByOthers(), QByteArrayLiteral("kept while typing"));
}

TEST_F(X11ResultPaster, APasteIntoATkEntryIsJudgedByWhatItsWindowShows)
{
    const QString wish = QStandardPaths::findExecutable(QStringLiteral("wish"));
    if (wish.isEmpty())
        GTEST_SKIP() << "Tk is not installed";
    struct Case {
        const char* name;
        const char* state;
        PasteDelivery delivery;
        PasteShortfall shortfall;
        bool covered = false;
    };
    const Case cases[] = {
        {"editable", "normal", PasteDelivery::sent, PasteShortfall::unconfirmed},
        {"read-only", "readonly", PasteDelivery::leftOnClipboard, PasteShortfall::windowUnchanged},
        {"read-only under another window", "readonly", PasteDelivery::sent, PasteShortfall::unconfirmed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess tk;
        tk.setProcessChannelMode(QProcess::MergedChannels);
        tk.start(wish, {});
        ASSERT_TRUE(tk.waitForStarted());
        // Every insertion is printed; "ready" once the entry has the focus.
        tk.write(QStringLiteral("wm title . {Tk field}\n"
                                "entry .e -validate key -validatecommand {puts \"text:%P\"; flush stdout; return 1}\n"
                                "pack .e\n"
                                ".e configure -state %1\n"
                                "update\n"
                                "focus -force .e\n"
                                "update\n"
                                "puts ready; flush stdout\n")
                     .arg(QString::fromLatin1(c.state))
                     .toUtf8());
        QByteArray printed;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                printed += tk.readAll();
                return printed.contains("ready");
            },
            20000))
            << printed.toStdString();
        ASSERT_TRUE(test::waitUntil([&] {
            const auto info = m_activeWindow.activeWindow();
            return info && info->windowClass == QStringLiteral("Wish");
        }));
        // A window that takes no focus over the entry, as a notification's.
        QWidget cover;
        if (c.covered) {
            cover.setAttribute(Qt::WA_ShowWithoutActivating);
            cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
            cover.setGeometry(0, 0, 400, 200);
            cover.show();
            X11Display connection;
            ASSERT_TRUE(test::waitUntil([&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(connection.get(), Window(cover.winId()), &attributes) &&
                       attributes.map_state == IsViewable;
            }));
        }
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResult(QStringLiteral("into Tk"), [&](PasteOutcome told) { outcome = told; });
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 20000));
        EXPECT_EQ(outcome->delivery, c.delivery);
        EXPECT_EQ(outcome->shortfall, c.shortfall);
        printed += tk.readAll();
        if (qstrcmp(c.state, "normal") == 0) {
            EXPECT_TRUE(test::waitUntil([&] {
                printed += tk.readAll();
                return printed.contains("text:into Tk");
            })) << printed.toStdString();
        } else if (c.delivery == PasteDelivery::leftOnClipboard) {
            EXPECT_EQ(clipboardSeenByOthers(), QByteArrayLiteral("into Tk")) << "the text waits on the clipboard";
        }
        ASSERT_TRUE(restoreDone());
        tk.write("exit\n");
        tk.waitForFinished();
    }
}

/// Names a window in the root's _NET_ACTIVE_WINDOW, as a window manager
/// does, for as long as it lives; the test's server has no window manager.
class ActiveWindowProperty {
public:
    explicit ActiveWindowProperty(Display* display)
        : m_display(display), m_atom(XInternAtom(display, "_NET_ACTIVE_WINDOW", False))
    {
    }
    ~ActiveWindowProperty()
    {
        XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atom);
        XSync(m_display, False);
    }
    ActiveWindowProperty(const ActiveWindowProperty&) = delete;
    ActiveWindowProperty& operator=(const ActiveWindowProperty&) = delete;

    void name(Window window)
    {
        const unsigned long value = window;
        XChangeProperty(m_display, DefaultRootWindow(m_display), m_atom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Atom m_atom;
};

// The window the window manager names as active at the stop key is the
// target. Where that window was destroyed by the time the text comes (its
// program ended) while a busy window manager still names it, no keys go (they
// would reach whatever has the input focus now, here the line edit) and the
// text waits on the clipboard as for any target that went away; a window that
// lives gets the text.
TEST_F(X11ResultPaster, AWindowStillNamedActiveAfterItWasDestroyedGetsNoKeys)
{
    X11Display connection;
    ASSERT_TRUE(connection.isOpen());
    Display* display = connection.get();
    ActiveWindowProperty active(display);
    struct Case {
        const char* name;
        bool destroyed;
        PasteDelivery delivery;
        PasteShortfall shortfall;
    };
    const Case cases[] = {
        {"alive", false, PasteDelivery::pasted, PasteShortfall::none},
        {"destroyed, still named", true, PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_edit.clear();
        userCopies("the user's clipboard");
        Window target = Window(m_edit.winId());
        if (c.destroyed) {
            // Another program's window, which never takes the input focus.
            target = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
            XClassHint hint{const_cast<char*>("ended"), const_cast<char*>("Ended")};
            XSetClassHint(display, target, &hint);
            XMapWindow(display, target);
        }
        active.name(target);
        const TargetProfile profile = m_keys.focusedTarget(false);
        ASSERT_EQ(profile.window, std::optional<quint64>(target));
        if (c.destroyed) {
            XDestroyWindow(display, target);
            XSync(display, False);
        }
        const QString text = QStringLiteral("dictated into %1").arg(QString::fromLatin1(c.name));
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResultInto(text, profile, [&](PasteOutcome told) { outcome = told; });
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 20000));
        EXPECT_EQ(outcome->delivery, c.delivery);
        EXPECT_EQ(outcome->shortfall, c.shortfall);
        if (c.destroyed) {
            EXPECT_EQ(clipboardSeenByOthers(), text.toUtf8()) << "the text waits on the clipboard";
        } else {
            EXPECT_EQ(m_edit.text(), text);
        }
        ASSERT_TRUE(restoreDone());
        // Keys sent would have reached the line edit by the end of the
        // paste's clipboard restore, which waits for the target's read.
        if (c.destroyed) {
            EXPECT_EQ(m_edit.text(), QString()) << "the keys went to the window with the input focus";
        }
    }
}

} // namespace
} // namespace velm
