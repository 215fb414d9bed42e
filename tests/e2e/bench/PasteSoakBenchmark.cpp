// The paste soak in full: fresh launches of the real application (with and
// without a tray host, with the onboarding done and not), each with
// dictations into a Tk entry, a GTK entry, a Qt line edit and every terminal
// emulator installed here (stock settings; tmux inside an xterm) in turn. Prints every failed dictation and, per kind
// of field, the time from the stop key to the text in the field, median and 90th percentile, and from the stop chord's
// release (held 150 ms, as a person holds it; the paste keys wait for it) to the text, whose budget is the loopback
// speech server's median answer time plus 30 ms; where the field cannot be read back, also from the release to the
// paste keys (the application's share). Run by hand:
// velm_paste_soak_bench [launches] [dictations per target] [kinds, comma-separated: xterm,alacritty]
#include "PasteSoak.h"

#include <QCoreApplication>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace velm::test;

namespace {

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
    const int launches = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    const int perTarget = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    std::vector<SoakTargetKind> kinds{SoakTargetKind::tk, SoakTargetKind::gtk, SoakTargetKind::qt};
    for (SoakTargetKind terminal : SoakTarget::installedTerminals())
        kinds.push_back(terminal);
    // Only the kinds named, to look at one field's figures.
    if (argc > 3) {
        const QStringList named = QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        std::erase_if(kinds, [&](SoakTargetKind kind) { return !named.contains(SoakTarget::kindName(kind)); });
        if (kinds.empty()) {
            std::fprintf(stderr, "no such kind of field: %s\n", argv[3]);
            return 1;
        }
    }

    std::map<SoakTargetKind, std::vector<double>> latencies;
    std::map<SoakTargetKind, std::vector<double>> afterRelease;
    std::map<SoakTargetKind, std::vector<double>> keysAfterRelease;
    std::vector<double> engine;
    int dictated = 0;
    int lost = 0;
    int failed = 0;
    int unjoined = 0;
    std::map<SoakTargetKind, int> unseen;
    for (int index = 0; index < launches; ++index) {
        SoakLaunch launch;
        launch.withTray = index % 2 == 0;
        launch.onboardingDone = index % 4 < 2;
        launch.dictationsPerTarget = perTarget;
        launch.targets = kinds;
        // Where the recording window covers no field: a join is judged by the field's window.
        launch.fieldsInSight = true;
        // Every other launch dictates into each field back to back, as into one document.
        launch.inARow = index % 2 == 1;
        QString setupError;
        const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
        if (!setupError.isEmpty()) {
            std::fprintf(stderr, "launch %d: set-up failed: %s\n", index + 1, qPrintable(setupError));
            return 1;
        }
        for (const SoakDictation& dictation : dictations) {
            ++dictated;
            if (!dictation.landed)
                ++lost;
            if (!dictation.problem.isEmpty())
                ++failed;
            // Back to back, every dictation joins the one before.
            if (dictation.joined == std::optional(false))
                ++unjoined;
            if (dictation.landed && !dictation.pasteSeen)
                ++unseen[dictation.target];
            if (dictation.landed) {
                latencies[dictation.target].push_back(dictation.stopToTextMs);
                afterRelease[dictation.target].push_back(dictation.releaseToTextMs);
                if (dictation.releaseToKeysMs >= 0)
                    keysAfterRelease[dictation.target].push_back(dictation.releaseToKeysMs);
                engine.push_back(dictation.engineMs);
            }
        }
        std::printf("launch %d (tray %s, onboarding %s%s): %zu dictations\n%s", index + 1,
                    launch.withTray ? "yes" : "no", launch.onboardingDone ? "done" : "not done",
                    launch.inARow ? ", back to back" : "", dictations.size(), qPrintable(describeFailures(dictations)));
        std::fflush(stdout);
    }
    std::printf("%d dictations, %d lost, %d with a problem\n", dictated, lost, failed);
    velm::bench::benchAtMost("paste-soak-lost-dictations", lost, "count", 0);
    velm::bench::benchAtMost("paste-soak-failed-dictations", failed, "count", 0);
    // A dictation right after one into the same field that ran into it with no space.
    velm::bench::benchAtMost("paste-soak-unjoined-dictations", unjoined, "count", 0);
    const double engineMedian = percentile(engine, 0.5);
    velm::bench::benchFigure("paste-soak-engine-median", engineMedian, "ms");
    for (const auto& [kind, values] : latencies) {
        const QString name = SoakTarget::kindName(kind);
        // The stop chord is held for a tenth of a second and more, as a
        // person holds it; the paste keys go out once it is released.
        velm::bench::benchFigure(qPrintable(QStringLiteral("paste-soak-stop-to-text-median-") + name),
                                 percentile(values, 0.5), "ms");
        velm::bench::benchFigure(qPrintable(QStringLiteral("paste-soak-stop-to-text-p90-") + name),
                                 percentile(values, 0.9), "ms");
        const std::vector<double>& released = afterRelease[kind];
        velm::bench::benchAtMost(qPrintable(QStringLiteral("paste-soak-release-to-text-median-") + name),
                                 percentile(released, 0.5), "ms", engineMedian + 30);
        velm::bench::benchFigure(qPrintable(QStringLiteral("paste-soak-release-to-text-p90-") + name),
                                 percentile(released, 0.9), "ms");
        // Where the field cannot be read back: when the keys went out, the
        // rest being the target's own time to fetch and show the text.
        if (const std::vector<double>& keys = keysAfterRelease[kind]; !keys.empty())
            velm::bench::benchFigure(qPrintable(QStringLiteral("paste-soak-release-to-keys-median-") + name),
                                     percentile(keys, 0.5), "ms");
        // Landed, but the application could not see it (and said so).
        velm::bench::benchFigure(qPrintable(QStringLiteral("paste-soak-unseen-pastes-") + name), unseen[kind], "count");
    }
    return lost == 0 && failed == 0 ? 0 : 2;
}
