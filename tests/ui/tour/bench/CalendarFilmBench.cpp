// The calendar film's frame costs at a scene width of 640 points on the
// offscreen platform, and a check that the film costs nothing at rest.
// Run by hand: velm_ui_tour_bench [folder], which also writes the key
// frames of the switch as PNG files into the folder when one is given.
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/tour/scenes/CalendarFilm.h"
#include "ui/tour/scenes/TourFrameClock.h"

#include "../../../support/BenchFigure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velm;

namespace {

DesktopAppWindowContent sample()
{
    DesktopAppWindowContent content;
    content.title = QStringLiteral("Friday lunch");
    content.speakerNames = {QStringLiteral("Maren"), QStringLiteral("Tobin")};
    for (int i = 0; i < 5; ++i) {
        MeetingTranscriptSegment segment;
        segment.id = i;
        segment.speaker.index = i % 2;
        segment.speaker.name = content.speakerNames.at(i % 2);
        segment.start = 7.0 * i;
        segment.text = QStringLiteral("A line of the sample conversation about Friday's team lunch.");
        content.segments.push_back(segment);
    }
    content.eventTime = QStringLiteral("10:15 AM");
    return content;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

/// Renders the film at each time in [from, to) and measures every frame.
Figures measure(CalendarFilm& film, double heldAt, double from, double to, int frames)
{
    film.holdAt(heldAt);
    (void)film.renderFrame(from, 1); // caches
    std::vector<double> costs;
    for (int i = 0; i < frames; ++i) {
        const double t = from + (to - from) * i / frames;
        QElapsedTimer timer;
        timer.start();
        const QImage frame = film.renderFrame(t, 1);
        costs.push_back(timer.nsecsElapsed() / 1e6);
        if (frame.isNull())
            std::printf("empty frame\n");
    }
    std::sort(costs.begin(), costs.end());
    return {costs[costs.size() / 2], costs.back()};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CalendarFilm film(sample());
    film.setLocaleName(QStringLiteral("en_US"));
    film.resize(640, 266);

    // The script's own times at scale 1: zoom 0.9 to 1.35, switch 2.65 to 3.25
    // (its blur above 0.5 from about 2.71 to 3.19).
    const Figures still = measure(film, 0.2, 0.2, 0.2, 60);
    const Figures zoom = measure(film, 1.0, 0.9, 1.35, 60);
    const Figures opened = measure(film, 2.0, 2.0, 2.0, 60);
    const Figures blur = measure(film, 2.7, 2.72, 3.18, 60);
    const Figures rest = measure(film, 3.4, 3.4, 3.4, 60);
    if (argc > 1) {
        film.holdAt(2.7);
        for (const double t : {2.72, 2.8, 2.95, 3.05, 3.18}) {
            const QString name = QStringLiteral("%1/calendar-film-%2.png").arg(QString::fromLocal8Bit(argv[1])).arg(t);
            if (!film.renderFrame(t, 1).save(name))
                std::printf("could not write %s\n", qPrintable(name));
        }
    }
    std::printf("calendar film at 640 pt, one frame (median / worst, ms):\n");
    std::printf("  still %.2f / %.2f, zoom %.2f / %.2f, popover %.2f / %.2f, switch with blur %.2f / %.2f, "
                "rest %.2f / %.2f\n",
                still.median, still.worst, zoom.median, zoom.worst, opened.median, opened.worst, blur.median,
                blur.worst, rest.median, rest.worst);
    bench::benchBelow("calendar-film-zoom-frame", zoom.median, "ms", 8);
    bench::benchBelow("calendar-film-still-frame", still.median, "ms", 8);
    bench::benchBelow("calendar-film-popover-frame", opened.median, "ms", 8);
    bench::benchBelow("calendar-film-blur-frame", blur.median, "ms", 12);
    bench::benchBelow("calendar-film-blur-frame-worst", blur.worst, "ms", 12);

    // Played on screen at a quarter of its durations: once it rests, the
    // frame clock delivers nothing more.
    QWidget holder;
    holder.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 0.25);
    auto* played = new CalendarFilm(sample(), nullptr, &holder);
    played->setGeometry(0, 0, 640, 266);
    holder.resize(640, 266);
    holder.show();
    QElapsedTimer wait;
    wait.start();
    while (played->phase() != CalendarFilmPhase::filled && wait.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    const qint64 framesWhilePlaying = played->clock().frameCount();
    wait.restart();
    while (wait.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    const qint64 framesAtRest = played->clock().frameCount() - framesWhilePlaying;
    std::printf("frames while playing %lld, in the second after %lld, clock running %d\n",
                static_cast<long long>(framesWhilePlaying), static_cast<long long>(framesAtRest),
                int(played->clock().isRunning()));
    bench::benchFigure("calendar-film-frames-while-playing", double(framesWhilePlaying), "frames");
    bench::benchAtMost("calendar-film-frames-at-rest", double(framesAtRest), "frames", 0);
    return 0;
}
