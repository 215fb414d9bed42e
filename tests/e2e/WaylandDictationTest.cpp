// A dictation in a Wayland session of a wlroots compositor (headless sway,
// with and without XWayland): started by the record link as the desktop's
// key binding would, the text pasted into the focused Wayland field through
// the data-control clipboard and the virtual keyboard, the user's clipboard
// given back; in typing mode too, where without an X server no key of the
// layout is known and the text goes through the clipboard; and on an empty
// workspace, where nothing could take the text, it stays on the clipboard.
#include "DictationRun.h"
#include "KeyBinding.h"
#include "ModeFixture.h"
#include "NotificationServer.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QRegularExpression>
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
    /// The Wayland app id, or the X11 class of an XWayland window.
    QString identity;
};

std::optional<SwayWindow> findWindow(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& matches)
{
    const bool window = node.contains(QStringLiteral("pid"));
    if (window && matches(node)) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        const QString appId = node.value(QStringLiteral("app_id")).toString();
        return SwayWindow{
            node.value(QStringLiteral("name")).toString(),
            QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                  rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()),
            !appId.isEmpty()
                ? appId
                : node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString()};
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

/// The ids the README's sway rules match our windows by, Wayland app ids
/// (`app_id="..."`) or X11 classes (`class="..."`).
QStringList readmeWindowIds(const char* key)
{
    QFile file(QStringLiteral(VELM_E2E_README));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression rule(QStringLiteral("(?:no_focus|for_window) \\[%1=\"([^\"]+)\"").arg(QLatin1String(key)));
    QStringList ids;
    for (const QRegularExpressionMatch& match : rule.globalMatch(QString::fromUtf8(file.readAll())))
        ids << match.captured(1);
    return ids;
}

/// Whether the main window or the onboarding ever came up. Asked after a
/// dictation landed, by when a window asked for at launch has mapped.
bool launchWindowShown(const DictationRun& run)
{
    return windowTitled(run, QStringLiteral("Settings")).has_value() ||
           windowTitled(run, QStringLiteral("Velmorandine")).has_value();
}

/// Five dictations in a row by the record link into the focused Wayland
/// field: each text lands once, the field keeps the focus and its size while
/// our windows come and go, and the user's clipboard comes back each time.
void dictateFiveTimes(DictationDesktop::Session session)
{
    DictationRun run;
    const QString error = run.start(session);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    const std::optional<SwayWindow> field = focusedWindow(run);
    ASSERT_TRUE(field && field->title == kFieldTitle) << "the field does not have the focus";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);

    for (int dictation = 1; dictation <= 5; ++dictation) {
        SCOPED_TRACE(testing::Message() << "dictation " << dictation);
        ASSERT_TRUE(run.openRecordLink()) << "xdg-open failed\n" << run.diagnosis();
        ASSERT_TRUE(run.waitForCapture(true)) << "the link did not start a recording\n" << run.diagnosis();
        // While our recording window is up, the field keeps the focus and its tile.
        EXPECT_TRUE(waitUntil([&] { return windowTitled(run, QStringLiteral("Recording")).has_value(); }, 10000))
            << "the recording window never showed";
        // The README's rules find it, by the one id the desktop entry has too.
        if (const std::optional<SwayWindow> recording = windowTitled(run, QStringLiteral("Recording"))) {
            const QStringList ids = readmeWindowIds(session == DictationDesktop::Session::wayland ? "app_id" : "class");
            EXPECT_FALSE(ids.isEmpty());
            for (const QString& id : ids)
                EXPECT_EQ(recording->identity.toStdString(), id.toStdString())
                    << "a README rule for sway misses the recording window";
            EXPECT_EQ(recording->identity.toStdString(), "velmorandine") << "not the desktop entry's name";
        }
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
    EXPECT_FALSE(launchWindowShown(run)) << "a set-up user's launch opened a window: " << windowsOf(run);
    // Nothing pasted twice, nothing else: five sentences and their spacing.
    EXPECT_EQ(run.field->text().count(sentence), 5) << run.diagnosis();
    EXPECT_LE(run.field->text().trimmed().size(), 5 * (sentence.size() + 1)) << run.diagnosis();
    ASSERT_TRUE(run.app->isRunning()) << "the application ended\n" << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << "the application did not end cleanly on SIGTERM\n" << run.diagnosis();
}

/// One dictation by the record link into the focused Wayland field; the
/// sentence lands and the user's clipboard comes back. `whileRunning` checks
/// more before the application is ended.
void dictateByTheRecordLink(DictationRun& run, const std::function<void()>& whileRunning = {})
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

    if (whileRunning)
        whileRunning();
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

// The README's way to a speech engine of one's own: the first start is left on
// the onboarding's welcome step, the engine is described in files, and the
// program started again. Set up now, it opens neither the onboarding nor, for
// want of a tray, its main window: nothing takes the field's focus or tile.
TEST(WaylandDictationTest, AUserWhoSetTheEngineUpByHandGetsNoWindowAtLaunch)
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
        defaults.remove(QStringLiteral("completedOnboarding"));
        defaults.setValue(QStringLiteral("onboardingShownBefore"), true);
        defaults.setValue(QStringLiteral("onboardingProgress"), 0);
        defaults.sync();
        return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
    };
    dictateByTheRecordLink(run, [&] {
        EXPECT_FALSE(launchWindowShown(run)) << "a window opened at launch: " << windowsOf(run) << run.diagnosis();
    });
    EXPECT_FALSE(run.app->log().contains(QStringLiteral("Showing the onboarding"))) << run.diagnosis();
    EXPECT_TRUE(run.app->log().contains(QStringLiteral("the main window stays closed"))) << run.diagnosis();
    const QSettings defaults(QDir(run.desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                             QSettings::IniFormat);
    EXPECT_TRUE(defaults.value(QStringLiteral("completedOnboarding")).toBool()) << "the next start would ask again";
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

/// Writes the loopback mode with the user's clipboard due back at once
/// after a paste, so that a restore would show before anything else.
QString writeModeRestoringAtOnce(const DictationDesktop& desktop, quint16 port)
{
    QString error = writeLoopbackSpeechMode(desktop, port);
    if (!error.isEmpty())
        return error;
    QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                       QSettings::IniFormat);
    defaults.setValue(QStringLiteral("restoreClipboardTimeDelay"), 0.0);
    defaults.sync();
    return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
}

TEST(WaylandDictationTest, OnAnEmptyWorkspaceTheTextStaysOnTheClipboardAndTheUserIsTold)
{
    if (!waylandToolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("sway or wl-clipboard is not installed (scripts/install-deps)");
    DictationRun run;
    std::unique_ptr<NotificationServer> notifications;
    run.writeMode = [&notifications](const DictationDesktop& desktop, quint16 port) {
        notifications = std::make_unique<NotificationServer>(desktop);
        if (!notifications->start())
            return QStringLiteral("the notification server did not start");
        return writeModeRestoringAtOnce(desktop, port);
    };
    const QString error = run.start(DictationDesktop::Session::wayland);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();

    // The user goes to an empty workspace: no window has the keyboard focus.
    ASSERT_TRUE(run.desktop.compositorCommand(QStringLiteral("workspace 2")));
    ASSERT_TRUE(waitUntil([&] { return !focusedWindow(run).has_value(); }, 10000))
        << "a window kept the focus: " << windowsOf(run);

    ASSERT_TRUE(run.openRecordLink()) << "xdg-open failed\n" << run.diagnosis();
    ASSERT_TRUE(run.waitForCapture(true)) << "the link did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.openRecordLink());
    EXPECT_TRUE(run.waitForCapture(false)) << "the second link did not stop the recording";

    const auto toldNotPasted = [&] {
        for (const NotificationServer::Notice& notice : notifications->notices())
            if (notice.title == QStringLiteral("Your text was not pasted"))
                return std::optional<NotificationServer::Notice>(notice);
        return std::optional<NotificationServer::Notice>();
    };
    ASSERT_TRUE(waitUntil([&] { return toldNotPasted().has_value(); }, 30000))
        << "no notification said the text was not pasted: " << windowsOf(run) << "\n"
        << run.diagnosis();
    EXPECT_TRUE(toldNotPasted()->body.contains(QStringLiteral("Ctrl+V"))) << toldNotPasted()->body.toStdString();
    EXPECT_EQ(run.endpoint->answered(), 1) << run.diagnosis();

    // The text waits on the clipboard, not the user's older copy, and no key
    // went anywhere: the field on the other workspace is untouched.
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    std::optional<QString> clipboard = run.readClipboard();
    EXPECT_EQ(clipboard.value_or(QString()).trimmed(), sentence) << run.diagnosis();
    EXPECT_TRUE(run.field->text().trimmed().isEmpty()) << run.diagnosis();
    // What the user sees next: they click the field and paste.
    ASSERT_TRUE(run.desktop.compositorCommand(QStringLiteral("[title=\"Dictation target\"] focus")));
    clipboard = run.readClipboard();
    EXPECT_EQ(clipboard.value_or(QString()).trimmed(), sentence) << "the clipboard was put back meanwhile";

    ASSERT_TRUE(run.app->isRunning()) << "the application ended\n" << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << "the application did not end cleanly on SIGTERM\n" << run.diagnosis();
}

// A key bound as the README says, on the keyboard: a tap starts, and after
// the speech a press stops however long the key is held (the compositor
// repeats its command): the sentence lands once. With the press and release
// pair, holding the key records and letting it go stops.
TEST(WaylandDictationTest, AKeyBoundToTheCommandDictatesAndTheReleasePairIsPushToTalk)
{
    if (!waylandToolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("sway or wl-clipboard is not installed (scripts/install-deps)");
    DictationRun run;
    const QString error = run.start(DictationDesktop::Session::wayland);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    KeyBinding binding(run);
    ASSERT_TRUE(binding.isReady()) << "no virtual keyboard on the compositor, or no pipe for its commands";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);

    const QString repeatIgnored = QStringLiteral("a held key repeats): ignored");
    const auto repeatsIgnored = [&] { return run.app->log().count(repeatIgnored); };
    // A tap starts; after the speech the key is held down to stop: sway runs
    // its command again and again meanwhile (the key's repeat), and the
    // press still counts once: no new recording starts.
    ASSERT_TRUE(binding.bind(QStringLiteral("velmorandine://record")));
    ASSERT_TRUE(binding.tap());
    ASSERT_TRUE(run.waitForCapture(true)) << "the bound key did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(binding.press());
    EXPECT_TRUE(run.waitForCapture(false)) << "the bound key did not stop the recording\n" << run.diagnosis();
    EXPECT_TRUE(waitUntil([&] { return repeatsIgnored() >= 3; }, 10000))
        << "the held key's repeats were not recognised\n"
        << run.diagnosis();
    ASSERT_TRUE(binding.release());
    EXPECT_FALSE(run.desktop.isCapturing()) << "a repeat of the held key started a recording\n" << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return run.field->text().count(sentence) == 1; }, 30000))
        << "the sentence did not reach the Wayland field\n"
        << run.diagnosis();

    ASSERT_TRUE(binding.unbind());
    ASSERT_TRUE(binding.bind(QStringLiteral("velmorandine://record/start")));
    ASSERT_TRUE(binding.bind(QStringLiteral("velmorandine://record/stop"), true));
    const int ignoredBefore = repeatsIgnored();
    ASSERT_TRUE(binding.press());
    ASSERT_TRUE(run.waitForCapture(true)) << "holding the key did not record\n" << run.diagnosis();
    ASSERT_TRUE(run.speak());
    EXPECT_TRUE(waitUntil([&] { return repeatsIgnored() > ignoredBefore; }, 10000))
        << "the held start key was not repeated\n"
        << run.diagnosis();
    EXPECT_TRUE(run.desktop.isCapturing()) << "the recording stopped while the key was held\n" << run.diagnosis();
    ASSERT_TRUE(binding.release());
    EXPECT_TRUE(run.waitForCapture(false)) << "letting go did not stop the recording\n" << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return run.field->text().count(sentence) == 2; }, 30000))
        << "the held key's sentence did not reach the Wayland field\n"
        << run.diagnosis();
    EXPECT_EQ(run.endpoint->answered(), 2) << "one dictation per press\n" << run.diagnosis();
    EXPECT_LE(run.field->text().trimmed().size(), 2 * (sentence.size() + 1)) << run.diagnosis();
    EXPECT_EQ(binding.failedCommands(), 0) << "a bound command did not hand its link over";

    ASSERT_TRUE(run.app->isRunning()) << "the application ended\n" << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << "the application did not end cleanly on SIGTERM\n" << run.diagnosis();
}

} // namespace
