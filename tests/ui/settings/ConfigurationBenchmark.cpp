// Hand-run timings of the Configuration page against its budgets (not a
// test): building and painting the page, a held key reaching its painted
// key cap during a capture, and a retention count over many recordings
// while the main thread keeps turning. Usage: velm_configuration_benchmark [recordings]
#include "ConfigurationTestSupport.h"

#include "shell/AppearanceService.h"
#include "ui/settings/ConfigurationView.h"
#include "ui/settings/RetentionChoiceModel.h"
#include "ui/settings/ShortcutCapsule.h"
#include "ui/settings/ShortcutsConfigurationView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Taking the values by copy lets the sort leave the caller's list in its order. The list must hold
// at least one value. With 11 rounds the result is element 5, the sixth smallest; an even count
// would give the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A figure equal to its budget still reads "ok"; only one above it reads "OVER". The same figure
// and limit go on to the shared bench helper under the same name.
void report(const char* what, double ms, double budget)
{
    std::printf("%-52s %9.2f ms (budget %.0f) %s\n", what, ms, budget, ms <= budget ? "ok" : "OVER");
    velm::bench::benchAtMost(what, ms, "ms", budget);
}

// The page works on the caller's objects, and the retention is handed over as a bare pointer, so
// the store, rig, appearance and globe-key actions must outlive the page that is returned.
std::unique_ptr<ConfigurationView> makePage(test::RecordingStore& store, test::ShortcutRig& rig,
                                            AppearanceService& appearance, GlobeKeyActions& globeKey)
{
    ConfigurationView::Dependencies dependencies{store.defaults, store.bus, appearance, *rig.manager, globeKey};
    dependencies.retention = store.retention.get();
    dependencies.retentionPolicy = [] { return std::nullopt; };
    dependencies.isMinimized = [] { return false; };
    dependencies.alwaysShowMiniRecorder = [] { return true; };
    return std::make_unique<ConfigurationView>(std::move(dependencies));
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument that is not a number parses as 0 and is raised to 1, so at least one recording
    // is written below.
    const int recordings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    test::RecordingStore store;
    test::ShortcutRig rig(store.defaults);
    AppearanceService appearance(store.defaults, store.bus, nullptr);
    DesktopGlobeKeyActions globeKey;

    std::vector<double> builds;
    // Each round times a new page from construction to the end of its grab, which renders the
    // widget before it returns. The page is destroyed after the figure is stored, so tearing it
    // down is not counted.
    for (int round = 0; round < 11; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto page = makePage(store, rig, appearance, globeKey);
        page->resize(640, 1000);
        page->show();
        (void)page->grab();
        builds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("page built and painted (median of 11)", median(builds), 80);

    // This page stays alive to the end: its capsule is timed next, and its repaints load the main
    // thread during the count. The short wait lets the events of showing it run out first.
    auto page = makePage(store, rig, appearance, globeKey);
    page->resize(640, 1000);
    page->show();
    QTest::qWait(50);
    ShortcutCapsule& capsule = *page->shortcuts()->capsule(VLKeyboardShortcutName::toggleRecording);
    std::vector<double> keys;
    // The capture begins before the timer starts, so a figure covers the key press, the events it
    // causes and the painting of the capsule. Cancelling and releasing the key afterwards gives
    // the next round the same start, with no key held.
    for (int round = 0; round < 21; ++round) {
        rig.manager->beginShortcutCapture(VLKeyboardShortcutName::toggleRecording);
        QElapsedTimer timer;
        timer.start();
        rig.key(59, true);
        QCoreApplication::processEvents();
        (void)capsule.grab();
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
        rig.manager->cancelShortcutCapture();
        rig.key(59, false);
    }
    report("key press to its painted cap (median of 21)", median(keys), 16);

    std::printf("writing %d recording folders...\n", recordings);
    const QByteArray meta = R"({"kind":"dictation","rawResult":"hello"})";
    // The newest folder is 30 days old (30 * 86400 = 2592000 seconds) and each further one is a
    // second older. All of them are past the one-week limit chosen below, and no two share a name.
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 30 * 86400;
    for (int index = 0; index < recordings; ++index) {
        const QString folder = QDir(store.recordings).filePath(QString::number(start - index));
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(meta);
    }
    RetentionChoiceModel model({store.defaults, store.retention.get(), [] { return std::nullopt; }});
    model.load();
    QElapsedTimer sinceTick;
    double longestStall = 0;
    QTimer ticker;
    ticker.setInterval(2);
    ticker.setTimerType(Qt::PreciseTimer);
    // The time between two ticks shows how long the main thread was kept from its event loop.
    // About 2 ms is the undisturbed gap, and the longest one is kept. Asking for a repaint at
    // every tick makes painting part of the load.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        page->update();
    });
    QElapsedTimer counting;
    counting.start();
    sinceTick.start();
    ticker.start();
    // 604800 seconds are 7 days. Both clocks already run here, so work done inside this call
    // counts as a stall too.
    model.choose(604800);
    // Turning the event loop by hand lets the ticks and the model's own events arrive until it
    // leaves the counting phase.
    while (model.phase() == RetentionChoiceModel::Phase::counting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    std::printf("retention count of %lld recordings took %.0f ms\n", static_cast<long long>(model.pendingCount()),
                double(counting.nsecsElapsed()) / 1e6);
    report("longest main-thread stall while counting", longestStall, 16);
    return 0;
}
