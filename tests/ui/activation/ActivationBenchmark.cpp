// Timings of the activation picker against its budgets (run by hand):
// scanning 300 desktop entries on a worker without stalling the main thread,
// a keystroke in the search field until the new panel has painted with 300
// applications, and painting while twenty favicon views fetch at once.
#include "ui/activation/ActivationApp.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/activation/ActivationResultsPanel.h"
#include "ui/activation/ActivationWebsiteIcon.h"
#include "ui/activation/AppActivationComponent.h"
#include "ui/activation/FaviconFetcher.h"

#include "ActivationTestRig.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <string>

using namespace velm;

namespace {

/// The longest gap between ticks of a 1 ms timer while `work` runs until `done`.
double longestStallMs(const std::function<void()>& work, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    work();
    // The stall is measured from here: the work itself is the caller's to time.
    last = clock.nsecsElapsed();
    tick.start();
    // A real event loop, as the application runs it; done() is polled.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return double(longest) / 1e6;
}

void report(const char* what, double value, double budget)
{
    std::printf("%-58s %8.2f ms  (budget %.0f ms)  %s\n", what, value, budget, value < budget ? "ok" : "OVER");
    velm::bench::benchBelow(what, value, "ms", budget);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // 1. Scanning 300 entries, spread over three folders and a subfolder.
    QTemporaryDir root;
    QStringList folders;
    for (int folder = 0; folder < 3; ++folder) {
        const QString path = root.filePath(QStringLiteral("data%1/applications").arg(folder));
        QDir().mkpath(path + QStringLiteral("/vendor"));
        folders << path;
        for (int index = 0; index < 100; ++index) {
            QFile file(QStringLiteral("%1/%2app%3-%4.desktop")
                           .arg(path, index % 10 == 0 ? QStringLiteral("vendor/") : QString())
                           .arg(folder)
                           .arg(index));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(file.fileName()));
            file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Application %1-%2\nName[de]=Anwendung "
                                      "%1-%2\nIcon=app%1\nExec=app%1 %%U\nCategories=Utility;\n"
                                      "Comment=An application used to measure how long a scan takes.\n")
                           .arg(folder)
                           .arg(index)
                           .toUtf8());
        }
    }
    double scanMs = 0;
    ActivationAppSource source({[&folders, &scanMs] {
                                    QElapsedTimer clock;
                                    clock.start();
                                    auto apps = ActivationAppScan::installedApps(folders);
                                    scanMs = double(clock.nsecsElapsed()) / 1e6;
                                    return apps;
                                },
                                {},
                                {}});
    const double scanStall = longestStallMs([&] { source.refresh(); }, [&] { return !source.isReading(); });
    std::printf("installed applications found: %lld\n", static_cast<long long>(source.apps().size()));
    report("scan of 300 desktop entries (on the worker)", scanMs, 100);
    report("longest main-thread stall during the scan", scanStall, 16);

    // 2. A keystroke until the replaced panel has painted, with 300 applications.
    {
        test::ActivationRig rig;
        rig.source.publish(source.apps(), test::ActivationRig::catalogue(), {});
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* component = new AppActivationComponent({rig.source, rig.icons, nullptr, nullptr}, {}, {}, &window);
        layout->addWidget(component);
        test::showActive(window);
        test::waitUntil([&] { return component->isSearchFocused(); }, 3000);
        rig.source.publish(source.apps(), test::ActivationRig::catalogue(), {});
        QList<double> keystrokes;
        int panels = 0;
        const QString typed = QStringLiteral("application 1-2");
        for (int round = 0; round < 5; ++round) {
            component->searchField()->clear();
            for (const QChar character : typed) {
                QElapsedTimer clock;
                clock.start();
                QTest::keyClicks(component->searchField(), QString(character));
                if (ActivationResultsPanel* panel = component->resultsPanel()) {
                    panel->grab();
                    ++panels;
                }
                keystrokes << double(clock.nsecsElapsed()) / 1e6;
            }
        }
        std::sort(keystrokes.begin(), keystrokes.end());
        std::printf("keystrokes: %lld, panels painted: %d\n", static_cast<long long>(keystrokes.size()), panels);
        report("keystroke to painted panel, median", keystrokes.at(keystrokes.size() / 2), 16);
        report("keystroke to painted panel, worst", keystrokes.last(), 16);
        window.hide();
    }
    // The keystrokes above ran without returning to the event loop: the 75
    // panels they replaced are deleted later, in one go. Their teardown is
    // the keystroke section's, not the fetches' below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // 3. Twenty favicon views fetching at once while the window paints.
    test::LoopbackHttpServer server;
    server.listen();
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.setHandler([&png](const test::LoopbackHttpServer::Request&) {
        test::LoopbackHttpServer::Response response{200, png, "image/png"};
        response.delayMs = 50;
        response.chunkBytes = 512;
        response.chunkIntervalMs = 5;
        return response;
    });
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    defaults.setValue(QString::fromLatin1(FaviconFetcher::kServiceURLKey), server.url("/icons").toString());
    FaviconFetcher fetcher(&defaults);
    fetcher.setAllowsPlainHttp(true);
    // Two rounds: the first request of the process also sets the network stack up.
    for (const char* round : {"cold", "warm"}) {
        QWidget icons;
        auto* grid = new QGridLayout(&icons);
        QList<ActivationWebsiteIcon*> views;
        QList<double> paints;
        QElapsedTimer building;
        building.start();
        double buildMs = 0;
        const double iconStall = longestStallMs(
            [&] {
                for (int index = 0; index < 20; ++index) {
                    auto* view = new ActivationWebsiteIcon(
                        &fetcher, QStringLiteral("%1-site%2.example").arg(QLatin1String(round)).arg(index), 19, &icons);
                    grid->addWidget(view, index / 5, index % 5);
                    views << view;
                }
                icons.show();
                buildMs = double(building.nsecsElapsed()) / 1e6;
            },
            [&] {
                QElapsedTimer clock;
                clock.start();
                icons.grab();
                paints << double(clock.nsecsElapsed()) / 1e6;
                return std::all_of(views.cbegin(), views.cend(), [](auto* view) { return !view->favicon().isNull(); });
            });
        std::sort(paints.begin(), paints.end());
        std::printf("%s round: favicons loaded %lld of 20, requests so far %d\n", round,
                    static_cast<long long>(std::count_if(views.cbegin(), views.cend(),
                                                         [](auto* view) { return !view->favicon().isNull(); })),
                    server.requestCount());
        // One figure per round: the two are different costs.
        const auto named = [&](const char* what) { return std::string(what) + ", " + round + " round"; };
        report(named("building and showing the 20 icon views").c_str(), buildMs, 16);
        report(named("longest main-thread stall while 20 favicons fetch").c_str(), iconStall, 16);
        report(named("paint of the 20 icons while fetching, worst").c_str(), paints.isEmpty() ? 0 : paints.last(), 16);
    }
    return 0;
}
