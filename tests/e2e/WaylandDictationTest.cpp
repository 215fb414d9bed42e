// A dictation in a Wayland session of a wlroots compositor (headless sway,
// no XWayland): started by the record link as the desktop's key binding
// would, the text pasted into the focused Wayland field through the
// data-control clipboard and the virtual keyboard, the user's clipboard
// given back; in typing mode too, where without an X server no key of the
// layout is known and the text goes through the clipboard.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QDir>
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
