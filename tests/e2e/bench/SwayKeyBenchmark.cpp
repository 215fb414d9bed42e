// A bound key on sway against the program's own stop key on X11, on the
// same machine in one run: from the key that stops a dictation to the text
// in the field, less the time the loopback endpoint spent answering, the
// median of 20 dictations each. On sway the key is F9 bound as the README
// says (the program's command), pressed on a virtual keyboard; under root
// the compositor's command reaches the session's user through the test's
// relay, which is in the figure. Budget: sway within 30 ms of X11.
// Run by hand: velm_sway_key_bench [dictations]
#include "DictationRun.h"
#include "KeyBinding.h"
#include "support/EventLoop.h"

#include <QCoreApplication>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace velm::test;

namespace {

constexpr double kBudgetOverX11Ms = 30;

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

/// The stop-to-text latencies of `dictations` dictations; none when one failed.
std::optional<std::vector<double>> measure(DictationDesktop::Session session, int dictations)
{
    DictationRun run;
    const QString error = run.start(session);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return std::nullopt;
    }
    const bool wayland = session != DictationDesktop::Session::x11;
    std::unique_ptr<KeyBinding> binding;
    if (wayland) {
        binding = std::make_unique<KeyBinding>(run);
        if (!binding->isReady() || !binding->bind(QStringLiteral("velmorandine://record"))) {
            std::fprintf(stderr, "the key could not be bound on sway\n");
            return std::nullopt;
        }
    }
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    const QString clipboard = QString::fromLatin1(DictationRun::kClipboard);
    std::vector<double> latencies;
    for (int index = 0; index < dictations; ++index) {
        const bool started = wayland ? binding->tap() : run.keys->press(DictationRun::kToggleKeys);
        if (!run.field->clear() || !started || !run.waitForCapture(true) || !run.speak()) {
            std::fprintf(stderr, "dictation %d did not start or record\n%s\n", index + 1, run.diagnosis().c_str());
            return std::nullopt;
        }
        qint64 pressedNs = 0;
        if (wayland) {
            pressedNs = monotonicNs();
            binding->tap();
        } else {
            // The shortcut acts on key down: time from the last key's down event.
            run.keys->hold(DictationRun::kToggleKeys);
            pressedNs = run.keys->lastEventNs();
            run.keys->release();
        }
        if (!waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000)) {
            std::fprintf(stderr, "dictation %d: the text never arrived\n%s\n", index + 1, run.diagnosis().c_str());
            return std::nullopt;
        }
        latencies.push_back(double(run.field->changedAtNs() - pressedNs) / 1e6 - run.endpoint->lastServerMs());
        std::optional<QString> current;
        if (!waitUntil([&] { return (current = run.readClipboard()) == clipboard; }, 15000) ||
            !run.waitForCapture(false)) {
            std::fprintf(stderr, "dictation %d: the clipboard was not given back\n", index + 1);
            return std::nullopt;
        }
        // The next press must not be taken for a repeat of this one.
        spinFor(800);
    }
    return latencies;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int dictations = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;
    const auto x11 = measure(DictationDesktop::Session::x11, dictations);
    if (!x11)
        return 1;
    const auto sway = measure(DictationDesktop::Session::wayland, dictations);
    if (!sway)
        return 1;
    const double x11Median = percentile(*x11, 0.5);
    const double swayMedian = percentile(*sway, 0.5);
    std::printf("stop to text, less the endpoint's own time, %d dictations each:\n", dictations);
    std::printf("  X11, the program's stop key: median %.1f ms, p90 %.1f ms\n", x11Median, percentile(*x11, 0.9));
    std::printf("  sway, the key bound to the command: median %.1f ms, p90 %.1f ms\n", swayMedian,
                percentile(*sway, 0.9));
    velm::bench::benchFigure("x11-stop-key-to-text-median", x11Median, "ms");
    velm::bench::benchFigure("sway-bound-key-to-text-median", swayMedian, "ms");
    velm::bench::benchAtMost("sway-bound-key-over-x11-stop-key", swayMedian - x11Median, "ms", kBudgetOverX11Ms);
    return 0;
}
