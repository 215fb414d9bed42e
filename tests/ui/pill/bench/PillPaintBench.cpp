// Paint cost of the recorder pill while its level bars animate: the
// recording pill, hovered (15 bars, wide), painted at a scale of 2 after each
// 0.15 s level tick and through each bar animation. Prints the median and
// the 99th percentile per frame, in wall time and in the thread's CPU time
// (which a loaded machine does not inflate), then the process's CPU share
// while a dictation's pill runs on real timers for ten seconds, and the
// repaints of an idle pill. Run by hand; not part of CTest.
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/PillWaveform.h"
#include "ui/pill/RecorderPillState.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include "../../../support/BenchFigure.h"

using namespace velm;

namespace {

class IdleMeeting final : public MeetingPillSource {
public:
    State state() const override { return State::idle; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    bool discardOnFinish() const override { return false; }
    bool isWindowVisible() const override { return false; }
    bool isWindowFocused() const override { return false; }
    bool isModalPresented() const override { return false; }
    Levels levels() const override { return {}; }
    void expandMeetingWindowFromPill() override {}
    void clearApplicationToRestore() override {}
    void armMeetingGenie(bool) override {}
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

std::vector<int> levelsAt(int tick)
{
    std::vector<int> levels;
    for (int i = 0; i < 100; ++i)
        levels.push_back(int(10 + 20 * std::abs(std::sin((tick + i) * 0.3))));
    return levels;
}

/// Levels as speech gives them: the loudness rises and falls with the
/// syllables, so every bar moves at every tick.
std::vector<int> speechLevelsAt(int tick)
{
    std::vector<int> levels;
    const double loudness = std::abs(std::sin(tick * 0.9));
    for (int i = 0; i < 100; ++i)
        levels.push_back(int(4 + 46 * loudness * (0.5 + 0.5 * std::abs(std::sin(i * 1.7 + tick * 0.6)))));
    return levels;
}

/// Runs the event loop for `ms` as the application does (QTest::qWait
/// would wake every 10 ms and add its own CPU time).
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Counts the paints of a widget and its children.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

/// Shows a dictation's pill on real timers for `seconds`, feeding levels
/// every 0.15 s; returns the process's CPU time as a share of one core and
/// counts the paints of the view and of its children in `paints`.
double dictationCpuShare(int seconds, const std::function<std::vector<int>(int)>& levelsAtTick,
                         PaintCounter& viewPaints, PaintCounter& childPaints)
{
    RecorderPillState state;
    IdleMeeting meeting;
    NotificationCenter bus;
    DynamicRecorder recorder({state, meeting, bus, DelayScheduler::qtTimers(),
                              [] { return QList<QRectF>{QRectF(0, 0, 1440, 875)}; }, nullptr, nullptr});
    state.setSnapPointID(20);
    recorder.show();
    state.setRecordingState(RecordingState::recording);
    runEventLoop(1000);
    int tick = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] { state.setLevels(levelsAtTick(++tick)); });
    feed.start(150);
    recorder.view()->installEventFilter(&viewPaints);
    for (QWidget* child : recorder.view()->findChildren<QWidget*>())
        child->installEventFilter(&childPaints);
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuMs();
    runEventLoop(seconds * 1000);
    return (processCpuMs() - cpuBefore) / double(wall.elapsed()) * 100;
}

/// Paints of an idle pill that is not hovered, over `seconds` on real timers.
int idleRepaints(int seconds)
{
    RecorderPillState state;
    IdleMeeting meeting;
    NotificationCenter bus;
    DynamicRecorder recorder({state, meeting, bus, DelayScheduler::qtTimers(),
                              [] { return QList<QRectF>{QRectF(0, 0, 1440, 875)}; }, nullptr, nullptr});
    state.setSnapPointID(20);
    recorder.show();
    runEventLoop(4000); // the entrance settles
    PaintCounter counter;
    recorder.view()->installEventFilter(&counter);
    for (QWidget* child : recorder.view()->findChildren<QWidget*>())
        child->installEventFilter(&counter);
    runEventLoop(seconds * 1000);
    return counter.paints;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecorderPillState state;
    IdleMeeting meeting;
    NotificationCenter bus;
    test::ManualScheduler time;
    DynamicRecorder recorder(
        {state, meeting, bus, time, [] { return QList<QRectF>{QRectF(0, 0, 1440, 875)}; }, nullptr, nullptr});
    state.setSnapPointID(20);
    recorder.show();
    state.setRecordingState(RecordingState::recording);
    recorder.viewModel()->setHovering(true);
    time.advance(1);
    recorder.view()->settleMotion();

    PillView& view = *recorder.view();
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    // Where the time goes: the view's own painting and each child's.
    std::vector<std::pair<QString, std::vector<double>>> parts;
    parts.push_back({QStringLiteral("the pill body"), {}});
    for (QWidget* child : view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            parts.push_back({QString::fromLatin1(child->metaObject()->className()), {}});
    for (int tick = 0; tick < 200; ++tick) {
        state.setLevels(levelsAt(tick));
        QTest::qWait(PillWaveformBars::kTickMs / 3);
        image.fill(Qt::transparent);
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        frames.push_back(timer.nsecsElapsed() / 1e6);
        cpuFrames.push_back(threadCpuMs() - cpuStart);

        image.fill(Qt::transparent);
        timer.restart();
        view.render(&image, QPoint(), QRegion(), {});
        parts[0].second.push_back(timer.nsecsElapsed() / 1e6);
        std::size_t index = 1;
        for (QWidget* child : view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible() || index >= parts.size())
                continue;
            timer.restart();
            child->render(&image, child->pos(), QRegion(), QWidget::DrawChildren);
            parts[index++].second.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    std::sort(frames.begin(), frames.end());
    std::printf("pill paint at scale 2 over %zu frames: median %.3f ms, 99th percentile %.3f ms\n", frames.size(),
                frames[frames.size() / 2], frames[frames.size() * 99 / 100]);
    velm::bench::benchFigure("pill-paint-2x-median", frames[frames.size() / 2], "ms");
    velm::bench::benchFigure("pill-paint-2x-p99", frames[frames.size() * 99 / 100], "ms");
    std::sort(cpuFrames.begin(), cpuFrames.end());
    std::printf("  in CPU time: median %.3f ms, 99th percentile %.3f ms\n", cpuFrames[cpuFrames.size() / 2],
                cpuFrames[cpuFrames.size() * 99 / 100]);
    for (auto& [name, times] : parts) {
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        std::printf("  %s alone: median %.3f ms\n", qPrintable(name), times[times.size() / 2]);
    }
    const std::pair<const char*, std::vector<int> (*)(int)> feeds[] = {{"speech-like levels", &speechLevelsAt},
                                                                       {"levels whose peaks stay", &levelsAt}};
    for (const auto& [name, feed] : feeds) {
        PaintCounter viewPaints;
        PaintCounter childPaints;
        const double share = dictationCpuShare(10, feed, viewPaints, childPaints);
        std::printf("CPU during a dictation's pill (10 s, %s every 0.15 s): %.2f %% of one core\n", name, share);
        velm::bench::benchFigure((std::string("dictation pill cpu ") + name).c_str(), share, "%-core");
        std::printf("  paints per second: the view %.1f, its children %.1f\n", viewPaints.paints / 10.0,
                    childPaints.paints / 10.0);
    }
    const int idle = idleRepaints(5);
    std::printf("repaints of an idle pill that is not hovered, over 5 s: %d\n", idle);
    velm::bench::benchFigure("idle-pill-repaints-over-5s", idle, "repaints");
    return 0;
}
