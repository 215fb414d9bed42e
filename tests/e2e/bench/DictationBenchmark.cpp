// Dictation latency and memory of the real application, on the same private
// desktop as the end-to-end test. Latency: from the key press that stops a
// dictation to the text in the field, less the time the loopback endpoint
// spent answering; the median of the first 20 dictations. Memory (private,
// with PSS and RSS beside): idle after the launch, and its growth from the
// first dictation to the last (100 by default). Idle is budgeted as a user's
// process monitor reads it on a desktop where no other program maps Qt,
// which would share the application's Qt pages.
// Run by hand: velm_e2e_bench [dictations] [--link] [--wayland|--xwayland]
//   --link     start and stop by the velmorandine://record link (xdg-open)
//              instead of the shortcut: the Wayland figure's X11 reference
//   --wayland  headless sway without XWayland (implies --link: no key
//              presses can be made there for us)
//   --xwayland headless sway with XWayland, the application on it and the
//              field a Wayland window (implies --link)
#include "DictationRun.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QFile>

#include "support/ProcessMemory.h"

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <vector>

using namespace velm::test;

namespace {

/// Where the private memory lies: the largest mappings by private size
/// (Private_Clean + Private_Dirty), summed per file (anonymous memory as one
/// entry), with their resident size beside, and how many shared libraries
/// are loaded.
void printMemoryBreakdown(qint64 pid)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    std::map<QString, std::pair<long, long>> byName; // private, resident
    std::set<QString> libraries;
    QString current;
    const auto kilobytes = [](const QByteArray& line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    };
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !line.endsWith(':') && !fields[0].endsWith(':')) {
            current = fields.size() >= 6 ? QString::fromUtf8(fields[5]) : QStringLiteral("[anonymous]");
            if (current.contains(QLatin1String(".so")))
                libraries.insert(current);
        } else if (line.startsWith("Rss:")) {
            byName[current].second += kilobytes(line);
        } else if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:")) {
            byName[current].first += kilobytes(line);
        }
    }
    std::vector<std::tuple<long, long, QString>> sorted;
    for (const auto& [name, sizes] : byName)
        sorted.emplace_back(sizes.first, sizes.second, name);
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("  shared libraries loaded: %zu; largest private parts (resident beside):\n", libraries.size());
    for (size_t index = 0; index < std::min<size_t>(sorted.size(), 15); ++index)
        std::printf("    %7.1f MB (%7.1f MB) %s\n", double(std::get<0>(sorted[index])) / 1024.0,
                    double(std::get<1>(sorted[index])) / 1024.0, qPrintable(std::get<2>(sorted[index])));
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool xwayland = arguments.contains(QStringLiteral("--xwayland"));
    const bool wayland = xwayland || arguments.contains(QStringLiteral("--wayland"));
    const bool byLink = wayland || arguments.contains(QStringLiteral("--link"));
    const int dictations = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 100;
    const int timed = std::min(dictations, 20);

    DictationRun run;
    const QString error = run.start(xwayland  ? DictationDesktop::Session::waylandWithXWayland
                                    : wayland ? DictationDesktop::Session::wayland
                                              : DictationDesktop::Session::x11);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    const std::optional<qint64> launchFinishedNs =
        run.app->lineArrival(QStringLiteral("Launch finished"), run.app->startedAtNs());
    const velm::bench::ProcessMemory launched = run.app->memory();
    // Idle: after what the launch puts off for a few seconds has run too.
    spinFor(5000);
    const velm::bench::ProcessMemory idle = run.app->memory();
    // The test's text field is a Qt program and this one maps QtCore: the
    // application's pages they share would be its own on a desktop without
    // them, where the budget holds.
    const double aloneKb =
        velm::bench::privateKbWithout(long(run.app->processId()), velm::bench::otherQtPrograms(run.app->processId()));
    std::printf("memory at \"Launch finished\": %s\nidle 5 s later: %s; private without other Qt programs "
                "%.1f MB (budget %.0f MB)\n",
                velm::bench::describeMemory(launched).c_str(), velm::bench::describeMemory(idle).c_str(),
                aloneKb / 1024.0, velm::bench::kIdlePrivateAloneBudgetMb);
    velm::bench::benchMemory("memory-at-launch-finished", launched);
    velm::bench::benchMemory("memory-idle", idle);
    velm::bench::benchAtMost("memory-idle-private-alone", aloneKb / 1024.0, "MB",
                             velm::bench::kIdlePrivateAloneBudgetMb);
    printMemoryBreakdown(run.app->processId());
    std::fflush(stdout);
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    const QString clipboard = QString::fromLatin1(DictationRun::kClipboard);
    std::vector<double> latencies;
    // From the end of capture on: what a slow trigger (the link's second
    // process) does not blur, so the sessions compare whatever started them.
    std::vector<double> afterCapture;
    // Where the time goes: when the application logged each step, from the
    // stop key on (the application runs with its debug log on).
    const std::vector<std::pair<const char*, QString>> steps{
        {"shortcut handled", QStringLiteral("Shortcut toggleRecording key down triggered")},
        {"capture stopped", QStringLiteral("Audio session health metrics")},
        {"samples ready", QStringLiteral("Dictation samples ready")},
        {"silence trimmed", QStringLiteral("Live silence detection")},
        {"answer received", QStringLiteral("[HTTP] POST")},
        {"completion begun", QStringLiteral("handleCompletion:")},
        {"paste keys sent", QStringLiteral("Paste keys sent")},
    };
    std::vector<std::vector<double>> stepTimes(steps.size());
    velm::bench::ProcessMemory first;
    for (int index = 0; index < dictations; ++index) {
        const bool started = byLink ? run.openRecordLink() : run.keys->press(DictationRun::kToggleKeys);
        if (!run.field->clear() || !started || !run.waitForCapture(true) || !run.speak()) {
            std::fprintf(stderr, "dictation %d did not start or record\n%s\n", index + 1, run.diagnosis().c_str());
            return 1;
        }
        qint64 pressedNs = 0;
        if (byLink) {
            // From the moment xdg-open is started: its own start-up is in the figure.
            pressedNs = monotonicNs();
            run.openRecordLink();
        } else {
            // The shortcut acts on key down: time from the last key's down event.
            run.keys->hold(DictationRun::kToggleKeys);
            pressedNs = run.keys->lastEventNs();
            run.keys->release();
        }
        if (!waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000)) {
            std::fprintf(stderr, "dictation %d: the text never arrived\n%s\n", index + 1, run.diagnosis().c_str());
            return 1;
        }
        const double latencyMs = double(run.field->changedAtNs() - pressedNs) / 1e6 - run.endpoint->lastServerMs();
        if (index < timed) {
            latencies.push_back(latencyMs);
            for (size_t step = 0; step < steps.size(); ++step) {
                if (const auto at = run.app->lineArrival(steps[step].second, pressedNs))
                    stepTimes[step].push_back(double(*at - pressedNs) / 1e6);
            }
            if (const auto stopped = run.app->lineArrival(steps[1].second, pressedNs))
                afterCapture.push_back(double(run.field->changedAtNs() - *stopped) / 1e6 -
                                       run.endpoint->lastServerMs());
        }
        // The next dictation starts once the clipboard is given back.
        std::optional<QString> current;
        if (!waitUntil([&] { return (current = run.readClipboard()) == clipboard; }, 15000) ||
            !run.waitForCapture(false)) {
            std::fprintf(stderr, "dictation %d: the clipboard was not given back\n", index + 1);
            return 1;
        }
        if (index == 0)
            first = run.app->memory();
        if ((index + 1) % 10 == 0)
            std::fprintf(stderr, "%d dictations\n", index + 1);
    }
    const velm::bench::ProcessMemory last = run.app->memory();

    std::printf("dictation latency (%s to text in the field, less the endpoint's own time), %s session, %d "
                "dictations:\n",
                byLink ? "stop link" : "stop key",
                xwayland  ? "Wayland with XWayland"
                : wayland ? "Wayland"
                          : "X11",
                timed);
    std::printf("  median %.1f ms, p90 %.1f ms, min %.1f ms, max %.1f ms\n", percentile(latencies, 0.5),
                percentile(latencies, 0.9), percentile(latencies, 0.0), percentile(latencies, 1.0));
    velm::bench::benchFigure("stop-to-text-median", percentile(latencies, 0.5), "ms");
    velm::bench::benchFigure("stop-to-text-p90", percentile(latencies, 0.9), "ms");
    std::printf("  from the end of capture: median %.1f ms, p90 %.1f ms\n", percentile(afterCapture, 0.5),
                percentile(afterCapture, 0.9));
    velm::bench::benchFigure("capture-end-to-text-median", percentile(afterCapture, 0.5), "ms");
    std::printf("  steps after the stop key (median, as the log lines arrived):");
    for (size_t step = 0; step < steps.size(); ++step) {
        if (stepTimes[step].empty())
            std::printf(" %s not logged;", steps[step].first);
        else
            std::printf(" %s %.1f ms;", steps[step].first, percentile(stepTimes[step], 0.5));
    }
    std::printf(" text in the field %.1f ms (endpoint's own time included)\n",
                percentile(latencies, 0.5) + run.endpoint->lastServerMs());
    if (!stepTimes[1].empty())
        velm::bench::benchAtMost("stop-to-capture-stopped-median", percentile(stepTimes[1], 0.5), "ms", 10);
    std::printf("fixed delays the application sets on this path: see the notes (restore of the clipboard: 1000 ms, "
                "after the text is in the field)\n");
    if (launchFinishedNs) {
        std::printf("launch: process start to \"Launch finished\" %.1f ms (as the log line arrived)\n",
                    double(*launchFinishedNs - run.app->startedAtNs()) / 1e6);
        velm::bench::benchAtMost("launch-to-launch-finished", double(*launchFinishedNs - run.app->startedAtNs()) / 1e6,
                                 "ms", 200);
    }
    std::printf("memory idle after the launch: %s\n", velm::bench::describeMemory(idle).c_str());
    std::printf("memory after the first dictation: %s\nafter %d dictations: %s\n",
                velm::bench::describeMemory(first).c_str(), dictations, velm::bench::describeMemory(last).c_str());
    velm::bench::benchMemory("memory-growth-over-dictations", last.over(first));
    return 0;
}
