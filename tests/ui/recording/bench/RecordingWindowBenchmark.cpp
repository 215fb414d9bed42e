// Costs of the recording window's views against their budgets: the first
// paint after a dictation starts (a plain mode, the first realtime dictation
// with its cold HTML view, later realtime dictations), memory with the web
// engine's helper processes, the main thread's time per streamed update at
// 20 updates a second, and one waveform tick painted at a device pixel ratio
// of 2. Times are the median and the worst of their runs, in wall time and
// in the main thread's CPU time (which a loaded machine does not inflate).
// Run by hand, on Xvfb for the web engine:
//   xvfb-run -a build/tests/ui/recording/velm_recording_window_bench
// Not part of CTest.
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include "../../../support/BenchFigure.h"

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

/// Resident and proportional set sizes in kB of one process.
struct Memory {
    long rss = 0;
    long pss = 0;
};

Memory memoryOf(const QString& pid)
{
    Memory memory;
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "Rss:")
            memory.rss = fields[1].toLong();
        else if (fields[0] == "Pss:")
            memory.pss = fields[1].toLong();
    }
    return memory;
}

QString parentOf(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    // The command name may hold spaces; the fields after it are plain.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? QString::fromLatin1(fields[1]) : QString();
}

/// This process and, separately, all its descendants (the web engine's helpers).
std::pair<Memory, Memory> memoryWithHelpers()
{
    const QString self = QString::number(getpid());
    QStringList family{self};
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& pid : all) {
            bool number = false;
            pid.toInt(&number);
            if (number && !family.contains(pid) && family.contains(parentOf(pid))) {
                family << pid;
                grew = true;
            }
        }
    }
    Memory helpers;
    for (const QString& pid : family.mid(1)) {
        const Memory m = memoryOf(pid);
        helpers.rss += m.rss;
        helpers.pss += m.pss;
    }
    return {memoryOf(self), helpers};
}

void printMemory(const char* when, const std::pair<Memory, Memory>& now, const Memory& launched)
{
    std::printf("%-34s rss %7.1f MB pss %7.1f MB (+%5.1f / +%5.1f MB over launch)  helpers rss %7.1f pss %7.1f MB\n",
                when, now.first.rss / 1024.0, now.first.pss / 1024.0, (now.first.rss - launched.rss) / 1024.0,
                (now.first.pss - launched.pss) / 1024.0, now.second.rss / 1024.0, now.second.pss / 1024.0);
}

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

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The web engine needs an X server (it does not start on the offscreen platform).
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "Run on an X server: xvfb-run -a %s\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine refuses its sandbox as root.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication app(argc, argv);
    runEventLoop(100);
    const Memory launched = memoryWithHelpers().first;
    printMemory("after launch", {launched, {}}, launched);

    Window window;
    Figures plain;
    for (int i = 0; i < 21; ++i) {
        const auto [wall, cpu] = window.start(false);
        window.finish();
        if (i == 0) {
            std::printf("%-44s %7.3f ms (cpu %.3f ms)\n", "first paint, first plain dictation", wall, cpu);
            printMemory("after the first dictation", memoryWithHelpers(), launched);
            continue;
        }
        plain.wall.push_back(wall);
        plain.cpu.push_back(cpu);
    }
    print("first paint, plain mode (20 dictations)", plain, 50);

    const auto [coldWall, coldCpu] = window.start(true);
    std::printf("%-44s %7.3f ms (cpu %.3f ms), HTML view %s\n", "first paint, first realtime (cold HTML view)",
                coldWall, coldCpu, window.view->realtime().htmlView() ? "loaded" : "missing (plain text)");
    runEventLoop(1500); // the web engine's helpers start and load the page
    window.finish();
    printMemory("after the first realtime dictation", memoryWithHelpers(), launched);

    Figures warm;
    for (int i = 0; i < 20; ++i) {
        const auto [wall, cpu] = window.start(true);
        warm.wall.push_back(wall);
        warm.cpu.push_back(cpu);
        window.finish();
    }
    print("first paint, realtime with a warm HTML view", warm, 100);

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
    runEventLoop(500);
    const auto beforeFifty = memoryWithHelpers();
    printMemory("after 10 s of streamed text", beforeFifty, launched);

    for (int i = 0; i < 50; ++i) {
        window.start(i % 2 == 0);
        window.finish();
    }
    runEventLoop(500);
    const auto afterFifty = memoryWithHelpers();
    printMemory("after 50 more dictations", afterFifty, launched);
    std::printf("%-34s app %+.1f MB rss %+.1f MB pss, helpers %+.1f MB rss %+.1f MB pss\n", "growth over the 50",
                (afterFifty.first.rss - beforeFifty.first.rss) / 1024.0,
                (afterFifty.first.pss - beforeFifty.first.pss) / 1024.0,
                (afterFifty.second.rss - beforeFifty.second.rss) / 1024.0,
                (afterFifty.second.pss - beforeFifty.second.pss) / 1024.0);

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
