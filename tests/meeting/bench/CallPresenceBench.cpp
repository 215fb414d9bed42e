// A presence read of Chromium with 20 plain tabs and one call page in front,
// on a private desktop. Prints the median and the spread of the reads and of
// the tab listing. Run by hand: velm_call_presence_bench [reads]
#include "ChromiumBrowser.h"
#include "DesktopSession.h"

#include "meeting/detection/AccessibilityCallPresenceReader.h"
#include "platform/linux/AtspiApplicationElements.h"
#include "platform/linux/DbusScreenReaderFlag.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Times presence reads and tab listings against a real browser whose pages all come from a
// loopback server in this process. main builds the setting in order: desktop, server, host names,
// screen reader flag, browser, then the call page. Timing starts only after the reader has once
// answered joined, and a setup step that fails ends the run with 1. The samples go through print,
// which reports the median; for an even count that is the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The minimum and maximum are dereferenced directly, so values must not be empty; main guarantees
// at least one read.
void print(const char* what, const std::vector<double>& values)
{
    std::printf("%-28s median %7.1f ms  min %7.1f  max %7.1f  (%zu reads)\n", what, median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                values.size());
    velm::bench::benchFigure(what, median(values), "ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which becomes one read. Without an argument
    // there are 15.
    const int reads = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    if (test::ChromiumBrowser::executable().isEmpty()) {
        std::fprintf(stderr, "chromium is not installed\n");
        return 1;
    }
    test::DesktopSession desktop;
    if (const QString error = desktop.start(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    test::LoopbackHttpServer server;
    // A path starting with /call gets the page with the microphone, camera and leave buttons.
    // Other paths become part of the title, so "/7" is "Notes 7" and the 20 plain tabs have
    // distinct titles.
    server.setHandler([](const test::LoopbackHttpServer::Request& request) {
        test::LoopbackHttpServer::Response response;
        response.contentType = "text/html; charset=utf-8";
        if (request.path.startsWith("/call"))
            response.body = "<!doctype html><title>Meet - Design review</title><main><h1>Design review</h1>"
                            "<div><button aria-label=\"Turn off microphone\">m</button>"
                            "<button aria-label=\"Turn off camera\">c</button>"
                            "<button aria-label=\"Leave call\">x</button></div></main>";
        else
            response.body = "<!doctype html><title>Notes " + request.path.mid(1) +
                            "</title><main><h1>Notes</h1><p>Plain text</p><ul><li>one</li><li>two</li></ul></main>";
        return response;
    });
    if (!server.listen())
        return 1;
    // The call page is served under meet.localhost, so that name has to stand in for the Meet host
    // before the reader is used.
    MeetingWebHosts hosts;
    hosts.meet = QStringLiteral("meet.localhost");
    MeetingWebHosts::setCurrent(hosts);
    // The port is known only once the server listens, so this must not be called earlier.
    const auto url = [&](const QString& host, const QString& path) {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(server.port()).arg(path));
    };
    QList<QUrl> urls;
    for (int i = 0; i < 20; ++i)
        urls << url(QStringLiteral("docs.localhost"), QStringLiteral("/%1").arg(i));
    test::TempDir profile;
    DbusScreenReaderFlag flag;
    // Set before the browser starts, so the browser finds the flag already on.
    flag.set(true);
    test::ChromiumBrowser browser;
    if (!browser.start(desktop.environment(), profile.path(), urls))
        return 1;
    AtspiApplicationElements elements;
    const QList<ProcessAttribution::ApplicationProcess> processes{
        {browser.processIdentifier(), QStringLiteral("org.chromium.Chromium")}};
    // The process list is a fixed answer, which keeps the search for running applications out of
    // the measured time.
    AccessibilityCallPresenceReader reader(elements, [&] { return processes; }, nullptr, {});
    const QString chromium = QStringLiteral("org.chromium.Chromium");
    if (!test::waitUntil([&] { return elements.applicationElement(qint32(browser.processIdentifier())) != nullptr; },
                         30000))
        return 1;
    // Opened after the plain tabs, which makes it the 21st tab and the one in front.
    browser.open(url(QStringLiteral("meet.localhost"), QStringLiteral("/call/abc")));
    // These polling reads are not timed, so page loading and the first successful read stay out of
    // the figures.
    if (!test::waitUntil(
            [&] { return reader.read(chromium, true, std::nullopt).kind == MeetingPresenceResult::Kind::joined; },
            30000)) {
        std::fprintf(stderr, "the call page never answered joined\n");
        return 1;
    }
    std::vector<double> presence;
    std::vector<double> tabs;
    size_t tabCount = 0;
    for (int i = 0; i < reads; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto result = reader.read(chromium, true, std::nullopt);
        presence.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A read with another answer is reported, but its time stays in the samples.
        if (result.kind != MeetingPresenceResult::Kind::joined)
            std::fprintf(stderr, "read %d did not answer joined\n", i);
        timer.restart();
        const auto titles = reader.browserTabTitles(chromium);
        tabs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Overwritten on each pass, so the figure printed at the end belongs to the last listing,
        // or is 0 if that one gave nothing.
        tabCount = titles ? size_t(titles->first.size() + titles->second.size()) : 0;
        // Lets the loopback server and other pending work run between reads, outside both timed
        // stretches.
        QCoreApplication::processEvents();
    }
    print("presence read (21 tabs)", presence);
    print("tab listing", tabs);
    std::printf("distinct tab titles listed: %zu\n", tabCount);
    return 0;
}
