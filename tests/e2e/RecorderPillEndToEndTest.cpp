// The recorder pill in the real application: with the pill form chosen, a
// dictation shows the pill instead of the recording window, the text still
// lands, and the point the user drags the pill to survives a restart.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
const QString kPillTitle = QStringLiteral("Mini recorder");

QString defaultsPath(const DictationDesktop& desktop)
{
    return QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
}

/// The pill window's id and top-left corner, as xdotool reports them.
std::optional<QPoint> pillPosition(const DictationDesktop& desktop)
{
    QByteArray found;
    if (desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + kPillTitle},
                    &found) != 0)
        return std::nullopt;
    const QString window = QString::fromLatin1(found).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
    QByteArray geometry;
    if (window.isEmpty() ||
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window}, &geometry) != 0)
        return std::nullopt;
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
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
    return count;
}

class RecorderPillEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            QString error = writeLoopbackSpeechMode(desktop, port);
            QSettings defaults(defaultsPath(desktop), QSettings::IniFormat);
            defaults.setValue(QStringLiteral("isMinimized"), true);
            defaults.sync();
            return error;
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    }

    DictationRun run;
};

} // namespace

TEST_F(RecorderPillEndToEndTest, DictationShowsThePillAndTheSnapPointSurvivesARestart)
{
    const WindowWatcher pill(run.desktop, kPillTitle);
    const WindowWatcher recordingWindow(run.desktop, QStringLiteral("Recording"));
    ASSERT_TRUE(pill.waitViewable(true, 10000)) << "the pill did not appear at launch\n" << run.diagnosis();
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
    const QPoint grip = *start + QPoint(120, 8);
    ASSERT_TRUE(
        pointer(run.desktop, {QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y())}));
    waitUntil([] { return false; }, 400);
    ASSERT_TRUE(pointer(run.desktop, {QStringLiteral("mousedown"), QStringLiteral("1")}));
    waitUntil([] { return false; }, 500);
    const QPoint end(kScreenWidth - 100, kScreenHeight - 20);
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = grip + (end - grip) * step / 10;
        pointer(run.desktop, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        // A hand takes time to move; on a busy machine the hold may start the drag late.
        waitUntil([] { return false; }, 40);
    }
    waitUntil([] { return false; }, 200);
    ASSERT_TRUE(pointer(run.desktop, {QStringLiteral("mouseup"), QStringLiteral("1")}));
    const QPoint bottomRight(kScreenWidth - 240, kScreenHeight - 160);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto at = pillPosition(run.desktop);
            return at && (*at - bottomRight).manhattanLength() <= 4;
        },
        10000))
        << "the pill did not snap to the bottom-right point";

    ASSERT_EQ(run.app->stop(), 0) << run.diagnosis();
    EXPECT_EQ(QSettings(defaultsPath(run.desktop), QSettings::IniFormat).value(QStringLiteral("snapPointID")).toInt(),
              70);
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
