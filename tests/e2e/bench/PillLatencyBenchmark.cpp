// From the toggle key press to the first painted frame of the recorder pill,
// on the end-to-end desktop with the pill form chosen: the time from the
// key's down event (XTest) to the arrival of the pill's "dictation frame
// painted" debug line, and, as the application measured it, the part from
// the recording-state change to the painted frame. Each dictation runs to
// the end (the text in the field, the clipboard given back) before the next.
// Run by hand: velm_pill_latency_bench [dictations] (50 by default)
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm::test;

namespace {

const QString kPaintedLine = QStringLiteral("[Pill] dictation frame painted");

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

/// The figure of the last painted-frame line in the application's log.
std::optional<double> lastInProcessMs(const VelmorandineProcess& app)
{
    static const QRegularExpression pattern(QStringLiteral("dictation frame painted ([0-9.]+) ms"));
    std::optional<double> last;
    auto matches = pattern.globalMatch(app.log());
    while (matches.hasNext())
        last = matches.next().captured(1).toDouble();
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int dictations = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;

    DictationRun run;
    run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
        QString error = writeLoopbackSpeechMode(desktop, port);
        QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                           QSettings::IniFormat);
        defaults.setValue(QStringLiteral("isMinimized"), true);
        defaults.sync();
        return error;
    };
    const QString error = run.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    spinFor(3000);
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    const QString clipboard = QString::fromLatin1(DictationRun::kClipboard);
    std::vector<double> toPaint;
    std::vector<double> inProcess;
    for (int index = 0; index < dictations; ++index) {
        if (!run.field->clear() || !run.keys->hold(DictationRun::kToggleKeys)) {
            std::fprintf(stderr, "dictation %d: could not press the shortcut\n", index + 1);
            return 1;
        }
        const qint64 pressedNs = run.keys->lastEventNs();
        run.keys->release();
        std::optional<qint64> paintedNs;
        if (!waitUntil([&] { return (paintedNs = run.app->lineArrival(kPaintedLine, pressedNs)).has_value(); },
                       10000)) {
            std::fprintf(stderr, "dictation %d: the pill never painted the dictation\n%s\n", index + 1,
                         run.diagnosis().c_str());
            return 1;
        }
        toPaint.push_back(double(*paintedNs - pressedNs) / 1e6);
        if (const auto measured = lastInProcessMs(*run.app))
            inProcess.push_back(*measured);
        if (!run.waitForCapture(true) || !run.speak() || !run.keys->press(DictationRun::kToggleKeys) ||
            !waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000) ||
            !waitUntil([&] { return run.readClipboard() == clipboard; }, 15000) || !run.waitForCapture(false)) {
            std::fprintf(stderr, "dictation %d did not finish\n%s\n", index + 1, run.diagnosis().c_str());
            return 1;
        }
        if ((index + 1) % 10 == 0)
            std::fprintf(stderr, "%d dictations\n", index + 1);
    }
    std::printf("toggle key down to the pill's first dictation frame (as its log line arrived), %d dictations:\n",
                dictations);
    std::printf("  median %.1f ms, p95 %.1f ms, min %.1f ms, max %.1f ms\n", percentile(toPaint, 0.5),
                percentile(toPaint, 0.95), percentile(toPaint, 0.0), percentile(toPaint, 1.0));
    velm::bench::benchFigure("toggle-to-pill-frame-median", percentile(toPaint, 0.5), "ms");
    velm::bench::benchFigure("toggle-to-pill-frame-p95", percentile(toPaint, 0.95), "ms");
    std::printf("  inside the process, recording-state change to the painted frame: median %.2f ms, p95 %.2f ms\n",
                percentile(inProcess, 0.5), percentile(inProcess, 0.95));
    velm::bench::benchFigure("state-change-to-painted-frame-median", percentile(inProcess, 0.5), "ms");
    return 0;
}
