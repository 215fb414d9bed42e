// The speaker roster's costs: a capture of the Qt test application's
// 2,000-element call window and of a Chromium roster page of about 2,000
// elements on a private desktop, a monitor check with no meeting
// application running, and the name vote over a two-hour meeting.
// Run by hand: build/tests/meeting/velm_speaker_capture_bench [repetitions]
#include "ChromiumBrowser.h"
#include "DesktopSession.h"
#include "SpeakerRosterPages.h"

#include "meeting/detection/ProcessAttribution.h"
#include "meeting/speakers/AccessibilityMeetingSpeakerPlatform.h"
#include "meeting/speakers/MeetingAXCaptureWalk.h"
#include "meeting/speakers/MeetingCaptureReading.h"
#include "meeting/speakers/MeetingSpeakerMonitor.h"
#include "meeting/speakers/MeetingSpeakerVotes.h"
#include "platform/linux/AtspiApplicationElements.h"
#include "platform/linux/AtspiConnection.h"
#include "platform/linux/DbusScreenReaderFlag.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UtcZone.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace velm;

namespace {

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures measure(int repetitions, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void report(const char* what, const Figures& figures, double budget, int nodes = -1)
{
    std::printf("%-58s median %8.2f ms  worst %8.2f ms  budget %6.1f ms%s", what, figures.median, figures.worst, budget,
                figures.median <= budget ? "" : "  OVER");
    if (nodes >= 0)
        std::printf("  (%d elements)", nodes);
    std::printf("\n");
    // After the human line is ended: the figure line must start a line of its own.
    // 1e9 stands for "no budget" in this program.
    if (budget >= 1e9)
        velm::bench::benchFigure(what, figures.median, "ms");
    else
        velm::bench::benchAtMost(what, figures.median, "ms", budget);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(3, atoi(argv[1])) : 15;

    // The vote over two hours: 2,000 spans of six names, 500 stretches of speech.
    {
        const QDateTime origin = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, utcZone());
        QList<MeetingSpeakerSpan> spans;
        for (int i = 0; i < 2000; ++i)
            spans.append(
                {QStringLiteral("Person %1").arg(i % 6), origin.addMSecs(i * 3600), origin.addMSecs(i * 3600 + 2500)});
        QList<MeetingSpeakerVotes::Voice> voices;
        for (int i = 0; i < 500; ++i)
            voices.append({i % 12, origin.addMSecs(i * 14400), origin.addMSecs(i * 14400 + 2000),
                           i % 2 ? QStringLiteral("sys") : QStringLiteral("mic")});
        std::size_t sink = 0;
        report("vote, two-hour meeting (2,000 spans, 500 voice stretches)",
               measure(repetitions, [&] { sink += MeetingSpeakerVotes::winners(voices, spans).size(); }), 10);
        std::printf("  (%zu winners over the runs)\n", sink);
    }

    test::DesktopSession desktop;
    if (const QString error = desktop.start(); !error.isEmpty()) {
        std::fprintf(stderr, "desktop: %s\n", qPrintable(error));
        return 1;
    }
    // Its own connection, whose messages a capture of the Qt application
    // counts; texts are remembered between captures, as the speaker
    // platform's are.
    const std::shared_ptr<AtspiConnection> connection = AtspiConnection::open(1000);
    AtspiApplicationElements elements(connection, AtspiApplicationElements::TextMemory::betweenLooks);

    // A check with no meeting application running: the main thread's part
    // (the running list is read off it) and the /proc scan behind it.
    {
        ProcessAttribution attribution;
        AccessibilityMeetingSpeakerPlatform::Dependencies dependencies;
        dependencies.elements = std::make_unique<AtspiApplicationElements>();
        dependencies.attribution = &attribution;
        dependencies.isTrusted = [] { return true; };
        AccessibilityMeetingSpeakerPlatform platform(std::move(dependencies));
        MeetingSpeakerMonitor monitor(platform);
        monitor.start();
        monitor.setMeetingActive(true);
        test::waitUntil([&] { return !platform.runningApplications().isEmpty(); }, 5000);
        report("monitor check, no meeting application (main thread)",
               measure(repetitions * 10, [&] { monitor.workspaceChanged(); }), 5);
        report("  the /proc scan behind it (poll thread)",
               measure(repetitions, [&] { attribution.runningApplicationProcesses(); }), 1e9);
    }

    // The Qt test application's call window of 2,000 buttons.
    {
        test::TestApplication application;
        if (!application.start(desktop, {"--call-title", "Weekly sync | Microsoft Teams", "--buttons", "2000"}))
            return 1;
        const qint32 pid = qint32(application.processIdentifier());
        test::waitUntil([&] { return elements.applicationElement(pid) != nullptr; }, 20000);
        MeetingAXCaptureWalk walk(elements, nullptr, [](const QString&) { return false; });
        int nodes = 0;
        const quint64 before = connection ? connection->messagesSent() : 0;
        const Figures figures = measure(repetitions, [&] {
            nodes = walk.capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"), pid).nodesRead;
        });
        report("capture, Qt test application", figures, 300, nodes);
        if (connection)
            std::printf("  (%.1f messages an element over the runs)\n",
                        double(connection->messagesSent() - before) / double(std::max(1, nodes * repetitions)));
        // The same on a connection that remembers no texts: what a capture
        // costs where names and descriptions are asked (new elements, and
        // every element once the memory has aged).
        AtspiApplicationElements asking;
        MeetingAXCaptureWalk askingWalk(asking, nullptr, [](const QString&) { return false; });
        report("  the same, names and descriptions asked each time",
               measure(
                   repetitions,
                   [&] {
                       nodes =
                           askingWalk.capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"), pid).nodesRead;
                   }),
               1e9, nodes);
    }

    // Chromium with a Meet roster page of about 2,000 elements.
    if (!test::ChromiumBrowser::executable().isEmpty()) {
        MeetingWebHosts hosts;
        hosts.meet = QStringLiteral("meet.localhost");
        MeetingWebHosts::setCurrent(hosts);
        test::LoopbackHttpServer server;
        server.setHandler(&test::speakerRosterPage);
        if (!server.listen())
            return 1;
        DbusScreenReaderFlag flag;
        flag.set(true);
        test::TempDir profile;
        test::ChromiumBrowser browser;
        const QUrl url(QStringLiteral("http://meet.localhost:%1/large").arg(server.port()));
        if (!browser.start(desktop.environment(), profile.path(), {url}))
            return 1;
        const qint32 pid = qint32(browser.processIdentifier());
        MeetingAXCaptureWalk walk(elements, nullptr,
                                  [](const QString& id) { return id == QLatin1String("org.chromium.Chromium"); });
        MeetingAXCapture last;
        test::waitUntil(
            [&] {
                last = walk.capture(MeetingApp::meet, QStringLiteral("org.chromium.Chromium"), pid);
                return MeetingCaptureReading::speakerReading(last).participants.size() >= 400;
            },
            60000);
        const Figures figures = measure(
            repetitions, [&] { last = walk.capture(MeetingApp::meet, QStringLiteral("org.chromium.Chromium"), pid); });
        report("capture, Chromium roster page", figures, 600, last.nodesRead);
        std::printf("  %s\n", qPrintable(MeetingCaptureReading::summary(last)));
    } else {
        std::printf("chromium is not installed: the page capture is not measured\n");
    }
    return 0;
}
