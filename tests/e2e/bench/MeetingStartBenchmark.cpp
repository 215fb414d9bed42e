// Meetings started from the Meetings page on the end-to-end desktop: the
// time from the pointer's click on "New recording" to the meeting window
// offering End, which it does once the controller is recording; and the
// application's CPU during a meeting, with only the microphone talking and
// with the other side playing through the speakers, against the same
// stretch idle. The window is read over the accessibility bus as fast as it
// answers, so each start figure is at most one round trip late.
// Run by hand: velm_meeting_start_bench [meetings] (20 by default)
#include "DictationDesktop.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace velm::test;

namespace {

/// The live window offers End: its meeting records.
bool recording(MeetingWindowRoad& road)
{
    const auto live = road.window(QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle));
    return live && road.shown(QStringLiteral("End recording"), true, 0, live).has_value();
}

/// Clicks "New recording" and waits until the meeting records.
QString startMeeting(MeetingWindowRoad& road)
{
    const QString error = road.clickNewRecording();
    if (!error.isEmpty())
        return error;
    return waitUntil([&] { return recording(road); }, 15000) ? QString() : QStringLiteral("the meeting never recorded");
}

/// How many meetings the controller finished so far, as its lifecycle lines tell.
int finishedMeetings(const VelmorandineProcess& app)
{
    const QString line = QStringLiteral("[MeetingLifecycle] processing -> idle");
    int count = 0;
    for (std::optional<qint64> at = app.lineArrival(line, 0); at; at = app.lineArrival(line, *at))
        ++count;
    return count;
}

/// Ends the meeting and waits until the controller has finished it.
QString endMeeting(MeetingWindowRoad& road, const VelmorandineProcess& app)
{
    const int before = finishedMeetings(app);
    const QString error = road.endMeeting();
    if (!error.isEmpty())
        return error;
    if (!waitUntil([&] { return finishedMeetings(app) > before; }, 60000))
        return QStringLiteral("the meeting never finished");
    // The window is closed, so that the next click finds "New recording".
    const QString title = QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle);
    const auto close = road.shown(QStringLiteral("Close"), true, 10000, road.window(title));
    if (!close || !road.press(*close) || !waitUntil([&] { return !road.window(title).has_value(); }, 10000))
        return QStringLiteral("the meeting window did not close");
    return {};
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

/// User and system CPU seconds of a process so far, from /proc.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

/// Percent of one core the process used over the next `seconds`.
double cpuPercentOver(qint64 pid, double seconds)
{
    const double before = cpuSeconds(pid);
    const qint64 from = monotonicNs();
    spinFor(int(seconds * 1000));
    const double elapsed = double(monotonicNs() - from) / 1e9;
    return 100.0 * (cpuSeconds(pid) - before) / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int meetings = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;

    const MeetingScript script = MeetingScript::alternating(18, 1.0, 3.4);
    MeetingSpeechServer server(script);
    DictationDesktop desktop;
    desktop.leaveOutTray();
    QString error = server.listen() ? desktop.start() : QStringLiteral("the speech server could not listen");
    if (error.isEmpty())
        error = writeLoopbackMeetingMode(desktop, server.port());
    VelmorandineProcess app(desktop);
    if (error.isEmpty() && !app.start())
        error = QStringLiteral("velmorandine did not start");
    MeetingWindowRoad road(desktop, app);
    if (error.isEmpty())
        error = road.openMeetingsPage();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    spinFor(3000);

    std::vector<double> toRecording;
    for (int index = 0; index < meetings; ++index) {
        const qint64 clickedNs = monotonicNs();
        if (const QString problem = startMeeting(road); !problem.isEmpty()) {
            std::fprintf(stderr, "meeting %d did not start: %s\n", index + 1, qPrintable(problem));
            return 1;
        }
        toRecording.push_back(double(monotonicNs() - clickedNs) / 1e6);
        spinFor(1000);
        if (const QString problem = endMeeting(road, app); !problem.isEmpty()) {
            std::fprintf(stderr, "meeting %d did not stop: %s\n", index + 1, qPrintable(problem));
            return 1;
        }
    }
    std::printf("New recording click to recording over %d meetings: median %.0f ms, 90th percentile %.0f ms, most "
                "%.0f ms\n",
                meetings, percentile(toRecording, 0.5), percentile(toRecording, 0.9), percentile(toRecording, 1.0));
    velm::bench::benchFigure("new-recording-click-to-recording-median", percentile(toRecording, 0.5), "ms");
    velm::bench::benchFigure("new-recording-click-to-recording-p90", percentile(toRecording, 0.9), "ms");

    // CPU: idle, then a meeting with the microphone alone, then one where the
    // other side also plays through the speakers.
    constexpr double kSeconds = 30;
    spinFor(3000);
    const double idle = cpuPercentOver(app.processId(), kSeconds);
    double alone = 0;
    double withCall = 0;
    for (const bool call : {false, true}) {
        if (const QString problem = startMeeting(road); !problem.isEmpty()) {
            std::fprintf(stderr, "the CPU meeting did not start: %s\n", qPrintable(problem));
            return 1;
        }
        desktop.microphone().play(script.microphoneTrack(kSeconds + 5, 0.08, call ? 0.3 : 0.0));
        QProcess speakers;
        const QString speakerFile = QDir(desktop.root()).filePath(QStringLiteral("remote-voice.wav"));
        if (call) {
            QFile file(speakerFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(script.speakerTrackWav(kSeconds + 5));
            file.close();
            speakers.setProcessEnvironment(desktop.environment());
            startInOwnGroup(speakers, QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), speakerFile});
        }
        (call ? withCall : alone) = cpuPercentOver(app.processId(), kSeconds);
        endGroup(speakers, 500);
        if (const QString problem = endMeeting(road, app); !problem.isEmpty()) {
            std::fprintf(stderr, "the CPU meeting did not stop: %s\n", qPrintable(problem));
            return 1;
        }
    }
    std::printf("application CPU over %.0f s (one core = 100 %%): idle %.2f %%, meeting with the microphone alone "
                "%.2f %%, meeting with system audio playing %.2f %% (capture, echo removal, Opus, flushes and "
                "the live transcript's uploads)\n",
                kSeconds, idle, alone, withCall);
    velm::bench::benchFigure("cpu-idle", idle, "%-core");
    velm::bench::benchFigure("cpu-meeting-microphone-alone", alone, "%-core");
    velm::bench::benchFigure("cpu-meeting-with-system-audio", withCall, "%-core");
    app.stop();
    return 0;
}
