// Costs of the recording window's views against their budgets: the first
// paint after a dictation starts (a plain mode, a realtime mode), the main
// thread's time per streamed update at 20 updates a second, the live
// transcript's first words on screen after an update is taken, its share of
// a core while words stream at speaking pace, its memory (private, PSS and
// RSS beside) during and 30 s after a streaming dictation over the idle figure, and one waveform
// tick painted at a device pixel ratio of 2. Times are the median and the
// worst of their runs, in wall time and in the main thread's CPU time (which
// a loaded machine does not inflate). Run by hand, on an X server so that
// paints reach a real window:
//   xvfb-run -a build/tests/ui/recording/velm_recording_window_bench [--long-dictation|--streaming]
// (--long-dictation: only the per-update cost of a long dictation;
// --streaming: only the share of a core while words stream). Not part of CTest.
#include "ui/kit/DelayScheduler.h"
#include "ui/recording/RealtimeTranscriptView.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"
#include "ui/recording/WaveformView.h"

#include "../../kit/ManualScheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "../../../support/BenchFigure.h"
#include "../../../support/ProcessMemory.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace velm;

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void print(const char* what, const Figures& figures, double budgetMs)
{
    const double m = median(figures.wall);
    std::printf("%-44s median %7.3f ms  worst %7.3f ms  cpu median %7.3f ms  (budget %.1f ms) %s\n", what, m,
                worst(figures.wall), median(figures.cpu), budgetMs, m <= budgetMs ? "ok" : "OVER");
    velm::bench::benchAtMost(what, m, "ms", budgetMs);
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

using Memory = velm::bench::ProcessMemory;

Memory ownMemory()
{
    return velm::bench::processMemory();
}

void printMemory(const char* when, const Memory& now, const Memory& idle)
{
    std::printf("%-40s %s\n%-40s over idle: %s\n", when, velm::bench::describeMemory(now).c_str(), "",
                velm::bench::describeMemory(now.over(idle)).c_str());
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

/// Whether the live transcript has painted characters of its tail: their
/// reveal begun, and the first of them at a tenth of its opacity or more.
class RevealPaintWatch final : public QObject {
public:
    explicit RevealPaintWatch(RealtimeTranscriptView& area) : m_area(area) { area.installEventFilter(this); }
    void arm()
    {
        begun = false;
        visible = false;
        m_since.start();
    }
    bool begun = false;
    bool visible = false;
    double begunMs = 0;
    double visibleMs = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_area.revealedCharacters() == 0)
            return false;
        const double ms = m_since.nsecsElapsed() / 1e6;
        if (!begun) {
            begun = true;
            begunMs = ms;
        }
        if (!visible && RevealAppearance::at(ms).opacity >= 0.1) {
            visible = true;
            visibleMs = ms;
        }
        return false;
    }

private:
    RealtimeTranscriptView& m_area;
    QElapsedTimer m_since;
};

/// Counts paints of a widget and its children.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
};

QString words(int from, int count)
{
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list << QStringLiteral("word%1").arg(i);
    return list.join(QLatin1Char(' '));
}

/// The window with its recording view, as the controller builds it.
struct Window {
    test::ManualScheduler scheduler;
    RecordingViewModel model;
    QWidget frame;
    RecordingView* view = nullptr;
    PaintWatch paints;

    Window()
    {
        view = new RecordingView(model, scheduler, &frame);
        frame.resize(RecordingView::kWidth, 300);
        paints.watch(&frame);
    }

    /// One dictation from the key to the window's first paint; returns its wall and CPU time.
    std::pair<double, double> start(bool realtime)
    {
        model.setRecordingState(RecordingState::ready);
        frame.hide();
        runEventLoop(5);
        paints.watch(&frame);
        paints.painted = false;
        QElapsedTimer wall;
        const double cpu = threadCpuMs();
        wall.start();
        model.setRealtimeOutput(realtime);
        model.setRecordingState(RecordingState::initializing);
        model.setRecordingState(RecordingState::recording);
        frame.show();
        while (!paints.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return {wall.nsecsElapsed() / 1e6, threadCpuMs() - cpu};
    }

    void finish()
    {
        model.setRecordingState(RecordingState::processing);
        model.setResultText(QStringLiteral("The dictated text."));
        model.setRecordingState(RecordingState::complete);
        frame.hide();
        runEventLoop(5);
    }
};

/// A recording window on the application's own timers, for the figures
/// that need the real clock: the reveal runs on the frame ticker, the
/// debounce and the reveal's end on Qt timers.
struct LiveWindow {
    RecordingViewModel model;
    QWidget frame;
    RecordingView* view = nullptr;

    LiveWindow()
    {
        view = new RecordingView(model, DelayScheduler::qtTimers(), &frame);
        frame.resize(RecordingView::kWidth, 300);
        frame.move(0, 0);
        frame.show();
    }
    void start()
    {
        model.setRealtimeOutput(true);
        model.setRecordingState(RecordingState::initializing);
        model.setRecordingState(RecordingState::recording);
    }
    void finish()
    {
        model.setRecordingState(RecordingState::processing);
        model.setResultText(QStringLiteral("The dictated text."));
        model.setRecordingState(RecordingState::complete);
    }
    /// `seconds` of speech: 2.5 words a second, a hypothesis update every
    /// 0.1 s (every fourth one confirms the words so far) and a voice's
    /// input levels every 0.05 s. Returns the process's CPU time in
    /// milliseconds and the wall time it took.
    std::pair<double, double> speak(double seconds)
    {
        int tick = 0;
        int confirmedWords = 0;
        QTimer words;
        words.setInterval(100);
        QObject::connect(&words, &QTimer::timeout, [&] {
            ++tick;
            const int heard = tick / 4;
            if (tick % 4 == 0)
                confirmedWords = heard;
            const QString confirmed = confirmedWords > 0 ? sentence(0, confirmedWords) + QLatin1Char(' ') : QString();
            model.setRealtimeText(confirmed,
                                  sentence(confirmedWords, heard - confirmedWords + 1).left(3 + tick % 4 * 2));
        });
        QTimer levels;
        levels.setInterval(50);
        int level = 0;
        QObject::connect(&levels, &QTimer::timeout, [&] {
            std::vector<int> list;
            for (int i = 0; i < 100; ++i)
                list.push_back(5 + int(30 * std::abs(std::sin((level + i) * 0.2))));
            ++level;
            model.setLevels(std::move(list));
        });
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuMs();
        words.start();
        levels.start();
        runEventLoop(int(seconds * 1000));
        return {processCpuMs() - cpu, wall.nsecsElapsed() / 1e6};
    }
    static QString sentence(int from, int count)
    {
        static const QStringList vocabulary =
            QStringLiteral(
                "seven wild horses jumped over the quiet river at dawn while the village slept and the bells rang")
                .split(QLatin1Char(' '));
        QStringList list;
        for (int i = from; i < from + count; ++i)
            list << vocabulary[i % vocabulary.size()];
        return list.join(QLatin1Char(' '));
    }
};

/// From an update taken by the live transcript (after its debounce) to the
/// first paint that draws its new characters, and to the first paint in
/// which the first of them has faded in to a tenth.
void benchmarkFirstWords(Window& window)
{
    Figures begun;
    Figures visible;
    RealtimeTranscriptView& area = window.view->realtime();
    RevealPaintWatch watch(area);
    for (int i = 0; i < 30; ++i) {
        window.start(true);
        runEventLoop(20);
        window.model.setRealtimeText(QString(), LiveWindow::sentence(i, 3));
        const double cpu = threadCpuMs();
        watch.arm();
        window.scheduler.advance(RealtimeTranscriptView::kDebounceSeconds);
        QElapsedTimer wall;
        wall.start();
        while (!watch.begun && wall.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        begun.wall.push_back(watch.begunMs);
        begun.cpu.push_back(threadCpuMs() - cpu);
        while (!watch.visible && wall.elapsed() < 2000) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        visible.wall.push_back(watch.visibleMs);
        window.finish();
    }
    print("live-transcript-first-words-after-update", begun, 16);
    std::printf("%-44s median %7.3f ms  worst %7.3f ms\n", "  first character a tenth visible", median(visible.wall),
                worst(visible.wall));
    velm::bench::benchFigure("live-transcript-first-character-tenth-visible", median(visible.wall), "ms");
}

/// A long dictation: the main thread's time per update (the update taken
/// after its debounce, and the end of its reveal) with 100, 1,500, 6,000,
/// 12,000 and 24,000 words (some 2.7 hours) settled. At ten updates a second
/// the cost must not grow with the length of what is already on screen.
void benchmarkLongDictation(Window& window)
{
    struct Length {
        int words;
        double budgetMs;
    };
    const Length lengths[] = {{100, 3}, {1500, 3}, {6000, 3}, {12000, 0.5}, {24000, 0.5}};
    std::vector<double> perUpdate;
    RealtimeTranscriptView& area = window.view->realtime();
    for (const Length& length : lengths) {
        window.start(true);
        const int settled = length.words;
        // Arrives at once (over the instant-show threshold), then grows word by word.
        window.model.setRealtimeText(LiveWindow::sentence(0, settled) + QLatin1Char(' '), QString());
        window.scheduler.advance(RealtimeTranscriptView::kDebounceSeconds);
        QCoreApplication::processEvents();
        Figures update;
        for (int i = 0; i < 40; ++i) {
            const QString confirmed = LiveWindow::sentence(0, settled + i) + QLatin1Char(' ');
            const QString hypothesis = LiveWindow::sentence(settled + i, 2);
            QElapsedTimer wall;
            const double cpu = threadCpuMs();
            wall.start();
            window.model.setRealtimeText(confirmed, hypothesis);
            window.scheduler.advance(RealtimeTranscriptView::kDebounceSeconds);
            // The reveal's end settles the tail.
            window.scheduler.advance(2);
            update.wall.push_back(wall.nsecsElapsed() / 1e6);
            update.cpu.push_back(threadCpuMs() - cpu);
            QCoreApplication::processEvents();
        }
        if (!area.plainText().startsWith(LiveWindow::sentence(0, settled + 39)))
            std::printf("long dictation: the transcript does not show the words spoken\n");
        perUpdate.push_back(median(update.cpu));
        char name[96];
        std::snprintf(name, sizeof name, "live-transcript-update-at-%d-words", settled);
        std::printf("%-44s median %7.3f ms  worst %7.3f ms  cpu median %7.3f ms\n", name, median(update.wall),
                    worst(update.wall), perUpdate.back());
        velm::bench::benchAtMost(name, perUpdate.back(), "ms", length.budgetMs);
        window.finish();
    }
    // Flat: 6,000 words cost about what 100 do.
    const double growth = perUpdate[2] / std::max(perUpdate[0], 0.001);
    std::printf("%-44s %7.2f times (budget 2)\n", "  per-update cost, 6,000 over 100 words", growth);
    velm::bench::benchAtMost("live-transcript-update-growth-6000-over-100-words", growth, "x", 2);
}

/// The reveal's share of a core while words stream, and the memory it holds
/// during and 30 s after a streaming dictation, over the idle figure.
void benchmarkStreaming(const Memory& idle)
{
    LiveWindow live;
    runEventLoop(200);
    live.start();
    // Waiting for the first words: the cursor blinks.
    const double quietCpu = processCpuMs();
    QElapsedTimer quietWall;
    quietWall.start();
    runEventLoop(5000);
    const double quietShare = (processCpuMs() - quietCpu) / (quietWall.nsecsElapsed() / 1e6) * 100;
    std::printf("%-44s %6.2f %% of a core\n", "live transcript waiting for words", quietShare);
    velm::bench::benchFigure("live-transcript-waiting-cpu", quietShare, "%");

    // The same speech with every update shown at once (reduced motion): what
    // the window costs without the reveal.
    live.view->realtime().setReduceMotion(true);
    const auto [stillCpu, stillWall] = live.speak(20);
    const double stillShare = stillCpu / stillWall * 100;
    live.finish();
    live.start();
    live.view->realtime().setReduceMotion(false);
    const auto [cpu, wall] = live.speak(20);
    const double share = cpu / wall * 100;
    const Memory during = ownMemory();
    std::printf("%-44s %6.2f %% of a core, %zu characters shown\n", "window while words stream", share,
                size_t(live.view->realtime().plainText().size()));
    std::printf("%-44s %6.2f %% of a core\n", "  the same without the reveal", stillShare);
    std::printf("%-44s %6.2f %% of a core (budget 2 %%)\n", "  the reveal", share - stillShare);
    velm::bench::benchFigure("live-transcript-streaming-cpu", share, "%");
    velm::bench::benchFigure("live-transcript-streaming-cpu-reduced-motion", stillShare, "%");
    velm::bench::benchAtMost("live-transcript-reveal-cpu", share - stillShare, "%", 2);
    printMemory("during a streaming dictation", during, idle);
    velm::bench::benchMemory("live-transcript-streaming-over-idle", during.over(idle), 15);
    live.finish();
    runEventLoop(30000);
    const Memory after = ownMemory();
    printMemory("30 s after it", after, idle);
    velm::bench::benchMemory("live-transcript-30s-after-over-idle", after.over(idle), 15);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "Run on an X server: xvfb-run -a %s\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    runEventLoop(100);

    Window window;
    if (argc > 1 && QByteArray(argv[1]) == "--long-dictation") {
        benchmarkLongDictation(window);
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "--streaming") {
        window.frame.hide();
        runEventLoop(500);
        benchmarkStreaming(ownMemory());
        return 0;
    }
    Figures plain;
    Memory idle;
    for (int i = 0; i < 21; ++i) {
        const auto [wall, cpu] = window.start(false);
        window.finish();
        if (i == 0) {
            std::printf("%-44s %7.3f ms (cpu %.3f ms)\n", "first paint, first plain dictation", wall, cpu);
            continue;
        }
        plain.wall.push_back(wall);
        plain.cpu.push_back(cpu);
    }
    print("first paint, plain mode (20 dictations)", plain, 50);
    runEventLoop(500);
    idle = ownMemory();
    printMemory("idle, after 21 plain dictations", idle, idle);

    const auto [firstWall, firstCpu] = window.start(true);
    std::printf("%-44s %7.3f ms (cpu %.3f ms)\n", "first paint, first realtime dictation", firstWall, firstCpu);
    window.finish();
    Figures realtime;
    for (int i = 0; i < 20; ++i) {
        const auto [wall, cpu] = window.start(true);
        realtime.wall.push_back(wall);
        realtime.cpu.push_back(cpu);
        window.finish();
    }
    print("first paint, realtime mode (20 dictations)", realtime, 50);

    // Streamed text at 20 updates a second: two words a second, the
    // hypothesis growing between them.
    window.start(true);
    Figures update;
    QString confirmed;
    for (int i = 0; i < 200; ++i) {
        if (i % 10 == 9)
            confirmed = words(0, 2 * (i / 10 + 1));
        const QString hypothesis = QStringLiteral("hypo%1").arg(i % 10);
        QElapsedTimer wall;
        const double cpu = threadCpuMs();
        wall.start();
        window.model.setRealtimeText(confirmed, hypothesis);
        window.scheduler.advance(RealtimeTranscriptView::kDebounceSeconds);
        update.wall.push_back(wall.nsecsElapsed() / 1e6);
        update.cpu.push_back(threadCpuMs() - cpu);
        runEventLoop(1000 / 20 - RealtimeTranscriptView::kDebounceSeconds * 1000 + 1);
    }
    window.finish();
    print("main thread per streamed update (20/s)", update, 3);

    benchmarkFirstWords(window);
    benchmarkLongDictation(window);
    window.frame.hide();
    benchmarkStreaming(idle);

    for (int i = 0; i < 50; ++i) {
        window.start(i % 2 == 0);
        window.finish();
    }
    runEventLoop(500);
    printMemory("after 50 more dictations", ownMemory(), idle);

    // One waveform tick at 2x: new levels, the bars' change of shape, the paint.
    RecordingViewModel waveModel;
    waveModel.setRecordingState(RecordingState::initializing);
    waveModel.setRecordingState(RecordingState::recording);
    WaveformView wave(waveModel);
    wave.resize(RecordingView::kWidth - 2 * RecordingView::kWaveInset, 60);
    QImage image(wave.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    Figures tick;
    for (int t = 0; t < 200; ++t) {
        std::vector<int> levels;
        for (int i = 0; i < 100; ++i)
            levels.push_back(int(10 + 40 * std::abs(std::sin((t + i) * 0.3))));
        image.fill(Qt::transparent);
        QElapsedTimer wall;
        const double cpu = threadCpuMs();
        wall.start();
        waveModel.setLevels(levels);
        wave.refresh();
        wave.settle(); // painted at the new shape: the bars at their full height
        wave.render(&image);
        tick.wall.push_back(wall.nsecsElapsed() / 1e6);
        tick.cpu.push_back(threadCpuMs() - cpu);
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    std::printf("waveform: %zu bars, %d device pixels inked\n", wave.bars().size(), inked);
    print("waveform tick painted at 2x", tick, 1);
    return 0;
}
