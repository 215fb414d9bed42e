/*
 * Tests the playback pill from its geometry up to its behaviour: the bar layout of the scrubber
 * waveform, the pixels it paints, and the seeks, focus, labels and buttons that act on a
 * MeetingViewModel. Input on the waveform moves the model's playhead, and a committed seek is
 * counted by seekPulse, which is how drags and key presses are told apart. The last tests compare
 * pictures of the mini waveform, which draws either live levels or a script.
 */
#include "MeetingViewModelFixture.h"

#include "meeting/session/MeetingPillWaveform.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MiniWaveform.h"
#include "ui/meeting/PlaybackPill.h"
#include "ui/meeting/PlaybackPillButton.h"
#include "ui/meeting/ScrubberWaveform.h"
#include "util/UtcZone.h"

#include "support/EventLoop.h"
#include "support/GlyphContrast.h"
#include "ui/kit/KitFocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace velm::test {
namespace {

class PlaybackPillTest : public MeetingViewModelFixture {
protected:
    // Gives the model a duration and 200 equal bars directly, so the pill can seek and play
    // without an audio file being read.
    MeetingViewModel& pillModel(double duration)
    {
        auto& model = makeModel();
        model.playback().applyPreparedAudio(duration, std::vector<double>(200, 0.5));
        return model;
    }
};

TEST_F(PlaybackPillTest, OneBarIsDrawnEvery25PointsWhateverTheStoredBars)
{
    // The spacing is 2.5 points and the count is rounded down, with at least one bar: 203 / 2.5 =
    // 81.2 gives 81, 4 / 2.5 = 1.6 gives 1, and a width of 0 still gives 1. The number of stored
    // bars does not matter unless there are none, and then nothing is laid out.
    const struct {
        qreal width;
        std::size_t stored;
        std::size_t drawn;
    } cases[] = {{203, 200, 81}, {203, 1, 81}, {100, 3, 40}, {4, 200, 1}, {0, 5, 1}};
    for (const auto& c : cases) {
        const auto bars = ScrubberWaveform::layout(c.width, 26, std::vector<double>(c.stored, 0.5), 0.5, 0);
        EXPECT_EQ(bars.size(), c.drawn) << c.width << " " << c.stored;
    }
    EXPECT_TRUE(ScrubberWaveform::layout(200, 26, {}, 0.5, 0).empty());
    // A stored level that is not a number must come out with a real height too, as a comparison
    // with NaN would fail here.
    for (const auto& bar : ScrubberWaveform::layout(200, 26, {0.0, std::nan("")}, 0.5, 0))
        EXPECT_GE(bar.rect.height(), 1.5) << "never below the thinnest bar";
}

TEST_F(PlaybackPillTest, ThePlayedColourStopsAtTheProgress)
{
    const auto bars = ScrubberWaveform::layout(250, 26, std::vector<double>(10, 0.6), 0.3, 0);
    ASSERT_EQ(bars.size(), 100u);
    // A bar's place is its index over the last index. With 100 bars, bar 29 is at 0.293 and counts
    // as played, while bar 30 at 0.303 does not.
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_EQ(bars[i].played, double(i) / double(bars.size() - 1) <= 0.3) << i;

    // As drawn: the bar at 10 % in the played colour, the one at 90 % not.
    ScrubberWaveform waveform;
    waveform.setPalette(QPalette(Qt::white));
    waveform.resize(250, 26);
    waveform.setBars(std::vector<double>(10, 0.6));
    waveform.setProgress(0.3);
    QImage image(250, 26, QImage::Format_ARGB32);
    image.fill(Qt::white);
    waveform.render(&image);
    // Finds a pixel inside a bar at half the height: 0.1 of 99 rounds to bar 10, which starts at x
    // = 25; 0.9 gives bar 89 at 222.5, read at 223.
    const auto colourAt = [&](double fraction) {
        const int bar = int(std::round(fraction * double(bars.size() - 1)));
        return image.pixelColor(int(std::ceil(bar * 2.5)), 13);
    };
    const QColor played = MeetingStyle::color(MeetingStyle::Color::waveformPlayed, ColorScheme::light);
    EXPECT_LT(colourAt(0.1).lightness(), 100) << "dark played ink on white";
    EXPECT_GT(colourAt(0.9).lightness(), 150) << "faint unplayed ink on white";
    EXPECT_LT(colourAt(0.9).lightness(), 250) << "but a bar is there";
    EXPECT_TRUE(played.alphaF() > 0.8f);
}

TEST_F(PlaybackPillTest, TheCachedRestingBarsMatchBarsDrawnOneByOne)
{
    std::vector<double> stored;
    for (int i = 0; i < 200; ++i)
        stored.push_back(0.2 + 0.6 * std::abs(std::sin(i * 0.3)));
    QWidget host; // rendered as the gallery renders a view: the waveform as a child
    host.resize(300, 26);
    auto* waveform = new ScrubberWaveform(&host);
    waveform->resize(300, 26);
    waveform->setBars(stored);
    waveform->setProgress(0.4);
    const auto paint = [&](double intensity) {
        waveform->setScrubIntensity(intensity);
        // 600 by 52 pixels at a ratio of 2 cover the widget's 300 by 26 points. The image starts
        // transparent and only the children are rendered, so the alpha of a pixel is the coverage
        // by bars and nothing else.
        QImage image(600, 52, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage cached = paint(0);
    // Any intensity above zero leaves the cached path, and one this small changes no bar visibly,
    // so both images should show the same bars.
    const QImage direct = paint(1e-12); // the lens path, without a visible lens
    int differing = 0;
    // Compares alpha with a tolerance of 8, as edges smoothed on two different paths may differ
    // slightly. Fewer than 20 of the 31,200 pixels may go beyond it; a missing or shifted bar
    // would cost more.
    for (int y = 0; y < cached.height(); ++y)
        for (int x = 0; x < cached.width(); ++x)
            if (std::abs(qAlpha(cached.pixel(x, y)) - qAlpha(direct.pixel(x, y))) > 8)
                ++differing;
    EXPECT_LT(differing, 20) << "at twice the density, as the gallery paints";
}

// While scrubbing, only the bars near the playhead are drawn one by one; the
// frame must still be every bar of the lens's layout, as drawn one by one.
TEST_F(PlaybackPillTest, AScrubbingFrameIsEveryBarOfTheLensLayout)
{
    std::vector<double> stored;
    for (int i = 0; i < 200; ++i)
        stored.push_back(0.2 + 0.6 * std::abs(std::sin(i * 0.3)));
    // The two ends and places close to them cut the lens off at an edge, where a mistake in
    // choosing the bars near the playhead would show; 0.4 leaves it room on both sides.
    for (const double progress : {0.0, 0.03, 0.4, 0.97, 1.0}) {
        SCOPED_TRACE(progress);
        QWidget host;
        host.resize(300, 26);
        auto* waveform = new ScrubberWaveform(&host);
        waveform->resize(300, 26);
        waveform->setBars(stored);
        waveform->setProgress(progress);
        waveform->setScrubIntensity(1);
        QImage shown(600, 52, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(2);
        shown.fill(Qt::transparent);
        host.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage expected(600, 52, QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(2);
        expected.fill(Qt::transparent);
        {
            // The reference picture: each bar of the layout drawn singly. The pen is off because
            // an outline would widen the bars, and the inner scope ends the painter before the
            // pixels are read.
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            const QColor played =
                MeetingStyle::color(MeetingStyle::Color::waveformPlayed).resolved(waveform->palette());
            const QColor unplayed =
                MeetingStyle::color(MeetingStyle::Color::waveformUnplayed).resolved(waveform->palette());
            const ScrubberWaveform::Shape shape;
            for (const auto& bar : ScrubberWaveform::layout(300, 26, stored, progress, 1, shape)) {
                painter.setBrush(bar.played ? played : unplayed);
                // A radius of half the bar's width gives the bars fully round ends.
                painter.drawRoundedRect(bar.rect, shape.barWidth / 2, shape.barWidth / 2);
            }
        }
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (std::abs(qAlpha(shown.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 8)
                    ++differing;
        EXPECT_LT(differing, 20);
    }
}

TEST_F(PlaybackPillTest, TheLensGrowsTheBarsAtThePlayhead)
{
    const std::vector<double> flat(50, 0.4);
    const auto rest = ScrubberWaveform::layout(250, 26, flat, 0.5, 0);
    const auto lens = ScrubberWaveform::layout(250, 26, flat, 0.5, 1);
    // Progress 0.5 of 250 points puts the playhead at 125, and bar 50 starts at 50 * 2.5 = 125,
    // right under the peak of the lens.
    const std::size_t atPlayhead = 50; // x = 125
    EXPECT_NEAR(lens[atPlayhead].rect.height(), rest[atPlayhead].rect.height() * 1.5, 0.01);
    EXPECT_NEAR(lens[0].rect.height(), rest[0].rect.height(), 0.01) << "far bars keep their height";
    EXPECT_NEAR(lens[atPlayhead].rect.center().y(), 13, 1e-6) << "grown about the middle";
    // Tall bars grown by the same factor would outgrow the canvas, so this checks the limit on
    // their height.
    const auto tall = ScrubberWaveform::layout(250, 26, std::vector<double>(50, 0.9), 0.5, 1);
    EXPECT_LE(tall[atPlayhead].rect.height(), 26) << "never taller than the canvas";
}

// The elapsed time ("0:00") reads at 4.5:1 as drawn on the pill's tint over
// the meeting surface, light and dark.
TEST_F(PlaybackPillTest, TheElapsedTimeReadsAtFourAndAHalfToOne)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        const QColor surface = MeetingStyle::color(MeetingStyle::Color::surface, scheme);
        const QColor tint = MeetingStyle::color(MeetingStyle::Color::pillTint, scheme);
        // The tint is partly transparent, so the colour behind the text is worked out channel by
        // channel as tint * a + surface * (1 - a). The host is filled with that result, and the
        // contrast is measured on the picture, not on the nominal colours.
        const double a = tint.alphaF();
        const QColor ground = QColor::fromRgbF(float(tint.redF() * a + surface.redF() * (1 - a)),
                                               float(tint.greenF() * a + surface.greenF() * (1 - a)),
                                               float(tint.blueF() * a + surface.blueF() * (1 - a)));
        QWidget host;
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, ground);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        auto& model = pillModel(120);
        auto* pill = new PlaybackPill(model, &host);
        pill->resize(400, PlaybackPill::kHeight);
        host.resize(400, PlaybackPill::kHeight);
        host.show();
        QApplication::processEvents();
        ASSERT_EQ(pill->timeLabel().text(), QStringLiteral("0:00"));
        const QImage picture = host.grab().toImage();
        // The label's place is mapped into the host, because the picture was taken of the host and
        // not of the pill.
        const QRect time(pill->timeLabel().mapTo(&host, QPoint()), pill->timeLabel().size());
        EXPECT_GE(velm::test::glyphContrast(picture, time), 4.5);
    }
}

TEST_F(PlaybackPillTest, ADragSendsClampedSeeksAndItsEndCommits)
{
    auto& model = pillModel(120);
    PlaybackPill pill(model);
    pill.resize(400, PlaybackPill::kHeight);
    pill.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pill));
    ScrubberWaveform& waveform = pill.waveform();
    QTest::mousePress(&waveform, Qt::LeftButton, {}, QPoint(waveform.width() / 2, 10));
    EXPECT_TRUE(model.scrubbing());
    // The middle of 120 s is 60 s. The tolerance is the time one pixel stands for, since a press
    // lands on whole pixels.
    EXPECT_NEAR(model.playbackPosition().playhead(), 60, 120.0 / waveform.width());
    // Built by hand to carry the held left button at a point 80 points past the right edge. The
    // playhead must stop at the duration, and no seek is committed yet.
    QMouseEvent beyond(QEvent::MouseMove, QPointF(waveform.width() + 80, 10), waveform.mapToGlobal(QPointF(0, 0)),
                       Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&waveform, &beyond);
    EXPECT_DOUBLE_EQ(model.playbackPosition().playhead(), 120);
    EXPECT_EQ(model.seekPulse(), 0) << "drag positions only move the playhead";
    // Released left of the widget, the drag ends at 0 and commits once, however many moves came
    // before.
    QTest::mouseRelease(&waveform, Qt::LeftButton, {}, QPoint(-30, 10));
    EXPECT_FALSE(model.scrubbing());
    EXPECT_DOUBLE_EQ(model.playbackPosition().playhead(), 0);
    EXPECT_EQ(model.seekPulse(), 1);
}

TEST_F(PlaybackPillTest, TheKeyboardAndAssistiveToolsSeekInFiveSecondSteps)
{
    auto& model = pillModel(100);
    PlaybackPill pill(model);
    pill.resize(400, PlaybackPill::kHeight);
    ScrubberWaveform& waveform = pill.waveform();
    EXPECT_TRUE(waveform.focusPolicy() & Qt::TabFocus) << "reachable with the keyboard";

    struct Step {
        Qt::Key key;
        double playhead;
    };
    // The recording lasts 100 s. Left at 0 and Up at 100 stay where they are, but they still
    // commit a seek, so the pulse count grows by one with each key.
    const std::vector<Step> steps{{Qt::Key_Right, 5}, {Qt::Key_Right, 10}, {Qt::Key_Left, 5}, {Qt::Key_Left, 0},
                                  {Qt::Key_Left, 0},  {Qt::Key_End, 100},  {Qt::Key_Up, 100}, {Qt::Key_Home, 0}};
    int pulses = 0;
    for (const auto& step : steps) {
        QTest::keyClick(&waveform, step.key);
        EXPECT_NEAR(model.playbackPosition().playhead(), step.playhead, 1e-9) << step.key;
        EXPECT_EQ(model.seekPulse(), ++pulses) << "every key commits its seek";
    }

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&waveform);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    // Assistive tools see the position as a fraction of the duration: 0.25 of 100 s is 25 s, read
    // out as "0:25 of 1:40". The increase action adds the same 5 s as an arrow key, and 7.0 is cut
    // to the end.
    value->setCurrentValue(0.25);
    EXPECT_NEAR(model.playbackPosition().playhead(), 25, 1e-9);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.25);
    EXPECT_EQ(accessible->text(QAccessible::Value), "0:25 of 1:40");
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(model.playbackPosition().playhead(), 30, 1e-9);
    value->setCurrentValue(7.0);
    EXPECT_NEAR(model.playbackPosition().playhead(), 100, 1e-9) << "clamped to the end";
}

// The position slider shows where the keyboard is: a ring when Tab brings
// the focus, none when a click does.
TEST_F(PlaybackPillTest, TheWaveformShowsAFocusRingWhenTabbedTo)
{
    auto& model = pillModel(100);
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* pill = new PlaybackPill(model, &window);
    before->setGeometry(0, 0, 80, 24);
    pill->setGeometry(10, 40, 400, PlaybackPill::kHeight);
    window.resize(440, 40 + PlaybackPill::kHeight + 20);
    window.show();
    // Keyboard focus needs an active window, so the window is activated before the first focus
    // request.
    QApplication::setActiveWindow(&window);
    ScrubberWaveform& waveform = pill->waveform();
    before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }));
    // Other controls may come before the waveform in the tab order, so Tab is pressed repeatedly,
    // at most 10 times so that an unreachable waveform ends in a failure and not in an endless
    // loop.
    for (int press = 0; press < 10 && !waveform.hasFocus(); ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(waveform.hasFocus()) << "Tab never reached the waveform";
    const KitFocusRing* ring = KitFocusRing::of(&waveform);
    ASSERT_NE(ring, nullptr) << "the waveform has no focus ring";
    EXPECT_TRUE(waitUntil([&] { return ring->isShown(); }));
    // Moves the focus away first, so that the click below has to bring it back and the ring's
    // absence says something about clicks.
    before->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(waitUntil([&] { return !ring->isShown(); }));
    QTest::mouseClick(&waveform, Qt::LeftButton, {}, QPoint(20, waveform.height() / 2));
    EXPECT_TRUE(waitUntil([&] { return waveform.hasFocus(); }));
    EXPECT_FALSE(ring->isShown()) << "a click shows no ring";
}

TEST_F(PlaybackPillTest, TheTimeLabelKeepsItsWidthWhilePlaying)
{
    // The placeholder follows the length of the recording: 754 s is 12:34 and needs five
    // characters, 3723 s is 1:02:03 and needs the hour form.
    EXPECT_EQ(PlaybackPill::timePlaceholder(754), "00:00");
    EXPECT_EQ(PlaybackPill::timePlaceholder(3723), "0:00:00");
    auto& model = pillModel(754);
    PlaybackPill pill(model);
    pill.resize(400, PlaybackPill::kHeight);
    const int width = pill.timeLabel().width();
    // The texts grow from 0:00 over 0:09 and 1:11 to 12:34. The width is that of the longest form
    // from the start, so the waveform beside the label does not shift during playback.
    for (double at : {0.0, 9.0, 71.0, 754.0}) {
        model.playback().scrub(at);
        EXPECT_EQ(pill.timeLabel().width(), width) << at;
    }
    EXPECT_EQ(pill.timeLabel().text(), "12:34");
    EXPECT_GE(width, QFontMetrics(pill.timeLabel().font()).horizontalAdvance(QStringLiteral("00:00")));
}

TEST_F(PlaybackPillTest, TheButtonsFollowTheModel)
{
    auto& model = pillModel(60);
    PlaybackPill pill(model);
    EXPECT_EQ(pill.playButton().accessibleName(), "Play playback");
    pill.playButton().click();
    EXPECT_TRUE(model.isPlaying());
    EXPECT_EQ(pill.playButton().accessibleName(), "Pause playback");
    EXPECT_EQ(pill.playButton().symbol(), "pause.fill");
    QStringList speeds;
    for (int i = 0; i < 3; ++i) {
        pill.speedButton().click();
        speeds << pill.speedButton().text();
    }
    // The speed starts at 1 and goes round, so the third click is back at the beginning.
    EXPECT_EQ(speeds, QStringList({"1.5\u00D7", "2\u00D7", "1\u00D7"}));
    QTest::keyClick(&pill.playButton(), Qt::Key_Return);
    EXPECT_FALSE(model.isPlaying()) << "Return acts as a click";
    // Without playable audio the play button is switched off, but a speed can still be chosen.
    model.setPlaybackUnavailable(true);
    EXPECT_FALSE(pill.playButton().isEnabled());
    EXPECT_TRUE(pill.speedButton().isEnabled());
}

TEST_F(PlaybackPillTest, ThePresentedMeetingsMiniWaveformPlaysItsScript)
{
    MeetingPillWaveform live; // silent: none of the bars below come from it
    auto& model = makeModel(true, true);
    MiniWaveform mini(model, live);
    mini.setReducedMotion(false);
    const QImage first = mini.grab().toImage();
    advance(0.2);
    const QImage second = mini.grab().toImage();
    EXPECT_NE(first, second) << "the script moves on";
    // The same silent levels drawn for a model that is not presented. A different picture shows
    // that the bars above came from the script.
    MiniWaveform silentLive(makeModel(true), live);
    EXPECT_NE(second, silentLive.grab().toImage());

    mini.setReducedMotion(true);
    const QImage still = mini.grab().toImage();
    advance(0.5);
    EXPECT_EQ(mini.grab().toImage(), still) << "held still while reduced motion is on";
}

TEST_F(PlaybackPillTest, TheMiniWaveformDimsAndFlattensWhileMuted)
{
    MeetingPillWaveform levels;
    // Fixed timestamps 100 ms apart, independent of the real time, fill the waveform with sound so
    // that muting has something to flatten.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(0, utcZone());
    for (int step = 0; step < 8; ++step)
        levels.update(0.3f, 0.3f, start.addMSecs(step * 100));
    auto& model = makeModel(true);
    MiniWaveform mini(model, levels);
    EXPECT_DOUBLE_EQ(mini.paintedOpacity(), 1.0);
    const QImage speaking = mini.grab().toImage();
    model.setMicMuted(true);
    EXPECT_DOUBLE_EQ(mini.paintedOpacity(), 0.45);
    const QImage muted = mini.grab().toImage();
    EXPECT_NE(speaking, muted);
    model.setMicMuted(false);
    // Unmuted again before the pause, so that the next picture shows the effect of pausing alone,
    // without the dimming.
    model.setIsRecordingPaused(true);
    const QImage paused = mini.grab().toImage();
    MeetingPillWaveform silent;
    // The pause is lifted before the comparison picture is taken, so its flat bars come from the
    // silent levels and not from the pause itself.
    model.setIsRecordingPaused(false);
    MiniWaveform quiet(model, silent);
    EXPECT_EQ(paused, quiet.grab().toImage()) << "paused shows the flat bars of silence";
}

} // namespace
} // namespace velm::test
