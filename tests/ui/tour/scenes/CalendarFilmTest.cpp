/*
 * Runs the calendar film in a widget and checks its phases, its frame clock and its pixels. Tests
 * of the playback show the holder and wait for phases; tests of single pictures pin the film with
 * holdAt and draw it with renderFrame, without waiting. The held phase decides what is in the
 * picture, and the time given to renderFrame decides how far a movement or fade has come. At scale
 * 1 the zoom starts at 0.9 s, the popover opens at 1.65 s, the switch starts at 2.65 s and the
 * film is filled at 3.25 s.
 */
#include "ui/tour/scenes/CalendarFilm.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "support/EventLoop.h"
#include "ui/history/MeetingCalendarDetails.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/tour/scenes/MockCalendarWindow.h"
#include "ui/tour/scenes/TourFrameClock.h"

#include "TourSceneSample.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// A film at 640 points inside a parent that sets the duration scale.
struct FilmOnScreen {
    QWidget holder;
    // Owned by holder through Qt's parent link, so it is never deleted here.
    CalendarFilm* film;
    explicit FilmOnScreen(double scale, DesktopAppWindowContent sample = test::tourSceneSample())
    {
        // Set before the film is made, so the scale is already there whenever the film looks it up
        // on its parent.
        holder.setProperty(OnboardingStepEntrance::kDurationScaleProperty, scale);
        QPalette light;
        light.setColor(QPalette::Window, QColor(246, 246, 246));
        holder.setPalette(light);
        film = new CalendarFilm(std::move(sample), nullptr, &holder);
        film->setLocaleName(QStringLiteral("en_US"));
        film->setGeometry(0, 0, 640, 266);
        holder.resize(640, 266);
    }
};

QList<CalendarFilmPhase> phasesOf(const QSignalSpy& spy)
{
    // Each recorded call is a list of the signal's arguments; the phase is the first one.
    QList<CalendarFilmPhase> phases;
    for (const QList<QVariant>& call : spy)
        phases << call.at(0).value<CalendarFilmPhase>();
    return phases;
}

TEST(CalendarFilm, PlaysItsPhasesInOrderAndStopsTheClockAtTheEnd)
{
    FilmOnScreen scene(0.25);
    // Both spies must exist before the holder is shown: showing starts the film, and the first
    // phase, calendar, would otherwise be missed.
    QSignalSpy phases(scene.film, &CalendarFilm::phaseChanged);
    QSignalSpy running(&scene.film->clock(), &TourFrameClock::runningChanged);
    scene.holder.show();
    ASSERT_TRUE(test::waitUntil([&] { return scene.film->phase() == CalendarFilmPhase::filled; }));
    EXPECT_EQ(phasesOf(phases), (QList<CalendarFilmPhase>{CalendarFilmPhase::calendar, CalendarFilmPhase::zoomed,
                                                          CalendarFilmPhase::opened, CalendarFilmPhase::handedOff,
                                                          CalendarFilmPhase::filled}));
    // The clock ran for the zoom and the switch, and rests now.
    ASSERT_GE(running.count(), 2);
    EXPECT_TRUE(running.first().at(0).toBool());
    EXPECT_FALSE(running.last().at(0).toBool());
    EXPECT_FALSE(scene.film->clock().isRunning());
    EXPECT_GT(scene.film->clock().frameCount(), 0);
    EXPECT_TRUE(scene.film->appWindow().card()->handedOver());
    EXPECT_TRUE(scene.film->appWindow().card()->isRevealed());
    const qint64 framesAtRest = scene.film->clock().frameCount();
    // A frame delivered by hand to a resting clock must not be counted, or a late one could still
    // move the finished film.
    scene.film->clock().deliverFrame();
    EXPECT_EQ(scene.film->clock().frameCount(), framesAtRest);
}

/// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints.
        return false;
    }
};

TEST(CalendarFilm, RedrawsWhileTheCardsTimeArrives)
{
    FilmOnScreen scene(1);
    // The switch began at 2.65 s and takes 0.6 s, so 0.55 s of it are over and its progress is
    // about 0.998. Holding the film here leaves the card's own animation to ask for the repaints.
    scene.film->holdAt(3.2); // the switch nearly done
    scene.holder.show();
    PaintCounter counter;
    scene.film->installEventFilter(&counter);
    MeetingCalendarDetails* card = scene.film->appWindow().card();
    // -1 means the time has not arrived yet, which keeps that apart from an arrival before the
    // first paint.
    int paintsAtArrival = -1;
    QObject::connect(card, &MeetingCalendarDetails::arrivalChanged, &counter, [&](qreal arrival) {
        if (arrival >= 1)
            paintsAtArrival = counter.paints;
    });
    card->setHandedOver(true);
    card->setRevealed(true);
    // One more paint is needed after arrival reaches 1. Without it the film would keep showing the
    // time partly faded in.
    ASSERT_TRUE(test::waitUntil([&] { return paintsAtArrival >= 0 && counter.paints > paintsAtArrival; }));
}

TEST(CalendarFilm, WithReducedMotionItCutsFromTheCalendarToTheEnd)
{
    ScriptedMotionPreference still(false);
    ReducedMotion::shared().setSource(&still);
    // The motion source is shared by the whole process and points at a local object. The guard
    // resets it even when an ASSERT returns early, and before that object is destroyed.
    const auto restore = qScopeGuard([] { ReducedMotion::shared().setSource(nullptr); });
    FilmOnScreen scene(0.25);
    QSignalSpy phases(scene.film, &CalendarFilm::phaseChanged);
    scene.holder.show();
    ASSERT_TRUE(test::waitUntil([&] { return scene.film->phase() == CalendarFilmPhase::filled; }));
    EXPECT_EQ(phasesOf(phases), (QList<CalendarFilmPhase>{CalendarFilmPhase::calendar, CalendarFilmPhase::filled}));
    // The cut needs no movement, so the frame clock never ran.
    EXPECT_EQ(scene.film->clock().frameCount(), 0);

    // Switching the setting starts the film over, now with motion.
    phases.clear();
    still.setAnimationsEnabled(true);
    // Five changes make a full run: calendar, zoomed, opened, handedOff and filled.
    const bool replayed = test::waitUntil([&] { return phases.size() == 5; });
    ReducedMotion::shared().setSource(nullptr);
    ASSERT_TRUE(replayed);
    EXPECT_EQ(phasesOf(phases).first(), CalendarFilmPhase::calendar);
    EXPECT_EQ(scene.film->phase(), CalendarFilmPhase::filled);
}

TEST(CalendarFilm, HidingTheFilmStopsItsScriptAndClock)
{
    // At scale 1 the clock runs for 0.45 s from the start of the zoom. That leaves time to hide
    // the film while the clock is still going; at 0.25 it would be 0.1125 s.
    FilmOnScreen scene(1);
    scene.holder.show();
    ASSERT_TRUE(test::waitUntil([&] { return scene.film->phase() == CalendarFilmPhase::zoomed; }));
    EXPECT_TRUE(scene.film->clock().isRunning());
    scene.holder.hide();
    EXPECT_FALSE(scene.film->clock().isRunning());
    EXPECT_FALSE(scene.film->isPlaying());
}

bool isEventRed(const QImage& image, QPointF point)
{
    const QColor pixel = image.pixelColor(point.toPoint());
    const QColor red = MockCalendarWindow::eventColor(ColorScheme::light);
    // Each channel may be off by up to 13, which leaves room for the blending that scaling brings.
    return qAbs(pixel.red() - red.red()) < 14 && qAbs(pixel.green() - red.green()) < 14 &&
           qAbs(pixel.blue() - red.blue()) < 14;
}

TEST(CalendarFilm, TheZoomedEventSitsAtY112AndItsPopoverNeedsTheCardsLines)
{
    FilmOnScreen scene(1);
    scene.film->holdAt(1.64); // fully zoomed, before the popover
    const CalendarFilmLayout layout = scene.film->filmLayout();
    // Ten seconds after its start the zoom is long complete. The phase stays zoomed all the same,
    // because holdAt set it and the time given here does not advance it.
    const QImage zoomed = scene.film->renderFrame(scene.film->motion().zoomedAt.value_or(0) + 10, 1);
    // The popover starts 6 right of the event's left edge, so this column lies 106 points inside
    // the event.
    const qreal x = layout.popoverFrame.left() + 100;
    EXPECT_TRUE(isEventRed(zoomed, QPointF(x, 112)));
    // The block is 21 × k × 2.6 (about 35.5) points tall, centred on 112.
    EXPECT_TRUE(isEventRed(zoomed, QPointF(x, 112 - 15)));
    // The block reaches about 17.8 points either way from 112, from 94.2 to 129.8. So 97 and 127
    // are inside it, 91 and 133 outside.
    EXPECT_TRUE(isEventRed(zoomed, QPointF(x, 112 + 15)));
    EXPECT_FALSE(isEventRed(zoomed, QPointF(x, 112 - 21)));
    EXPECT_FALSE(isEventRed(zoomed, QPointF(x, 112 + 21)));

    // Opened: the popover covers its frame.
    const QPointF inside = layout.popoverFrame.center();
    scene.film->holdAt(2.2);
    EXPECT_EQ(scene.film->phase(), CalendarFilmPhase::opened);
    EXPECT_NE(scene.film->renderFrame(2.2, 1).pixelColor(inside.toPoint()), zoomed.pixelColor(inside.toPoint()));

    // The popover fades in over 0.2 s from the moment it opens (1.65 s).
    scene.film->holdAt(1.65);
    // At 1.68 s the fade is 0.03 s old, 15 percent of its 0.2 s, so the pixel must differ both
    // from the bare calendar and from the open popover.
    const QColor opening = scene.film->renderFrame(1.68, 1).pixelColor(inside.toPoint());
    const QColor open = scene.film->renderFrame(2.0, 1).pixelColor(inside.toPoint());
    EXPECT_NE(opening, open);
    EXPECT_NE(opening, zoomed.pixelColor(inside.toPoint()));
    EXPECT_EQ(open, scene.film->renderFrame(2.2, 1).pixelColor(inside.toPoint()));

    // A card without names publishes two lines only: no popover is drawn.
    DesktopAppWindowContent nameless = test::tourSceneSample();
    nameless.speakerNames.clear();
    FilmOnScreen bare(1, nameless);
    bare.film->holdAt(1.64);
    const QImage bareZoomed = bare.film->renderFrame(10, 1);
    bare.film->holdAt(2.2);
    EXPECT_EQ(bare.film->phase(), CalendarFilmPhase::opened);
    // The phase is opened as usual, yet the pixel is still the calendar's: missing lines suppress
    // the popover without holding up the film.
    EXPECT_EQ(bare.film->renderFrame(2.2, 1).pixelColor(inside.toPoint()), bareZoomed.pixelColor(inside.toPoint()));
}

TEST(CalendarFilm, TheAppWindowShowsFourLinesAndHighlightsOnlyMeetings)
{
    DesktopAppWindowContent sample = test::tourSceneSample();
    ASSERT_EQ(sample.segments.size(), 5u);
    DesktopAppWindow window(sample);
    window.setFilmLayout(CalendarFilmLayout::forWidth(640));
    EXPECT_EQ(window.shownSegmentCount(), 4);
    sample.segments.resize(2);
    EXPECT_EQ(DesktopAppWindow(sample).shownSegmentCount(), 2);

    // Down the sidebar's right part, past the labels, only one row has a fill.
    const QImage image = window.render(1, ColorScheme::dark);
    // This point is the reference for the whole scan, so it must lie outside any highlight.
    const QColor background = image.pixelColor(170, 40);
    QList<QPair<int, int>> runs;
    for (int y = 40; y < image.height() - 2; ++y) {
        const bool filled = image.pixelColor(165, y) != background;
        // A filled pixel right below the last run extends it; one after a gap starts a new run.
        // Rows 100 to 103 and 110 would give two runs, 100 to 103 and 110 to 110.
        if (filled && (runs.isEmpty() || runs.last().second != y - 1))
            runs.append({y, y});
        else if (filled)
            runs.last().second = y;
    }
    // Fatal on failure, because runs.first() below needs an entry.
    ASSERT_EQ(runs.size(), 1);
    const QList<DesktopAppWindow::NavigationRow> rows = DesktopAppWindow::navigationRows();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.selected; }), 1);
    EXPECT_TRUE(rows.at(1).selected);
    // The highlight lies in the second row, below the first and its gap.
    EXPECT_GT(runs.first().first, 32 + 18 + 19 + 16 + 10 - 2);
}

} // namespace
} // namespace velm
