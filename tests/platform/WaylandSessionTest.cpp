// The application's clipboard and key output inside a private Wayland session
// (headless sway), checked against wl-clipboard and a Qt text field as the
// other programs.
#include "platform/linux/WaylandDataControlPasteboard.h"
#include "platform/linux/WaylandToplevelFocus.h"
#include "platform/linux/WaylandVirtualKeyboardOutput.h"
#include "support/EventLoop.h"
#include "support/HeadlessWaylandCompositor.h"
#include "support/SkipOrFail.h"
#include "support/TaskOutcome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace velm {
namespace {

class WaylandSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"wl-copy", "wl-paste"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed (wl-clipboard)");
        }
        m_compositor = std::make_unique<test::HeadlessWaylandCompositor>();
        if (!m_compositor->isRunning())
            SKIP_OR_FAIL_UNDER_CI("no headless Wayland compositor: " << m_compositor->failureReason().toStdString());
    }

    void TearDown() override
    {
        for (auto& process : m_background) {
            process->closeWriteChannel();
            if (!process->waitForFinished(5000))
                process->kill();
        }
        m_background.clear();
    }

    std::unique_ptr<QProcess> startInSession(const QString& program, const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_compositor->environment());
        process->start(program, arguments);
        return process;
    }

    /// Runs a program to its end in the session; returns its standard output.
    QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        auto process = startInSession(program, arguments);
        process->closeWriteChannel();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished(1000);
        }
        if (exitCode)
            *exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        m_lastErrors = process->readAllStandardError();
        return process->readAllStandardOutput();
    }

    /// Puts text on the clipboard with wl-copy, which forks a server that
    /// keeps offering it; the foreground part returns once it is set.
    void copyWithWlCopy(const QString& text)
    {
        int exitCode = -1;
        run(QStringLiteral("wl-copy"), {QStringLiteral("--"), text}, &exitCode);
        ASSERT_EQ(exitCode, 0) << m_lastErrors.toStdString();
    }

    QString socketPath() const { return m_compositor->runtimeDir() + QLatin1Char('/') + m_compositor->socketName(); }

    /// Runs a program in the session while this process's event loop keeps
    /// serving the clipboard it may ask us for; its standard output.
    QByteArray runServing(const QString& program, const QStringList& arguments)
    {
        auto process = startInSession(program, arguments);
        process->closeWriteChannel();
        const bool ended = test::waitUntil([&] { return process->state() == QProcess::NotRunning; }, 20000);
        if (!ended) {
            process->kill();
            process->waitForFinished(1000);
        }
        EXPECT_TRUE(ended && process->exitCode() == 0) << process->readAllStandardError().toStdString();
        return process->readAllStandardOutput();
    }

    QString pasteWithWlPaste()
    {
        int exitCode = -1;
        const QByteArray output = run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}, &exitCode);
        EXPECT_EQ(exitCode, 0) << m_lastErrors.toStdString();
        return QString::fromUtf8(output);
    }

    std::unique_ptr<test::HeadlessWaylandCompositor> m_compositor;
    std::vector<std::unique_ptr<QProcess>> m_background;
    QByteArray m_lastErrors;
};

const QString kProbe = QStringLiteral(VELM_WAYLAND_CLIPBOARD_PROBE);
const QString kSample = QStringLiteral("Grüße aus Wayland – 42 ✓");

TEST_F(WaylandSessionTest, BedCarriesTextBetweenTwoWaylandPrograms)
{
    copyWithWlCopy(kSample);
    EXPECT_EQ(pasteWithWlPaste(), kSample);
    // wl-copy's server ends with the compositor (its socket closes).
}

TEST_F(WaylandSessionTest, ApplicationClipboardReadsWhatAnotherProgramCopied)
{
    copyWithWlCopy(kSample);
    int exitCode = -1;
    const QByteArray read = run(kProbe, {QStringLiteral("read")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << m_lastErrors.toStdString();
    EXPECT_EQ(QString::fromUtf8(read), kSample);
}

// wlroots takes a toolkit clipboard only with the serial of an input event it
// gave the program, which a background dictation never has: the session's
// route is data control.
TEST_F(WaylandSessionTest, AnotherProgramPastesWhatApplicationClipboardWrote)
{
    auto writer = startInSession(kProbe, {QStringLiteral("write"), kSample});
    ASSERT_TRUE(writer->waitForReadyRead(20000)) << writer->readAllStandardError().toStdString();
    ASSERT_EQ(writer->readLine().trimmed(), QByteArray("written"));
    EXPECT_EQ(pasteWithWlPaste(), kSample);
    m_background.push_back(std::move(writer));
}

TEST_F(WaylandSessionTest, DataControlClipboardKeepsEveryFormatAndCountsOnlyOtherProgramsChanges)
{
    WaylandDataControlPasteboard pasteboard(socketPath());
    ASSERT_TRUE(pasteboard.isAvailable());

    // Another program copies: seen as a change, read in full.
    const qint64 before = pasteboard.changeCount();
    copyWithWlCopy(kSample);
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard.changeCount() > before; }));
    EXPECT_TRUE(pasteboard.hasText());
    EXPECT_EQ(pasteboard.text(), kSample);
    const std::vector<PasteboardItem> backup = pasteboard.backupItems();
    ASSERT_EQ(backup.size(), 1u);
    EXPECT_FALSE(backup.front().isEmpty());
    const PasteboardBackup offThread = test::waitForValue(pasteboard.backupAsync());
    EXPECT_TRUE(offThread.complete);
    EXPECT_EQ(offThread.items, backup) << "drained on a worker, the same backup";

    // Our write of several formats, marked transient: one change, and the
    // compositor's echo of it is not counted as another program's.
    PasteboardItem rich;
    rich.formats = {{QStringLiteral("text/plain"), QByteArrayLiteral("bold words")},
                    {QStringLiteral("text/html"), QByteArrayLiteral("<b>bold</b> words")}};
    const qint64 beforeWrite = pasteboard.changeCount();
    ASSERT_TRUE(pasteboard.writeItems({rich}, true));
    EXPECT_EQ(pasteboard.changeCount(), beforeWrite + 1);
    test::spinFor(200);
    EXPECT_EQ(pasteboard.changeCount(), beforeWrite + 1);

    EXPECT_EQ(runServing(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}), "bold words");
    EXPECT_EQ(runServing(QStringLiteral("wl-paste"),
                         {QStringLiteral("--no-newline"), QStringLiteral("--type"), QStringLiteral("text/html")}),
              "<b>bold</b> words");
    const QByteArray types = runServing(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
    EXPECT_TRUE(types.contains(kTransientPasteboardType.toUtf8())) << types.toStdString();

    // The user's clipboard put back: another program reads it again.
    ASSERT_TRUE(pasteboard.writeItems(backup, false));
    EXPECT_EQ(QString::fromUtf8(runServing(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")})), kSample);

    pasteboard.clear();
    test::spinFor(200);
    EXPECT_FALSE(pasteboard.hasText());
}

// wl-copy offers its text under five names; stopped, it answers none of them.
// The backup costs one budget for all of them, the owner is not asked again
// until the clipboard changes, and our write still takes the clipboard.
TEST_F(WaylandSessionTest, StoppedClipboardOwnerCostsOneBudgetAndIsNotAskedAgain)
{
    WaylandDataControlPasteboard pasteboard(socketPath());
    ASSERT_TRUE(pasteboard.isAvailable());
    const qint64 before = pasteboard.changeCount();
    auto owner =
        startInSession(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--"), kSample});
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard.changeCount() > before; }));
    ASSERT_EQ(::kill(pid_t(owner->processId()), SIGSTOP), 0);

    QElapsedTimer watchdog;
    watchdog.start();
    const PasteboardBackup first = pasteboard.backup();
    const PasteboardBackup again = pasteboard.backup();
    const QString text = pasteboard.text();
    EXPECT_LT(watchdog.elapsed(), 5000) << "the calls waited on the stopped owner";
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(again.failed());
    EXPECT_TRUE(text.isEmpty());

    ASSERT_TRUE(pasteboard.writeItems({textPasteboardItem(QStringLiteral("dictated"))}, false));
    EXPECT_EQ(QString::fromUtf8(runServing(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")})),
              QStringLiteral("dictated"));

    owner->kill();
    owner->waitForFinished(5000);
}

// Drained on a worker, a stopped owner's formats leave the main thread
// serving its events the whole time, and the backup says nothing was saved.
TEST_F(WaylandSessionTest, StoppedClipboardOwnerIsWaitedForOffTheMainThread)
{
    WaylandDataControlPasteboard pasteboard(socketPath());
    ASSERT_TRUE(pasteboard.isAvailable());
    const qint64 before = pasteboard.changeCount();
    auto owner =
        startInSession(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--"), kSample});
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard.changeCount() > before && pasteboard.hasText(); }));
    ASSERT_EQ(::kill(pid_t(owner->processId()), SIGSTOP), 0);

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

    owner->kill();
    owner->waitForFinished(5000);
}

TEST_F(WaylandSessionTest, ClipboardWriteWithoutCompositorFailsInsteadOfPretending)
{
    WaylandDataControlPasteboard pasteboard(m_compositor->runtimeDir() + QStringLiteral("/no-such-wayland"));
    EXPECT_FALSE(pasteboard.isAvailable());
    EXPECT_FALSE(pasteboard.writeItems({textPasteboardItem(kSample)}, false));
    EXPECT_FALSE(pasteboard.hasText());
    EXPECT_EQ(pasteboard.changeCount(), 0);

    WaylandVirtualKeyboardOutput keys(m_compositor->runtimeDir() + QStringLiteral("/no-such-wayland"));
    EXPECT_FALSE(keys.isAvailable());
    EXPECT_FALSE(keys.postKeystroke(0x09, 4096));
}

/// The Qt text field of the end-to-end tests, under Wayland: its reports of
/// the field's text, read as they come.
class WaylandTextField {
public:
    explicit WaylandTextField(const QProcessEnvironment& environment)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(VELM_WAYLAND_TEXT_FIELD_APP), {});
    }
    ~WaylandTextField()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    bool waitReady()
    {
        return test::waitUntil([this] { return m_ready; }, 20000);
    }
    bool waitForText(const QString& expected)
    {
        return test::waitUntil([&] { return m_text == expected; }, 10000);
    }
    QString text() const { return m_text; }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line == "ready")
                m_ready = true;
            else if (line.startsWith("text "))
                m_text = QString::fromUtf8(QByteArray::fromBase64(line.split(' ').value(2)));
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QString m_text;
    bool m_ready = false;
};

TEST_F(WaylandSessionTest, VirtualKeyboardTypesAndPastesIntoTheFocusedWaylandField)
{
    WaylandTextField field(m_compositor->environment());
    ASSERT_TRUE(field.waitReady()) << field.errors().toStdString();
    WaylandVirtualKeyboardOutput keys(socketPath());
    ASSERT_TRUE(keys.isAvailable());

    // Keys by the data model's codes (H 0x04, I 0x22), Shift held for the
    // first. The compositor hands the new keyboard to the focused window in
    // its own time: keys before that are dropped, so H is sent until one lands.
    const bool landed = test::waitUntil(
        [&] {
            EXPECT_TRUE(keys.postKeystroke(0x04, 512));
            return test::waitUntil([&] { return !field.text().isEmpty(); }, 500);
        },
        15000);
    ASSERT_TRUE(landed) << "no key reached the field";
    test::spinFor(300);
    const QString typed = field.text();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^H+$")).match(typed).hasMatch()) << typed.toStdString();
    ASSERT_TRUE(keys.postKeystroke(0x22, 0));
    ASSERT_TRUE(field.waitForText(typed + QStringLiteral("i"))) << field.text().toStdString();

    // The dictation's paste: our clipboard, then Ctrl+V (V 0x09).
    WaylandDataControlPasteboard pasteboard(socketPath());
    ASSERT_TRUE(pasteboard.writeItems({textPasteboardItem(QStringLiteral(", ") + kSample)}, true));
    ASSERT_TRUE(keys.postKeystroke(0x09, 4096));
    EXPECT_TRUE(field.waitForText(typed + QStringLiteral("i, ") + kSample)) << field.text().toStdString();
}

// A wlroots compositor keeps each keyboard's modifiers apart: Ctrl+Alt still
// held on the user's keyboard does not join the keys of ours. The user's
// keyboard is a second virtual one here (the headless session has no other);
// sway groups keyboards only among the physical ones, never with a virtual one.
TEST_F(WaylandSessionTest, VirtualKeyboardKeysKeepTheirOwnModifiersWhileTheUserHoldsCtrlAlt)
{
    // Input-event codes.
    constexpr quint32 kLeftControl = 29, kLeftAlt = 56, kA = 30, kV = 47;
    WaylandTextField field(m_compositor->environment());
    ASSERT_TRUE(field.waitReady()) << field.errors().toStdString();
    WaylandVirtualKeyboardOutput user(socketPath());
    WaylandVirtualKeyboardOutput ours(socketPath());
    ASSERT_TRUE(user.isAvailable() && ours.isAvailable());

    // Keys of a new keyboard are dropped until the compositor hands it to the
    // focused window: each sends its key until one lands.
    const auto landKey = [&](const std::function<bool()>& press) {
        return test::waitUntil(
            [&] {
                const QString before = field.text();
                EXPECT_TRUE(press());
                return test::waitUntil([&] { return field.text() != before; }, 500);
            },
            15000);
    };
    ASSERT_TRUE(landKey([&] { return user.postKeyState(kA, true) && user.postKeyState(kA, false); }))
        << "no key of the user's keyboard reached the field";
    ASSERT_TRUE(landKey([&] { return ours.postKeystroke(0x04, 0); })) << "no key of ours reached the field";
    WaylandDataControlPasteboard pasteboard(socketPath());
    ASSERT_TRUE(pasteboard.writeItems({textPasteboardItem(kSample)}, true));
    const auto endsWith = [&](const QString& tail) {
        return test::waitUntil([&] { return field.text().endsWith(tail); }, 10000);
    };

    // The user's Ctrl held on their keyboard makes its V a paste: the hold is real.
    ASSERT_TRUE(user.postKeyState(kLeftControl, true));
    ASSERT_TRUE(user.postKeyState(kV, true) && user.postKeyState(kV, false));
    ASSERT_TRUE(endsWith(kSample)) << field.text().toStdString();

    ASSERT_TRUE(user.postKeyState(kLeftAlt, true));
    // Our bare V types a v, and our Ctrl+V pastes, not Ctrl+Alt+V.
    ASSERT_TRUE(ours.postKeystroke(0x09, 0));
    EXPECT_TRUE(endsWith(kSample + QStringLiteral("v"))) << field.text().toStdString();
    ASSERT_TRUE(ours.postKeystroke(0x09, 4096));
    EXPECT_TRUE(endsWith(kSample + QStringLiteral("v") + kSample)) << field.text().toStdString();

    EXPECT_TRUE(user.postKeyState(kLeftAlt, false) && user.postKeyState(kLeftControl, false));
}

// Where the paste cannot land: the compositor says which window has the
// focus, and that none has on an empty workspace.
TEST_F(WaylandSessionTest, ToplevelFocusFollowsTheFocusedWindowAndSaysWhenThereIsNone)
{
    WaylandToplevelFocus focus(socketPath());
    ASSERT_TRUE(focus.isAvailable());
    EXPECT_EQ(focus.anyWindowFocused(), std::optional<bool>(false));
    EXPECT_FALSE(focus.activeWindow().has_value());

    WaylandTextField field(m_compositor->environment());
    ASSERT_TRUE(field.waitReady()) << field.errors().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return focus.focusedTitle().startsWith(QStringLiteral("Dictation target")); }))
        << focus.focusedTitle().toStdString();
    EXPECT_EQ(focus.anyWindowFocused(), std::optional<bool>(true));
    ASSERT_TRUE(focus.activeWindow().has_value());
    EXPECT_FALSE(focus.activeWindow()->windowClass.isEmpty());

    ASSERT_TRUE(m_compositor->command(QStringLiteral("workspace 2")));
    EXPECT_TRUE(test::waitUntil([&] { return focus.anyWindowFocused() == std::optional<bool>(false); }))
        << "still focused: " << focus.focusedTitle().toStdString();
    EXPECT_FALSE(focus.activeWindow().has_value());

    ASSERT_TRUE(m_compositor->command(QStringLiteral("workspace 1")));
    EXPECT_TRUE(test::waitUntil([&] { return focus.anyWindowFocused() == std::optional<bool>(true); }));
}

TEST_F(WaylandSessionTest, ToplevelFocusWithoutCompositorSaysNothing)
{
    WaylandToplevelFocus focus(m_compositor->runtimeDir() + QStringLiteral("/no-such-wayland"));
    EXPECT_FALSE(focus.isAvailable());
    EXPECT_FALSE(focus.anyWindowFocused().has_value());
    EXPECT_FALSE(focus.activeWindow().has_value());
}

} // namespace
} // namespace velm
