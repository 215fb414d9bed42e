// The debug window against its budgets, on the end-to-end desktop with the
// real accessibility, window-manager and clipboard services: how long the
// window takes from its request to its first painted frame, and the longest
// main-thread stall while the Inspector monitors at its fastest rate (0.1 s)
// with text selected in another program. A heartbeat timer on the main
// thread measures the stalls. Run by hand: velm_debug_window_bench [seconds]
#include "DictationDesktop.h"
#include "KeyPresser.h"
#include "TextFieldApp.h"
#include "support/EventLoop.h"

#include "accessibility/AxManager.h"
#include "app/DesktopSessionBackends.h"
#include "input/ClipboardManager.h"
#include "input/PasteboardItems.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "platform/linux/DbusAccessibilityStatus.h"
#include "ui/debug/DebugWindowFixture.h"
#include "ui/debug/DebugWindowManager.h"
#include "ui/debug/ServiceDebugContextReader.h"
#include "ui/windows/NormalWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;
using namespace velm::test;

namespace {

// Both budgets are strict upper limits on the worst value measured, not on a median: a longest
// stall of exactly 20 ms is already over budget.
constexpr double kStallBudgetMs = 20;
constexpr double kOpenBudgetMs = 200;

// Picks the value at the nearest rank, without interpolating. With five values, 0.5 gives index
// int(0.5 * 4 + 0.5) = 2, the middle one, and 0.99 gives int(4.46) = 4, the largest. The fraction
// must lie between 0 and 1, or the index leaves the vector. The vector is taken by value, so
// sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

/// Times each read of the real reader, to tell which one stalls.
class TimingReader final : public DebugContextReader {
    // Held by reference, so the wrapped reader has to outlive this one.
    DebugContextReader& m_real;

    // For reads that finish before they return: the whole call counts, since the main thread is
    // blocked throughout.
    template <typename Read> auto timed(const char* name, Read read)
    {
        QElapsedTimer timer;
        timer.start();
        auto result = read();
        note(name, timer);
        return result;
    }
    // A name's first use creates its slot at 0, so the maximum needs no special case. Nanoseconds
    // become milliseconds here.
    void note(const char* name, const QElapsedTimer& timer)
    {
        double& slot = longest[name];
        slot = std::max(slot, double(timer.nsecsElapsed()) / 1e6);
    }

public:
    explicit TimingReader(DebugContextReader& real) : m_real(real) {}
    std::map<std::string, double> longest;

    bool accessibilityEnabled() override
    {
        return timed("accessibility state", [&] { return m_real.accessibilityEnabled(); });
    }
    // A QCoro task starts running when it is called, so the time until the call returns is the
    // part that blocks the caller. The awaited remainder is noted under a second name; it also
    // includes whatever the event loop does before this coroutine resumes, so it can exceed the
    // time the thread was really blocked.
    QCoro::Task<std::optional<DebugFocusedElement>> focusedElement() override
    {
        QElapsedTimer timer;
        timer.start();
        auto reading = m_real.focusedElement();
        note("focused element: the search for the focus", timer);
        timer.restart();
        std::optional<DebugFocusedElement> element = co_await std::move(reading);
        note("focused element: the attributes (with one turn)", timer);
        co_return element;
    }
    // Only the part up to the task's first suspension is timed. Waiting for the answer leaves the
    // main thread free and would be wrongly read as a stall.
    QCoro::Task<std::optional<QString>> selectedText() override
    {
        QElapsedTimer timer;
        timer.start();
        auto reading = m_real.selectedText();
        note("selected text", timer);
        std::optional<QString> text = co_await std::move(reading);
        co_return text;
    }
    QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() override
    {
        QElapsedTimer timer;
        timer.start();
        auto reading = m_real.currentApplication();
        note("current application", timer);
        std::optional<WorkspaceApplication> application = co_await std::move(reading);
        co_return application;
    }
    // Passed on untimed, so this read has no line in the printed list of longest reads.
    QCoro::Task<std::optional<DebugApplicationRecord>> applicationRecord(WorkspaceApplication application) override
    {
        auto reading = m_real.applicationRecord(application);
        std::optional<DebugApplicationRecord> record = co_await std::move(reading);
        co_return record;
    }
    std::optional<qint32> frontmostProcessIdentifier() override
    {
        return timed("frontmost process", [&] { return m_real.frontmostProcessIdentifier(); });
    }
    std::optional<QString> clipboardText() override
    {
        return timed("clipboard text", [&] { return m_real.clipboardText(); });
    }
    qint64 clipboardChangeCount() override { return m_real.clipboardChangeCount(); }
    QString recentClipboardText(int seconds) override
    {
        return timed("recent clipboard text", [&] { return m_real.recentClipboardText(seconds); });
    }
};

/// Counts the view's paints, to tell when the first frame is on screen.
class PaintWatch : public QObject {
public:
    int paints = 0;
    // The filter sees the event before the view does, and returns false so that the view still
    // paints. The count is looked at only after processEvents returns, when that paint has been
    // handled.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs in the child process on the private desktop. It sets up the real services, opens the window
// five times, then monitors with the fifth window and prints the figures. The window is declared
// after the services and the reader, so it is destroyed before them.
int runInsideDesktop(int seconds)
{
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    SessionInputBackends backends = makeSessionInputBackends(detectDesktopSession(), defaults);
    AtspiFocusedElementReader focused(*backends.frontmost);
    DbusAccessibilityStatus status;
    status.enable();
    AxManager accessibility(*backends.frontmost, focused, focused, &status);
    accessibility.start();
    ClipboardOwnWrites ownWrites(*backends.pasteboard);
    ClipboardManager clipboard(ownWrites);
    clipboard.poll();
    clipboard.startPolling();
    ServiceDebugContextReader service(
        {status, accessibility, *backends.frontmost, clipboard, *backends.pasteboard, nullptr});
    TimingReader reader(service);

    DebugWindowStage stage;
    // Takes the stage's services but puts in the timing reader and the real clipboard manager. The
    // entries are positional, so their order has to follow the struct's.
    auto services = [&] {
        DebugWindowServices built = stage.services();
        return DebugWindowServices{reader,
                                   built.defaults,
                                   built.agents,
                                   built.agentDisplay,
                                   built.k4,
                                   built.modes,
                                   built.suggestions,
                                   built.models,
                                   built.supportFolder,
                                   &clipboard,
                                   built.deviceIdentifier,
                                   built.toasts,
                                   built.surface,
                                   built.agentExchangeFolder,
                                   {}};
    };

    // Opening: the request to the first painted frame, five times.
    std::vector<double> openings;
    // Set by the window's content factory on each attempt. It points into the latest window, so
    // the last one has to stay open for the monitoring below.
    DebugTextSelectionView* view = nullptr;
    std::unique_ptr<NormalWindow> window;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The previous window is closed and its pending events handled before the timer starts, so
        // that none of this counts towards the next opening.
        window.reset();
        QApplication::processEvents();
        PaintWatch watch;
        QElapsedTimer timer;
        // Started before the window is constructed, so building the view is part of the opening
        // time.
        timer.start();
        window = std::make_unique<NormalWindow>(
            [&](QWidget* parent, std::function<void()>) {
                view = new DebugTextSelectionView(services(), parent);
                view->installEventFilter(&watch);
                return view;
            },
            QSize(750, 900), Qt::WindowStaysOnTopHint);
        // The other program keeps the keyboard focus, so it stays in front.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        // A window that never paints does not hang the run: after 5 s the wait ends, and the
        // recorded time of at least 5000 ms breaks the 200 ms budget.
        while (watch.paints == 0 && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        openings.push_back(double(timer.nsecsElapsed()) / 1e6);
        view->removeEventFilter(&watch);
    }

    // Monitoring at 0.1 s: the heartbeat's longest gap beyond its own period.
    view->selectTab(DebugPanelTab::inspector);
    view->manager().setRefreshRate(0.1);
    view->manager().startMonitoring();
    std::vector<double> stalls;
    QElapsedTimer beat;
    beat.start();
    qint64 last = beat.nsecsElapsed();
    QTimer heartbeat;
    // Any lateness beyond the period is counted as a stall, so the timer should add as little of
    // its own as possible; Qt's default coarse type allows more drift.
    heartbeat.setTimerType(Qt::PreciseTimer);
    // The timer can fire only when the main thread is back in its event loop, so a late beat shows
    // how long the thread was busy. Beats 13 ms apart give a stall of 12 ms; beats 0.9 ms apart
    // give 0, not -0.1.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = beat.nsecsElapsed();
        stalls.push_back(std::max(0.0, double(now - last) / 1e6 - 1.0));
        last = now;
    });
    int snapshots = 0;
    QString selection;
    // Keeps the latest snapshot's selection, empty if it had none. Printed with the snapshot
    // count, it shows whether monitoring really read the other program's text.
    QObject::connect(&view->manager(), &DebugWindowManager::debugInfoChanged, [&] {
        ++snapshots;
        selection = view->manager().debugInfo().selectedText.value_or(QString());
    });
    heartbeat.start(1);
    QElapsedTimer run;
    run.start();
    // The 5 ms only limits how long one call goes on taking events. A handler that runs longer is
    // not interrupted, and shows up in the next heartbeat.
    while (run.elapsed() < seconds * 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    heartbeat.stop();
    view->manager().stopMonitoring();

    // The stalls may be empty if no beat came, hence the check; the openings hold five values by
    // now.
    const double maxStall = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    const double maxOpen = *std::max_element(openings.begin(), openings.end());
    std::printf("window open (request to first paint), 5 times: median %.1f ms, max %.1f ms (budget %.0f ms)\n",
                percentile(openings, 0.5), maxOpen, kOpenBudgetMs);
    velm::bench::benchFigure("window-open-median", percentile(openings, 0.5), "ms");
    velm::bench::benchBelow("window-open-max", maxOpen, "ms", kOpenBudgetMs);
    std::printf("monitoring at 0.1 s for %d s: %d snapshots, selection read \"%s\"\n", seconds, snapshots,
                qPrintable(selection.left(40)));
    std::printf("main-thread stalls: p50 %.2f ms, p99 %.2f ms, max %.2f ms (budget %.0f ms)\n", percentile(stalls, 0.5),
                percentile(stalls, 0.99), maxStall, kStallBudgetMs);
    velm::bench::benchFigure("main-thread-stall-p99", percentile(stalls, 0.99), "ms");
    velm::bench::benchBelow("main-thread-stall-max", maxStall, "ms", kStallBudgetMs);
    // The map is ordered by name, so the reads are listed alphabetically, not by duration.
    for (const auto& [name, ms] : reader.longest)
        std::printf("  longest %s: %.2f ms\n", name.c_str(), ms);
    const bool within = maxStall < kStallBudgetMs && maxOpen < kOpenBudgetMs;
    std::printf("%s\n", within ? "within budget" : "OVER BUDGET");
    // The figures carry the verdict (scripts/bench); the run itself went well.
    return 0;
}

} // namespace

// The program plays two parts. Started plainly, it sets up the desktop and the text field, then
// starts itself again with "--inside"; that child does the measuring. Only the child needs a
// QApplication, as only it shows windows.
int main(int argc, char** argv)
{
    const bool inside = argc > 1 && qstrcmp(argv[1], "--inside") == 0;
    // The duration follows "--inside" if that is given, else it comes first: "30" and "--inside
    // 30" both give 30 s. Without it the default is 10 s, and text that is not a number reads as 0
    // and is raised to 1.
    const int seconds = std::max(1, argc > (inside ? 2 : 1) ? std::atoi(argv[inside ? 2 : 1]) : 10);
    if (inside) {
        QApplication app(argc, argv);
        return runInsideDesktop(seconds);
    }
    // The desktop and the other program, then this program again on that desktop.
    QCoreApplication app(argc, argv);
    DictationDesktop desktop;
    // An empty string means the desktop started; otherwise it holds the reason.
    if (const QString error = desktop.start(); !error.isEmpty()) {
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(error));
        return 1;
    }
    TextFieldApp field;
    if (!field.start(desktop)) {
        std::fprintf(stderr, "the text field program did not start\n");
        return 1;
    }
    {
        // Closed before the desktop's X server ends: Xlib's default handler
        // would end this program with exit 1 on the lost connection.
        KeyPresser keys(desktop.display());
        field.setClipboard(QStringLiteral("What the user had copied before."));
        keys.type(QStringLiteral("Text selected in another program for the debug window."));
        // Select-all must come after the typed text has arrived, or it would cover only part of
        // it. The result is not checked: after 5 s the run goes on regardless.
        field.waitForText(QStringLiteral("Text selected in another program for the debug window."), 5000);
        // Leaves the whole text selected in the field, which is the selection the monitoring
        // reads.
        keys.press({QStringLiteral("Control_L"), QStringLiteral("a")});
    }
    QProcess bench;
    QProcessEnvironment environment = desktop.environment();
    // Makes the child use X11 whatever platform the inherited environment names.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    bench.setProcessEnvironment(environment);
    bench.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    bench.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--inside"), QString::number(seconds)});
    // The child gets its measuring time plus 60 s for start-up, the openings and its exit: 70 s
    // for the default 10.
    if (!bench.waitForStarted() ||
        !waitUntil([&] { return bench.state() == QProcess::NotRunning; }, (seconds + 60) * 1000)) {
        std::fprintf(stderr, "the measuring run did not finish\n");
        bench.kill();
        return 1;
    }
    // The field program runs on the desktop, so it is stopped first.
    field.stop();
    desktop.stop();
    // Passes on the child's exit code, which is 0 even when a budget was exceeded.
    return bench.exitCode();
}
