// Times the focused-element snapshot and a window tree of about 2,000
// elements against the accessible test application, and prints the medians.
#include "DesktopSession.h"

#include "accessibility/AxManager.h"
#include "accessibility/BuildVLUITree.h"
#include "platform/linux/AtspiAccessibleElement.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "platform/linux/DbusAccessibilityStatus.h"
#include "platform/linux/EwmhFrontmostApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Takes its values by copy, so sorting leaves the caller's list in run order. With an even count
// it returns the upper of the two middle values: 50 runs give index 25, the 26th smallest. Seven
// runs give index 3, the true middle. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    test::DesktopSession session;
    if (const QString error = session.start(); !error.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    DbusAccessibilityStatus status;
    status.enable();
    test::TestApplication target;
    if (!target.start(session, {QStringLiteral("--buttons"), QStringLiteral("1990")})) {
        fprintf(stderr, "test application did not start\n");
        return 1;
    }
    session.activateWindowOf(target.processIdentifier());
    target.command(QStringLiteral("text Grüße 👋 from the benchmark"));
    EwmhFrontmostApplication frontmost;
    AtspiFocusedElementReader reader(frontmost);
    AxManager manager(frontmost, reader, reader, &status);
    manager.start();

    VLUIElementPtr focused;
    // Waits for the test application's field to become visible to the reader: up to 100 tries with
    // 100 ms between them, about ten seconds plus the time of the calls. The assignment inside the
    // condition ends the loop at the first element found.
    for (int attempt = 0; attempt < 100 && !(focused = manager.focusedElement()); ++attempt)
        QThread::msleep(100);
    if (!focused) {
        fprintf(stderr, "no focused element\n");
        return 1;
    }
    std::vector<double> snapshots;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The manager is asked anew in each run, so a sample covers finding the element as well as
        // reading its cursor context.
        const VLUIElementPtr element = manager.focusedElement();
        if (element)
            (void)element->cursorContext();
        // Nanoseconds divided by 1e6 keep the fraction of a millisecond: 1,500,000 ns is stored as
        // 1.5.
        snapshots.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::vector<double> trees;
    int nodes = 0;
    bool truncated = false;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        const VLUIElementPtr window = manager.frontmostWindowElement(*frontmost.frontmostApplication());
        // A fresh builder for each pass keeps the truncation flag read below tied to that pass
        // alone.
        BuildVLUITree builder(false, TreeWalkBudget{5000, 10.0, 0.25});
        const auto tree = builder.build(window, *frontmost.frontmostApplication());
        trees.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The element count and the truncation flag are overwritten in each pass, so the printed
        // line describes the last tree, while its median covers all seven.
        nodes = int(tree->size());
        truncated = builder.wasTruncated();
    }
    {
        // The floor of the AT-SPI bridge: one message, waited for in turn or all in flight at once.
        const auto element = reader.focusedAXElement(std::nullopt);
        // The cast is unchecked. It relies on this reader handing out AT-SPI elements, whose
        // reference addresses the messages below.
        auto* atspi = static_cast<AtspiAccessibleElement*>(element.get());
        const auto connection = reader.connection();
        QElapsedTimer timer;
        timer.start();
        // Each call blocks until its reply is in, so the total is 1000 round trips in a row. A
        // total of 120 ms therefore means 0.12 ms for one message.
        for (int i = 0; i < 1000; ++i)
            connection->call(atspi->reference(), QStringLiteral("org.a11y.atspi.Accessible"),
                             QStringLiteral("GetState"), {}, 1000);
        const double sequential = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        // The pending calls are kept so that all 1000 are sent before the first wait. Waiting
        // inside the sending loop would measure the one-by-one case again. Waiting in sending
        // order costs nothing extra, because a call whose reply has already arrived returns at
        // once.
        std::vector<QDBusPendingCall> calls;
        for (int i = 0; i < 1000; ++i)
            calls.push_back(connection->asyncCall(atspi->reference(), QStringLiteral("org.a11y.atspi.Accessible"),
                                                  QStringLiteral("GetState"), {}, 1000));
        for (auto& call : calls)
            call.waitForFinished();
        const double pipelined = double(timer.nsecsElapsed()) / 1e6;
        printf("1000 messages: %.1f ms one by one, %.1f ms in flight together\n", sequential, pipelined);
        velm::bench::benchFigure("1000-messages-one-by-one", sequential, "ms");
        velm::bench::benchFigure("1000-messages-in-flight", pipelined, "ms");
    }
    printf("focused-element snapshot with cursor context: median %.2f ms over %zu runs\n", median(snapshots),
           snapshots.size());
    velm::bench::benchFigure("focused-element-snapshot-median", median(snapshots), "ms");
    printf("window tree of %d elements%s: median %.1f ms over %zu runs\n", nodes, truncated ? " (truncated)" : "",
           median(trees), trees.size());
    velm::bench::benchFigure("window-tree-median", median(trees), "ms");
    return 0;
}
