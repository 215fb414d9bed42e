// Timings of the feature announcement, the inline video and the onboarding
// toast overlay against their budgets. Run by hand, under Xvfb or on a
// desktop (QT_QPA_PLATFORM=xcb); needs ffmpeg for the clip. Not a test.
#include "modes/FeatureAnnouncementActions.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "ui/announcements/FeatureAnnouncementWindowController.h"
#include "ui/announcements/OnboardingToastOverlay.h"
#include "ui/content/video/InlineVideoView.h"
#include "ui/motion/MotionClock.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// User and system time together, in seconds: 1 s 250000 µs of user time and 500000 µs of system
// time give 1.75.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // every thread of the process, decoders included
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Runs the event loop idle (no busy waiting: the CPU share must be the video's).
void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Notes the time of the first paint of a widget.
class FirstPaint : public QObject {
public:
    // Not owned, and read at the first paint, so it must be set and running before the filter is
    // installed.
    QElapsedTimer* clock = nullptr;
    // Milliseconds on that clock; negative means no paint has come yet.
    double at = -1;
    // A filter runs before the widget handles the event, so this is the moment painting begins.
    // Later paints leave the value alone, and the base class lets the event through, so the widget
    // still draws.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = double(clock->nsecsElapsed()) / 1e6;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // The base name has to match the announcement's videoResource, "main", with this folder as the
    // videoFolder.
    const QString clip = folder.filePath(QStringLiteral("main.mp4"));
    // Blocks until ffmpeg ends. The result is negative if it cannot start or crashes, so the check
    // for non-zero covers those cases as well as an error exit.
    const int made =
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=d=2:s=514x378:r=30"), QStringLiteral("-c:v"),
                           QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip});
    if (made != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    // Announcement: show to first painted frame, then to the first video frame.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    FeatureAnnouncementActions actions{{bus, {}, {}, {}}};
    QElapsedTimer clock;
    double firstVideoFrame = -1;
    FeatureAnnouncementView::Setup setup;
    setup.videoFolder = QDir(folder.path());
    // Wraps the usual player to note its first frame. The lambdas hold references to the clock and
    // to firstVideoFrame, so both are declared before the controller.
    setup.makePlayer = [&](const QString& path, bool loops) {
        auto player = makeMediaVideoPlayer(path, loops);
        QObject::connect(player.get(), &VideoPlayer::frameChanged, [&] {
            if (firstVideoFrame < 0)
                firstVideoFrame = double(clock.nsecsElapsed()) / 1e6;
        });
        return player;
    };
    FeatureAnnouncementWindowController controller{{defaults, actions, nullptr, setup, [] { return false; }}};
    FeatureAnnouncement announcement;
    announcement.id = QStringLiteral("bench");
    announcement.videoResource = QStringLiteral("main");
    announcement.videoSize = 100;
    announcement.videoLoops = true;
    announcement.title = QStringLiteral("Meet K4");
    announcement.message = QStringLiteral("Faster, sharper dictation.");
    announcement.buttonTitle = QStringLiteral("Try it");
    FirstPaint paint;
    paint.clock = &clock;
    // Started before show, so building the view counts towards the time to the first paint.
    clock.start();
    controller.show(announcement);
    controller.view()->installEventFilter(&paint);
    // Waits for both events, handling events in short turns, and gives up after ten seconds so
    // that a video that never plays cannot hang the run.
    while (paint.at < 0 || firstVideoFrame < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > 10000)
            break;
    }
    std::printf("announcement: show to first painted frame %.1f ms (budget 100 ms)\n", paint.at);
    velm::bench::benchAtMost("announcement-show-to-first-frame", paint.at, "ms", 100);
    std::printf("announcement: first painted frame to first video frame %.1f ms\n", firstVideoFrame - paint.at);
    velm::bench::benchFigure("announcement-first-frame-to-video", firstVideoFrame - paint.at, "ms");
    controller.close();
    // Lets the events left over from closing run before the clock is restarted.
    spin(100);
    // Once more, with the media framework loaded.
    FirstPaint warm;
    // A new filter is needed, as the first one keeps its old time; both share the clock, which
    // restart sets back to zero.
    warm.clock = &clock;
    clock.restart();
    controller.show(announcement);
    controller.view()->installEventFilter(&warm);
    while (warm.at < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("announcement: again, show to first painted frame %.1f ms\n", warm.at);
    velm::bench::benchFigure("announcement-again-show-to-first-frame", warm.at, "ms");
    controller.close();
    spin(100);

    // Video decoding: the 514 x 378 clip in a loop, process CPU time over wall time.
    {
        // Scoped so that the window and its player are gone before the toasts are timed.
        QWidget window;
        window.resize(514, 378);
        auto* view = new InlineVideoView(clip, true, Qt::black, &window);
        view->setGeometry(window.rect());
        window.show();
        spin(1000); // past the start-up
        const double cpuStart = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        spin(6000);
        // Processor seconds over wall seconds: 0.3 s of work in 6 s is 0.05, printed as 5.0 %.
        // Several busy threads together could go past 100 %.
        const double share = (cpuSeconds() - cpuStart) / (double(wall.nsecsElapsed()) / 1e9);
        std::printf("video: looping 514x378 costs %.1f %% of one core (budget 10 %%)\n", share * 100);
        velm::bench::benchAtMost("video-loop-cpu", share * 100, "%-core", 10);
    }

    // Toast overlay: one frame of the dismissal with three cards at 2x.
    {
        double now = 100;
        // The motion clock now reads this local variable, so time moves when the code below
        // changes it and stands still while frames are timed. The hook must be removed before the
        // variable goes out of scope.
        setMotionClockForTesting([&now] { return now; });
        OnboardingToastStore store{defaults};
        OnboardingToastManager manager{{defaults, bus, store, [] { return QList<Mode>(); }, {}}};
        OnboardingToastOverlay overlay(OnboardingToastItem::modesToasts() + OnboardingToastItem::vocabularyToasts(),
                                       manager);
        overlay.resize(400, overlay.heightForWidth(400));
        overlay.show();
        now += 1;
        overlay.dismiss(QStringLiteral("modes.create"));
        // Places the dismissal 0.08 after its start; all thirty renders then draw this same
        // moment.
        now += 0.08;
        // Twice the pixels each way, 800 across for a width of 400, while the ratio set next keeps
        // the drawing in the overlay's own coordinates.
        QImage image(overlay.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        double best = 1e9;
        double first = -1;
        for (int i = 0; i < 30; ++i) {
            // Cleared before the timer starts, so the fill is not part of the figure.
            image.fill(Qt::transparent);
            QElapsedTimer timer;
            timer.start();
            overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const double elapsed = double(timer.nsecsElapsed()) / 1e6;
            if (first < 0)
                first = elapsed;
            // The minimum leaves out runs slowed by other work: 9.1, 2.4 and 2.6 ms report 9.1 as
            // the first frame and 2.4 as the best.
            best = std::min(best, elapsed);
        }
        // The first frame of a dismissal draws the cards' pictures that the others reuse.
        std::printf("toasts: the first dismissal frame at 2x %.2f ms\n", first);
        velm::bench::benchFigure("toast-dismissal-first-frame-2x", first, "ms");
        std::printf("toasts: one dismissal frame with three cards at 2x %.2f ms (budget 4 ms)\n", best);
        velm::bench::benchAtMost("toast-dismissal-frame-2x", best, "ms", 4);
        setMotionClockForTesting({});
    }
    return 0;
}
