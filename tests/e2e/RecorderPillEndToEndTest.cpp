// The recorder pill in the real application: with the pill form chosen, a
// dictation shows the pill instead of the recording window, the text still
// lands, and the point the user drags the pill to survives a restart; with
// a compositor, nothing of the dictation stays drawn beside the idle pill.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

// Drives the running application from outside: key presses come from the shared run object,
// pointer moves go through xdotool, and the results are read from window positions, screen pixels
// and the settings file. The base fixture hands the run a callback that writes the speech mode and
// the pill setting, and its subclass has the same callback start a compositor as well. One test
// follows the pill through a dictation, a drag and a restart. The other compares pictures of one
// fixed screen area before, during and after a dictation. Each comparison needs its idle picture
// taken before the first key press.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
const QString kPillTitle = QStringLiteral("Mini recorder");

// The fixture writes this file during setup, and the restart test reads it again once the
// application has stopped.
QString defaultsPath(const DictationDesktop& desktop)
{
    return QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
}

/// The pill window's id and top-left corner, as xdotool reports them.
std::optional<QPoint> pillPosition(const DictationDesktop& desktop)
{
    // xdotool takes the name as a regular expression, so the caret matches titles that begin with
    // the pill's. It prints one window id per line and exits non-zero when nothing matches.
    QByteArray found;
    if (desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + kPillTitle},
                    &found) != 0)
        return std::nullopt;
    // Only the first id is used. value(0) gives an empty string for an empty list, which the check
    // below turns into no position.
    const QString window = QString::fromLatin1(found).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
    QByteArray geometry;
    if (window.isEmpty() ||
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window}, &geometry) != 0)
        return std::nullopt;
    // xdotool prints a line such as "Position: 1040,864 (screen: 0)", which becomes the point
    // 1040,864. The optional minus sign covers a window partly beyond the left or top edge.
    const auto match =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(QString::fromLatin1(geometry));
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

bool pointer(const DictationDesktop& desktop, const QStringList& arguments)
{
    return desktop.run(QStringLiteral("xdotool"), arguments) == 0;
}

/// Bright pixels: the pill's white bars and borders on its dark body.
int brightPixels(const QImage& image)
{
    // Counts pixels whose grey value is above 200 of 255. A null image has no rows and counts 0,
    // so a failed grab never looks brighter than the idle pill.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
    return count;
}

/// Pixels that differ from `before` outside `kept`.
int changedOutside(const QImage& before, const QImage& after, const QRect& kept)
{
    // Both loops stop at the smaller of the two sizes, so neither image is read outside its
    // bounds. A null image therefore yields 0, the same as no change, and callers have to rule it
    // out themselves where 0 means success.
    int count = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            count += !kept.contains(x, y) && before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return count;
}

/// The smallest rectangle holding every pixel of `image` unlike its corner (the desktop).
QRect drawnArea(const QImage& image)
{
    // Starts as a null rectangle and is united with each differing pixel: pixels at 3,4 and 10,6
    // give a rectangle at 3,4 that is 8 wide and 3 high. It stays empty when the whole image has
    // one colour.
    QRect drawn;
    const QRgb ground = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground)
                drawn |= QRect(x, y, 1, 1);
    return drawn;
}

// Runs the application with the pill form chosen. Subclasses change the desktop through
// composited() alone, and a test body starts only when the whole setup succeeded.
class RecorderPillEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be assigned before run.start(), which calls it. Any text it returns is reported
        // as the setup's error, and an empty string means success.
        run.writeMode = [this](const DictationDesktop& desktop, quint16 port) {
            QString error = writeLoopbackSpeechMode(desktop, port);
            QSettings defaults(defaultsPath(desktop), QSettings::IniFormat);
            defaults.setValue(QStringLiteral("isMinimized"), true);
            // Puts the setting on disk now, as this object stays alive while the compositor below
            // is being started.
            defaults.sync();
            if (error.isEmpty() && composited())
                error = startCompositor(desktop);
            return error;
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    }

    // GoogleTest calls this even after a fatal failure in SetUp, so a compositor that started is
    // ended in that case too. The pointer is null in tests without one.
    void TearDown() override
    {
        if (compositor)
            endGroup(*compositor, 500);
    }

    // Asked from the callback during SetUp, when the object is fully built, so a subclass's
    // override takes effect. A call from the constructor would reach this version instead.
    virtual bool composited() const { return false; }

    QString startCompositor(const DictationDesktop& desktop)
    {
        const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (xcompmgr.isEmpty())
            return QStringLiteral("xcompmgr is not installed (scripts/install-deps)");
        // Kept in the member before the start is tried, so that TearDown finds the process even
        // when a later step here returns an error.
        compositor = std::make_unique<QProcess>();
        compositor->setProcessEnvironment(desktop.environment());
        compositor->setStandardErrorFile(QDir(desktop.root()).filePath(QStringLiteral("xcompmgr.log")));
        if (!startInOwnGroup(*compositor, xcompmgr, {}))
            return QStringLiteral("xcompmgr did not start");
        // A compositing manager owns the screen's manager selection once it runs.
        Display* display = XOpenDisplay(desktop.display().toLocal8Bit().constData());
        if (!display)
            return QStringLiteral("the test display did not open");
        // False makes the X server create the atom if nobody has named it yet, so the lookup works
        // before the compositor has claimed anything. S0 stands for screen 0.
        const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
        // A started process is not yet a compositing one. Tests that grab the screen earlier could
        // see the pill's window without its transparency.
        const bool owned = waitUntil([&] { return XGetSelectionOwner(display, selection) != None; }, 10000);
        XCloseDisplay(display);
        return owned ? QString() : QStringLiteral("the compositor did not come up");
    }

    DictationRun run;
    std::unique_ptr<QProcess> compositor;
};

// With a compositor the transparent part of the pill's window shows the desktop, which lets the
// test tell drawn pixels from the ground around them.
class ComposedRecorderPillEndToEndTest : public RecorderPillEndToEndTest {
protected:
    bool composited() const override { return true; }
};

} // namespace

TEST_F(RecorderPillEndToEndTest, DictationShowsThePillAndTheSnapPointSurvivesARestart)
{
    const WindowWatcher pill(run.desktop, kPillTitle);
    const WindowWatcher recordingWindow(run.desktop, QStringLiteral("Recording"));
    ASSERT_TRUE(pill.waitViewable(true, 10000)) << "the pill did not appear at launch\n" << run.diagnosis();
    // The baseline for the recording check below, so it has to be taken before the shortcut is
    // pressed.
    const int idleBright = brightPixels(pill.grabAndKeep(QStringLiteral("recorder-pill-idle.png")));

    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    QImage recording;
    EXPECT_TRUE(waitUntil(
        [&] {
            recording = pill.grabAndKeep(QStringLiteral("recorder-pill-recording.png"));
            return brightPixels(recording) > idleBright + 20;
        },
        10000))
        << "the pill did not grow into its recording state (" << brightPixels(recording) << " bright pixels, "
        << idleBright << " idle)";
    EXPECT_FALSE(recordingWindow.isViewable()) << "the recording window showed although the pill form is chosen";
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    ASSERT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
        << "the sentence never reached the field\n"
        << run.diagnosis();

    // Hold the idle bar at the top centre, then drag it to the bottom right.
    const auto start = pillPosition(run.desktop);
    ASSERT_TRUE(start);
    // The pill's window is 240 wide, so 120 is its middle, and 8 lies just below its top edge, on
    // the idle bar.
    const QPoint grip = *start + QPoint(120, 8);
    ASSERT_TRUE(
        pointer(run.desktop, {QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y())}));
    // The condition is never true, so the wait runs its full 400 ms and serves as a pause. Its
    // false result is expected.
    waitUntil([] { return false; }, 400);
    ASSERT_TRUE(pointer(run.desktop, {QStringLiteral("mousedown"), QStringLiteral("1")}));
    // The button is held still for half a second before the first move, because the drag begins
    // from a hold.
    waitUntil([] { return false; }, 500);
    const QPoint end(kScreenWidth - 100, kScreenHeight - 20);
    // Ten equal steps, the last one exactly on the end point. From a grip at 640,8 to 1180,1004
    // the fifth step is at 910,506.
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = grip + (end - grip) * step / 10;
        pointer(run.desktop, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        // A hand takes time to move; on a busy machine the hold may start the drag late.
        waitUntil([] { return false; }, 40);
    }
    waitUntil([] { return false; }, 200);
    ASSERT_TRUE(pointer(run.desktop, {QStringLiteral("mouseup"), QStringLiteral("1")}));
    // The corner position of a 240 by 160 window on this screen: 1040,864. The check below adds
    // both axes' offsets, so 1038,862 still passes and 1037,862 does not.
    const QPoint bottomRight(kScreenWidth - 240, kScreenHeight - 160);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto at = pillPosition(run.desktop);
            return at && (*at - bottomRight).manhattanLength() <= 4;
        },
        10000))
        << "the pill did not snap to the bottom-right point";

    // The application has to be gone before its settings are read, so that the value in the file
    // is its last word.
    ASSERT_EQ(run.app->stop(), 0) << run.diagnosis();
    EXPECT_EQ(QSettings(defaultsPath(run.desktop), QSettings::IniFormat).value(QStringLiteral("snapPointID")).toInt(),
              70);
    // The same desktop object means the same settings folder, which is what carries the snap point
    // over to the new process.
    run.app = std::make_unique<VelmorandineProcess>(run.desktop);
    ASSERT_TRUE(run.app->start()) << run.app->log().toStdString();
    ASSERT_TRUE(pill.waitViewable(true, 20000)) << "the pill did not come back after the restart";
    std::optional<QPoint> back;
    EXPECT_TRUE(waitUntil(
        [&] {
            back = pillPosition(run.desktop);
            return back && (*back - bottomRight).manhattanLength() <= 4;
        },
        10000))
        << "the pill came back at " << (back ? back->x() : -1) << "," << (back ? back->y() : -1);
}

// The pill's window is see-through beside the capsule: after a dictation
// whose text comes back at once, the idle bar stands alone on the desktop
// again, with no level bars left drawn beside it.
TEST_F(ComposedRecorderPillEndToEndTest, NothingOfTheDictationStaysBesideTheIdlePill)
{
    const WindowWatcher pill(run.desktop, kPillTitle);
    ASSERT_TRUE(pill.waitViewable(true, 10000)) << "the pill did not appear at launch\n" << run.diagnosis();
    std::optional<QPoint> at;
    ASSERT_TRUE(waitUntil([&] { return (at = pillPosition(run.desktop)).has_value(); }, 10000));
    // Every later picture is cut from this same rectangle, so pixel coordinates can be compared
    // directly between them.
    const QRect window(*at, QSize(240, 160));
    // The idle bar as the user first sees it: drawn, and the same on two looks.
    QImage idle;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage now = screenArea(run.desktop, window);
            // The first look is compared with a null image and fails, so at least two looks are
            // needed. The drawn area must not be empty, or two pictures of the bare desktop would
            // pass as idle.
            const bool steady = !now.isNull() && now == idle && !drawnArea(now).isEmpty();
            idle = now;
            return steady;
        },
        10000));
    idle.save(QDir::current().absoluteFilePath(QStringLiteral("composed-pill-idle.png")));
    // Two pixels of margin on each side. Where the margin leaves the picture, copy() pads both
    // compared images alike.
    const QRect bar = drawnArea(idle).adjusted(-2, -2, 2, 2);

    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    QImage recording;
    EXPECT_TRUE(waitUntil(
        [&] {
            recording = screenArea(run.desktop, window);
            // Proves that the dictation draws outside the bar at all. Without it, finding nothing
            // left there at the end would mean little.
            return changedOutside(idle, recording, bar) > 0;
        },
        10000))
        << "the pill did not grow into its recording state";
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    ASSERT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
        << "the sentence never reached the field\n"
        << run.diagnosis();

    // Back to idle: the bar's own area looks as it did before the dictation.
    QImage after;
    // Waits for the bar's area alone. Anything left beside it is judged separately below and fails
    // with its own message.
    const bool barBack = waitUntil(
        [&] {
            after = screenArea(run.desktop, window);
            return !after.isNull() && after.copy(bar) == idle.copy(bar);
        },
        15000);
    // Saved before the assertions, so the picture is there to look at when they fail.
    after.save(QDir::current().absoluteFilePath(QStringLiteral("composed-pill-after-dictation.png")));
    ASSERT_TRUE(barBack) << "the pill did not shrink back to its idle bar";
    // A null picture would also count 0 here, but the wait above accepts only a real one.
    EXPECT_EQ(changedOutside(idle, after, bar), 0) << "something stays drawn beside the idle pill";
}
