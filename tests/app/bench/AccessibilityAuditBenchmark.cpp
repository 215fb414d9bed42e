// Hand-run cost of the accessibility of the real settings window (not a
// test): the whole composition root in this process, on temporary folders
// and a private message bus; each page reached from the sidebar, then
//  - a walk of the window's whole accessible tree, as a screen reader's
//    first look (or the audit) takes it: budget 200 ms;
//  - one paint of the page with assistive technologies listening and the
//    interfaces made, less the same paint with nothing listening: budget 1 ms.
// Usage: velm_accessibility_audit_bench [rounds]
#include "support/AccessibilityAudit.h"
#include "support/BenchFigure.h"
#include "support/DBusMockBus.h"
#include "support/EventLoop.h"

#include "app/ApplicationDelegate.h"
#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/SingleInstance.h"
#include "catalog/EngineSupport.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SidebarRow.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velm;

namespace {

// For an even count this takes the upper of the two middle values: four values give index 2, the
// third smallest. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// Nodes visited: every interface made and asked what a reader asks.
int walk(QAccessibleInterface* node, int depth = 0)
{
    // The depth limit ends the recursion even if the tree loops back on itself; a node at depth 65
    // counts as 0.
    if (!node || !node->isValid() || depth > 64)
        return 0;
    (void)node->text(QAccessible::Name);
    (void)node->text(QAccessible::Description);
    (void)node->role();
    (void)node->state();
    (void)node->rect();
    if (QAccessibleActionInterface* actions = node->actionInterface())
        (void)actions->actionNames();
    int count = 1;
    for (int i = 0; i < node->childCount(); ++i)
        count += walk(node->child(i), depth + 1);
    return count;
}

// Renders into an image, so the time covers the widget's own painting and no window system. The
// first render is left out because it may fill caches, and the median of the 15 timed ones (index
// 7 once sorted) keeps a single slow paint from deciding the result.
double paintMs(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image); // warm
    std::vector<double> paints;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        widget.render(&image);
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(paints);
}

// Looks at each top-level widget itself and then at its descendants, and returns the first match.
// It gives null while no such widget exists, so it can be polled from waitUntil.
template <typename Widget> Widget* findWidget()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Widget*>(window))
            return found;
        if (auto* found = window->findChild<Widget*>())
            return found;
    }
    return nullptr;
}

// While this is installed, Qt hands accessibility events to it instead of the platform's bridge,
// so the listening paint includes raising events but not sending them anywhere.
void accessibilityEvents(QAccessibleEvent*) {}

} // namespace

int main(int argc, char** argv)
{
    // Only a default: a platform already set in the environment wins. It must be set before
    // QApplication is constructed, which is when the platform plugin is loaded.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // atoi gives 0 for text that is not a number, and the lower bound turns that into one round,
    // so walks is never empty.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir dir;
    for (const char* folder : {"home", "config", "data", "state", "cache", "runtime"})
        QDir().mkpath(dir.filePath(QLatin1String(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folders are redirected before QApplication and the application's objects exist, so that
    // paths looked up from here on land in the temporary directory and not in the user's own
    // settings.
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("runtime")).toLocal8Bit());
    // Nothing listens on this path in the new directory, so a client that follows the variable
    // fails to connect instead of reaching the desktop's sound server.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath(QStringLiteral("runtime/none"))).toLocal8Bit());
    qputenv("VELMORANDINE_NO_JOURNAL", "1");

    QApplication app(argc, argv);
    test::DBusMockBus bus;
    if (!bus.isRunning()) {
        std::fprintf(stderr, "no private message bus (dbus-daemon)\n");
        return 1;
    }
    // Set once the bus has an address and before the delegate launches, so that session bus
    // connections made during the launch go to the private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    QApplication::setApplicationName(QStringLiteral("velmorandine"));
    QApplication::setQuitOnLastWindowClosed(false);
    {
        // The block matters: QSettings writes its pending values when it is destroyed, so the file
        // is on disk before the launch. Its path lies under the XDG_CONFIG_HOME set above, and the
        // API address points at the local machine.
        QSettings defaults(dir.filePath(QStringLiteral("config/velmorandine/velmorandine.ini")), QSettings::IniFormat);
        defaults.setValue("apiBaseURL", "http://127.0.0.1:9/");
        defaults.setValue("completedOnboarding", true);
        defaults.setValue("hasLaunchedBefore", true);
    }
    setWhisperEngineAvailable(false);

    ApplicationLifecycle lifecycle;
    SingleInstance singleInstance{dir.filePath(QStringLiteral("runtime/single-instance"))};
    LaunchContext context{app, lifecycle, singleInstance, {}};
    ApplicationDelegate delegate(context);
    delegate.launch();
    // The launch finishes through the event loop, so launch() returning is not enough; the wait
    // lasts at most 30 seconds.
    if (!test::waitUntil([&] { return delegate.isLaunched(); }, 30000)) {
        std::fprintf(stderr, "the application did not finish its launch\n");
        return 1;
    }
    NotificationCenter::defaultCenter().post(QString(notifications::openSettingsWindow));
    SettingsView* view = nullptr;
    // The predicate assigns view as it polls, so past this check view is set and visible.
    if (!test::waitUntil([&] { return (view = findWidget<SettingsView>()) && view->isVisible(); }, 10000)) {
        std::fprintf(stderr, "no settings window\n");
        return 1;
    }
    SettingsSidebar* sidebar = view->window()->findChild<SettingsSidebar*>();
    const char* rows[] = {"home", "modes", "configuration", "audio", "vocabulary", "modelLibrary"};
    double worstWalk = 0;
    double worstPaintCost = 0;
    for (const char* rowID : rows) {
        SidebarRow* row = sidebar ? sidebar->row(QString::fromLatin1(rowID)) : nullptr;
        if (!row) {
            std::printf("%-16s no sidebar row\n", rowID);
            continue;
        }
        // The window opens on Home; every other page is built when chosen.
        SettingsPage* before = view->page();
        // Home is already showing, so it is not clicked, and the wait below must not ask for a
        // changed page there or it would run into its time limit. For the other rows the page
        // pointer has to differ from the one held before the click.
        const bool first = QString::fromLatin1(rowID) == QLatin1String("home");
        if (!first)
            row->click();
        if (!test::waitUntil(
                [&] { return view->page() && (first || view->page() != before) && view->page()->isVisible(); },
                10000)) {
            std::printf("%-16s the page did not show\n", rowID);
            continue;
        }
        test::spinFor(300); // the page's own loading settles
        QWidget* window = view->window();
        QWidget* page = view->page();

        // The quiet paint comes first, before the walk below asks for this page's interfaces, so
        // that it can serve as the baseline.
        QAccessible::setActive(false);
        const double quietPaint = paintMs(*page);

        QAccessible::installUpdateHandler(&accessibilityEvents);
        QAccessible::setActive(true);
        std::vector<double> walks;
        int nodes = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            // Each round walks from the window, not the page, so the sidebar and the rest of the
            // window count too. The node count kept is that of the last round.
            nodes = walk(QAccessible::queryAccessibleInterface(window));
            walks.push_back(timer.nsecsElapsed() / 1e6);
        }
        QElapsedTimer auditTimer;
        auditTimer.start();
        const QStringList findings = test::auditAccessibleTree(window);
        const double auditMs = auditTimer.nsecsElapsed() / 1e6;
        // Has to follow the walks and come before setActive(false): the interfaces then exist and
        // events are still being raised, which is the state whose cost is wanted.
        const double listeningPaint = paintMs(*page);
        // Switched off again so that the next page is built and settles with nothing listening.
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(nullptr);

        const double walkMs = median(walks);
        // A quiet paint of 2.00 ms and a listening one of 2.30 ms give a cost of 0.30 ms. Noise
        // can make the difference negative; the worst figure starts at 0 and so never drops below
        // it.
        const double cost = listeningPaint - quietPaint;
        worstWalk = std::max(worstWalk, walkMs);
        worstPaintCost = std::max(worstPaintCost, cost);
        std::printf("%-16s %5d nodes  walk %7.2f ms  audit %7.2f ms (%lld findings)  paint %6.2f ms, listening "
                    "%6.2f ms\n",
                    rowID, nodes, walkMs, auditMs, static_cast<long long>(findings.size()), quietPaint,
                    listeningPaint);
        bench::benchFigure(qPrintable(QStringLiteral("settings tree walk %1").arg(QLatin1String(rowID))), walkMs,
                           "ms");
        bench::benchFigure(qPrintable(QStringLiteral("accessibility paint cost %1").arg(QLatin1String(rowID))), cost,
                           "ms");
    }
    bench::benchAtMost("settings window accessible tree walk (worst page)", worstWalk, "ms", 200);
    bench::benchAtMost("accessibility cost to a page paint (worst page)", worstPaintCost, "ms", 1);
    return 0;
}
