// A dictation in a Wayland session of a wlroots compositor (headless sway,
// with and without XWayland): started by the record link as the desktop's
// key binding would, the text pasted into the focused Wayland field through
// the data-control clipboard and the virtual keyboard, the user's clipboard
// given back; in typing mode too, where without an X server no key of the
// layout is known and the text goes through the clipboard.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

bool waylandToolsInstalled()
{
    for (const char* tool : {"sway", "wl-copy", "wl-paste"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

/// A window of sway's tree, as `swaymsg -t get_tree` shows it.
struct SwayWindow {
    QString title;
    QRect rect;
};

std::optional<SwayWindow> findWindow(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& matches)
{
    const bool window = node.contains(QStringLiteral("pid"));
    if (window && matches(node)) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        return SwayWindow{node.value(QStringLiteral("name")).toString(),
                          QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                                rect.value(QStringLiteral("width")).toInt(),
                                rect.value(QStringLiteral("height")).toInt())};
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (auto found = findWindow(child.toObject(), matches))
                return found;
    return std::nullopt;
}

QJsonObject swayTree(const DictationRun& run)
{
    return QJsonDocument::fromJson(run.desktop.compositorQuery(QStringLiteral("get_tree"))).object();
}

std::optional<SwayWindow> focusedWindow(const DictationRun& run)
{
    return findWindow(swayTree(run),
                      [](const QJsonObject& node) { return node.value(QStringLiteral("focused")).toBool(); });
}

std::optional<SwayWindow> windowTitled(const DictationRun& run, const QString& prefix)
{
    return findWindow(swayTree(run), [&](const QJsonObject& node) {
        return node.value(QStringLiteral("name")).toString().startsWith(prefix);
    });
}

/// Every window in sway's tree with its place, for a failure message.
std::string windowsOf(const DictationRun& run)
{
    std::string list;
    findWindow(swayTree(run), [&](const QJsonObject& node) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        list += QStringLiteral("\n  \"%1\" %2x%3 at %4,%5")
                    .arg(node.value(QStringLiteral("name")).toString())
                    .arg(rect.value(QStringLiteral("width")).toInt())
                    .arg(rect.value(QStringLiteral("height")).toInt())
                    .arg(rect.value(QStringLiteral("x")).toInt())
                    .arg(rect.value(QStringLiteral("y")).toInt())
                    .toStdString();
        return false;
    });
    return list;
}

const QString kFieldTitle = QStringLiteral("Dictation target");

/// Five dictations in a row by the record link into the focused Wayland
/// field: each text lands once, the field keeps the focus and its size while
/// our windows come and go, and the user's clipboard comes back each time.
void dictateFiveTimes(DictationDesktop::Session session)
{
    DictationRun run;
    const QString error = run.start(session);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    // Without a tray our main window opens at launch and takes a tile; the
    // field's size is the one it has beside it.
    EXPECT_TRUE(waitUntil([&] { return windowTitled(run, QStringLiteral("Settings")).has_value(); }, 15000))
        << "the main window never showed" << windowsOf(run);
    const std::optional<SwayWindow> field = focusedWindow(run);
    ASSERT_TRUE(field && field->title == kFieldTitle) << "the field does not have the focus";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);

    for (int dictation = 1; dictation <= 5; ++dictation) {
        SCOPED_TRACE(testing::Message() << "dictation " << dictation);
        ASSERT_TRUE(run.openRecordLink()) << "xdg-open failed\n" << run.diagnosis();
        ASSERT_TRUE(run.waitForCapture(true)) << "the link did not start a recording\n" << run.diagnosis();
        // While our recording window is up, the field keeps the focus and its tile.
        EXPECT_TRUE(waitUntil([&] { return windowTitled(run, QStringLiteral("RecordingWindow")).has_value(); }, 10000))
            << "the recording window never showed";
        std::optional<SwayWindow> focused = focusedWindow(run);
        EXPECT_TRUE(focused && focused->title == kFieldTitle)
            << "the focus went to \"" << (focused ? focused->title.toStdString() : "nothing") << "\"";
        std::optional<SwayWindow> fieldNow = windowTitled(run, kFieldTitle);
        EXPECT_TRUE(fieldNow && fieldNow->rect == field->rect) << "the field's window was resized: " << windowsOf(run);

        ASSERT_TRUE(run.speak());
        ASSERT_TRUE(run.openRecordLink());
        EXPECT_TRUE(run.waitForCapture(false)) << "the second link did not stop the recording";
        ASSERT_TRUE(waitUntil([&] { return run.field->text().count(sentence) == dictation; }, 30000))
            << "the sentence did not reach the Wayland field once more\n"
            << run.diagnosis();

        focused = focusedWindow(run);
        EXPECT_TRUE(focused && focused->title == kFieldTitle)
            << "the focus went to \"" << (focused ? focused->title.toStdString() : "nothing") << "\"";
        fieldNow = windowTitled(run, kFieldTitle);
        EXPECT_TRUE(fieldNow && fieldNow->rect == field->rect) << "the field's window was resized: " << windowsOf(run);
        std::optional<QString> clipboard;
        EXPECT_TRUE(waitUntil(
            [&] {
                clipboard = run.readClipboard();
                return clipboard == QString::fromLatin1(DictationRun::kClipboard);
            },
            10000))
            << "the clipboard holds \"" << clipboard.value_or(QStringLiteral("<no answer>")).toStdString()
            << "\" instead of what the user had copied";
    }
    EXPECT_EQ(run.endpoint->answered(), 5) << run.diagnosis();
    // Nothing pasted twice, nothing else: five sentences and their spacing.
    EXPECT_EQ(run.field->text().count(sentence), 5) << run.diagnosis();
    EXPECT_LE(run.field->text().trimmed().size(), 5 * (sentence.size() + 1)) << run.diagnosis();
    ASSERT_TRUE(run.app->isRunning()) << "the application ended\n" << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << "the application did not end cleanly on SIGTERM\n" << run.diagnosis();
}

/// One dictation by the record link into the focused Wayland field; the
/// sentence lands and the user's clipboard comes back.
void dictateByTheRecordLink(DictationRun& run)
{
    const QString error = run.start(DictationDesktop::Session::wayland);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();

    ASSERT_TRUE(run.openRecordLink()) << "xdg-open failed\n" << run.diagnosis();
    ASSERT_TRUE(run.waitForCapture(true)) << "the link did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.openRecordLink());
    EXPECT_TRUE(run.waitForCapture(false)) << "the second link did not stop the recording";

    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    ASSERT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
        << "the sentence never reached the Wayland field\n"
        << run.diagnosis();
    EXPECT_EQ(run.endpoint->answered(), 1) << run.diagnosis();

    std::optional<QString> clipboard;
    EXPECT_TRUE(waitUntil(
        [&] {
            clipboard = run.readClipboard();
            return clipboard == QString::fromLatin1(DictationRun::kClipboard);
        },
        10000))
        << "the clipboard holds \"" << clipboard.value_or(QStringLiteral("<no answer>")).toStdString()
        << "\" instead of what the user had copied" << run.diagnosis();

    ASSERT_TRUE(run.app->isRunning()) << "the application ended\n" << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << "the application did not end cleanly on SIGTERM\n" << run.diagnosis();
}

TEST(WaylandDictationTest, TheRecordLinkDictatesIntoTheFocusedWaylandField)
{
    if (!waylandToolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("sway or wl-clipboard is not installed (scripts/install-deps)");
    DictationRun run;
    dictateByTheRecordLink(run);
}

TEST(WaylandDictationTest, FiveDictationsInARowLandOnceAndLeaveTheFieldItsFocusAndSize)
{
    if (!waylandToolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("sway or wl-clipboard is not installed (scripts/install-deps)");
    dictateFiveTimes(DictationDesktop::Session::wayland);
}

// sway's default: our windows on XWayland, the field a Wayland window.
TEST(WaylandDictationTest, WithXWaylandFiveDictationsLandInTheWaylandField)
{
    if (!waylandToolsInstalled() || QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xhost")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("sway, wl-clipboard, Xwayland or xhost is not installed (scripts/install-deps)");
    dictateFiveTimes(DictationDesktop::Session::waylandWithXWayland);
}

TEST(WaylandDictationTest, TypingModeWithoutAnXServerTypesThroughTheClipboard)
{
    if (!waylandToolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("sway or wl-clipboard is not installed (scripts/install-deps)");
    DictationRun run;
    run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
        QString error = writeLoopbackSpeechMode(desktop, port);
        if (!error.isEmpty())
            return error;
        QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                           QSettings::IniFormat);
        defaults.setValue(QStringLiteral("simulateKeypressesEnabled"), true);
        defaults.sync();
        return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
    };
    dictateByTheRecordLink(run);
}

} // namespace
