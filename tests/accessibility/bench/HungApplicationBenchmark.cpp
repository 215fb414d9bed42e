// How long one lookup of the frontmost application through the accessibility
// bus takes with no hung application, and with four that registered and then
// stopped (SIGSTOP): the first lookup after they stopped, and the ones after.
// Run by hand: build/tests/accessibility/velm_atspi_stall_bench
#include "DesktopSession.h"

#include "platform/linux/AtspiActiveApplication.h"
#include "platform/linux/AtspiConnection.h"
#include "platform/linux/DbusAccessibilityStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

/// The lookup's time and whether it found the application in front.
void timeLookup(const char* label, AtspiActiveApplication& source, qint64 front)
{
    // The clock is read before anything is printed, so output is not part of the figure. It counts
    // whole milliseconds, so a lookup of 0.6 ms is shown as 0.
    QElapsedTimer clock;
    clock.start();
    const auto answer = source.frontmostApplication();
    const qint64 elapsedMs = clock.elapsed();
    // No answer and an answer naming another process both print "found none". The pointer-like
    // test comes first, so an empty answer is never dereferenced.
    std::printf("%-32s %5lld ms  %s\n", label, static_cast<long long>(elapsedMs),
                answer && answer->processIdentifier == front ? "found the application in front" : "found none");
    velm::bench::benchFigure(label, double(elapsedMs), "ms");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    test::DesktopSession session;
    if (const QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    DbusAccessibilityStatus status;
    status.enable();
    auto bus = AtspiConnection::open();
    if (!bus) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    // Polls until the process has a name on the accessibility bus, up to 200 times with 50 ms
    // between tries, so about ten seconds plus the lookups. An empty name means it is not there
    // yet.
    auto registered = [&](qint64 pid) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (!bus->applicationBusName(qint32(pid), 1000).isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    };
    // Held through pointers, so the application objects stay where they are when the vector grows,
    // and they live until the end of main.
    std::vector<std::unique_ptr<test::TestApplication>> hung;
    for (int index = 0; index < 4; ++index) {
        auto application = std::make_unique<test::TestApplication>();
        // Each application must be registered before it joins the list. One stopped before it
        // registered would not be on the bus to hold up a lookup.
        if (!application->start(session) || !registered(application->processIdentifier())) {
            std::fprintf(stderr, "test application did not register\n");
            return 1;
        }
        hung.push_back(std::move(application));
    }
    test::TestApplication front;
    if (!front.start(session) || !registered(front.processIdentifier())) {
        std::fprintf(stderr, "test application did not register\n");
        return 1;
    }
    AtspiActiveApplication source;
    // Activation is repeated on each try until the lookup names the front application. If that
    // never happens, the timings still run and their lines say "found none".
    for (int attempt = 0; attempt < 100; ++attempt) {
        session.activateWindowOf(front.processIdentifier());
        const auto answer = source.frontmostApplication();
        if (answer && answer->processIdentifier == front.processIdentifier())
            break;
        QThread::msleep(100);
    }
    // The source that served the warm-up loop serves all three timings, so this baseline is not
    // its first lookup.
    timeLookup("no hung application", source, front.processIdentifier());
    // SIGSTOP cannot be caught or ignored. The processes stay alive with their connections open
    // but no longer answer.
    for (const auto& application : hung)
        ::kill(pid_t(application->processIdentifier()), SIGSTOP);
    // These two lines must stay directly after the stop and in this order. Any lookup placed
    // before them would become the first one after the stop, and the label would no longer fit.
    timeLookup("4 hung, first lookup", source, front.processIdentifier());
    timeLookup("4 hung, next lookup", source, front.processIdentifier());
    // SIGKILL ends a stopped process without resuming it, whereas SIGTERM would stay pending until
    // the process was continued.
    for (const auto& application : hung)
        ::kill(pid_t(application->processIdentifier()), SIGKILL);
    return 0;
}
