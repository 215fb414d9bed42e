// What a meeting costs the running application, and how late its words
// show: one meeting on the end-to-end desktop, started from the Meetings
// page, the local voice and the call's echo in the pipe microphone and the
// call's voice playing into the null sink, transcribed in chunks by the
// loopback speech server. First each sentence of the script is waited for
// in the live window (read over the accessibility bus as fast as it
// answers): the time from the sentence's end to its words on screen. Then,
// without looking at the window, the application's CPU (of one core) and
// memory (private, PSS and RSS beside) over the rest of the meeting, with each thread's share;
// then the same while a screen reader listens as a user's does: it follows
// the application's events, reads what each names and keeps it, and walks
// the tree only when the focus moves (a monitor on the accessibility bus
// counts the messages to and from the application in each phase, by member,
// and the reader tallies the events it hears by kind and source); then the meeting is
// ended and its memory measured with the finished meeting's notes,
// transcript and playback on show; then, in the same launch, the ended
// meeting's window is closed and a second meeting recorded as the first
// was: its peak over the first's is what the first left behind. The desktop composites, as a user's
// does; the user types a private note, minimises the meeting window into
// the pill and brings it back from the meeting's card, so the meetings list
// stays behind the meeting window with the glowing card of the meeting now.
// Run by hand: velm_meeting_cost_bench [seconds of meeting measured] [detector [weights] | realtime]
// (300 s by default; "detector" installs the speech detector's weights
// first, as a user has them with a local speech engine; the test weights of
// the engine data unless a file is named; "realtime" transcribes with
// Deepgram's realtime stream instead, answered by a loopback stream server
// with interim words as each sentence is spoken and its final after it).
#include "DictationDesktop.h"
#include "EventDrivenScreenReader.h"
#include "MeetingNotesServer.h"
#include "MeetingRealtimeServer.h"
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
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "../../support/BenchFigure.h"
#include <X11/Xlib.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace velm::test;

namespace {

constexpr double kCycleSeconds = 64; // the script's 18 sentences and a pause, repeated
// The longest chunk the transcriber cuts: its cap grows from 5 s to 6 s
// while the engine answers fast, as the loopback server does.
constexpr double kLongestChunkSeconds = 6;

/// CPU seconds of each thread of a process so far, by thread id, with its name.
struct ThreadTimes {
    QMap<qint64, std::pair<QString, double>> threads;
    double total = 0;
};

ThreadTimes threadTimes(qint64 pid)
{
    ThreadTimes times;
    const double tick = double(sysconf(_SC_CLK_TCK));
    QFile whole(QStringLiteral("/proc/%1/stat").arg(pid));
    if (whole.open(QIODevice::ReadOnly)) {
        const QByteArray text = whole.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            times.total = double(fields[11].toLongLong() + fields[12].toLongLong()) / tick;
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (open < 0 || fields.size() < 13)
            continue;
        times.threads.insert(id.toLongLong(), {QString::fromUtf8(text.mid(open + 1, close - open - 1)),
                                               double(fields[11].toLongLong() + fields[12].toLongLong()) / tick});
    }
    return times;
}

/// Where a process's private memory (Private_Clean + Private_Dirty) lies,
/// from its smaps, in kilobytes.
struct PrivateParts {
    double heap = 0;      ///< the main arena
    double anonymous = 0; ///< other private memory: thread arenas, big allocations, stacks
    double shared = 0;    ///< shared memory (X images, memfd)
    double files = 0;     ///< the program, its libraries and other mapped files
    double program = 0;   ///< of files: the program's own mappings
    double codeRss = 0;   ///< the program's code resident, private or not
};

PrivateParts privateParts(qint64 pid)
{
    PrivateParts parts;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return parts;
    QByteArray name;
    bool program = false;
    bool code = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (!line.isEmpty() && std::isxdigit(static_cast<unsigned char>(line[0]))) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            name = fields.size() > 5 ? fields[5] : QByteArray();
            program = name.endsWith("/velmorandine-program");
            code = program && fields.size() > 1 && fields[1].contains('x');
        } else if (code && line.startsWith("Rss:")) {
            parts.codeRss += line.mid(4).trimmed().split(' ').first().toDouble();
        } else if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:")) {
            const double kb = line.mid(14).trimmed().split(' ').first().toDouble();
            if (name == "[heap]")
                parts.heap += kb;
            else if (name.isEmpty() || name.startsWith("[stack") || name.startsWith("[anon"))
                parts.anonymous += kb;
            else if (name.startsWith("/memfd:") || name.startsWith("/SYSV") || name.startsWith("/dev/shm"))
                parts.shared += kb;
            else
                parts.files += kb;
            if (program)
                parts.program += kb;
        }
    }
    return parts;
}

QString describe(const PrivateParts& parts)
{
    return QStringLiteral("private: main heap %1 MB, other anonymous %2 MB, shared memory %3 MB, "
                          "program, libraries and files %4 MB (the program's own %5 MB; its code %6 MB resident)")
        .arg(parts.heap / 1024, 0, 'f', 1)
        .arg(parts.anonymous / 1024, 0, 'f', 1)
        .arg(parts.shared / 1024, 0, 'f', 1)
        .arg(parts.files / 1024, 0, 'f', 1)
        .arg(parts.program / 1024, 0, 'f', 1)
        .arg(parts.codeRss / 1024, 0, 'f', 1);
}

/// A 16-bit mono WAV file of `samples` at the script's rate.
QByteArray wavOf(const std::vector<int16_t>& samples)
{
    QByteArray wav;
    const auto put32 = [&](quint32 value) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((value >> (8 * i)) & 0xff));
    };
    const auto put16 = [&](quint16 value) {
        wav.append(char(value & 0xff));
        wav.append(char(value >> 8));
    };
    const quint32 bytes = quint32(samples.size() * 2);
    wav.append("RIFF");
    put32(36 + bytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(MeetingScript::kRate);
    put32(MeetingScript::kRate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(bytes);
    for (const int16_t sample : samples)
        put16(quint16(sample));
    return wav;
}

std::vector<int16_t> repeated(const std::vector<int16_t>& cycle, int times)
{
    std::vector<int16_t> all;
    all.reserve(cycle.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), cycle.begin(), cycle.end());
    return all;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

/// The call's voice with a faint 20 ms tone first, long before its first
/// sentence, so that the speakers' monitor tells when the track comes out.
std::vector<int16_t> withStartMark(std::vector<int16_t> samples)
{
    const int length = MeetingScript::kRate / 50;
    for (int i = 0; i < length && i < int(samples.size()); ++i)
        samples[std::size_t(i)] = int16_t(std::lround(1500.0 * std::sin(2 * M_PI * 1000.0 * i / MeetingScript::kRate)));
    return samples;
}

/// A speech server on a thread of its own: the bench's reads of the live
/// window over the accessibility bus block its own event loop, and an upload
/// or a stream waiting for them would count as the application's delay.
template <typename Server> class ServerThread {
public:
    template <typename... Arguments> explicit ServerThread(const Arguments&... arguments) : m_anchor(new QObject)
    {
        m_thread.start();
        m_anchor->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_anchor,
            [&] {
                m_server = std::make_unique<Server>(arguments...);
                m_listening = m_server->listen();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            m_anchor, [&] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_anchor->deleteLater();
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    /// What `read` returns of the server, read on the server's thread.
    template <typename Read> auto read(Read read)
    {
        decltype(read(std::as_const(*m_server))) value{};
        QMetaObject::invokeMethod(
            m_anchor, [&] { value = read(std::as_const(*m_server)); }, Qt::BlockingQueuedConnection);
        return value;
    }

private:
    QThread m_thread;
    QObject* m_anchor;
    std::unique_ptr<Server> m_server;
    bool m_listening = false;
};

/// Starts a compositing manager on the desktop, as a user's desktop has one,
/// and waits until it owns the screen's manager selection. Empty on success.
QString startCompositor(const DictationDesktop& desktop, QProcess& compositor)
{
    const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    if (xcompmgr.isEmpty())
        return QStringLiteral("xcompmgr is not installed (scripts/install-deps)");
    compositor.setProcessEnvironment(desktop.environment());
    compositor.setStandardErrorFile(QDir(desktop.root()).filePath(QStringLiteral("xcompmgr.log")));
    if (!startInOwnGroup(compositor, xcompmgr, {}))
        return QStringLiteral("xcompmgr did not start");
    Display* display = XOpenDisplay(desktop.display().toLocal8Bit().constData());
    if (!display)
        return QStringLiteral("the test display did not open");
    const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
    const bool composited = waitUntil([&] { return XGetSelectionOwner(display, selection) != None; }, 10000);
    XCloseDisplay(display);
    return composited ? QString() : QStringLiteral("the compositor did not come up");
}

/// The accessibility bus's address, as the session bus at `sessionAddress` hands it out.
QString accessibilityBusAddress(const QString& sessionAddress)
{
    QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("velm-bench-a11y-address"));
    const QDBusMessage reply =
        session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                     QDBus::Block, 5000);
    QDBusConnection::disconnectFromBus(QStringLiteral("velm-bench-a11y-address"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toString()
               : QString();
}

/// The messages a bus carried to and from one connection while a monitor
/// watched it, by kind and member ("signal PropertyChange", "call GetName").
struct BusTraffic {
    QMap<QString, int> messages;
    int total = 0;
};

BusTraffic trafficOf(const QByteArray& profile, const QString& connection)
{
    BusTraffic traffic;
    const QByteArray name = connection.toUtf8();
    for (const QByteArray& line : profile.split('\n')) {
        // dbus-monitor --profile: type, time, serial, sender, destination, path, interface, member.
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 5 || (fields[3] != name && fields[4] != name))
            continue;
        const QByteArray& type = fields[0];
        if (type != "sig" && type != "mc")
            continue; // replies are counted with their calls
        const QByteArray member = fields.size() > 7 ? fields[7] : QByteArray();
        ++traffic.messages[QString::fromUtf8((type == "sig" ? "signal " : "call ") + member)];
        ++traffic.total;
    }
    return traffic;
}

int fail(const QString& what, const VelmorandineProcess& app)
{
    std::fprintf(stderr, "%s\napplication log:\n%s\n", qPrintable(what), qPrintable(app.log().right(3000)));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const double measuredSeconds = argc > 1 ? std::max(30.0, QByteArray(argv[1]).toDouble()) : 300.0;
    const bool withDetector = argc > 2 && QByteArray(argv[2]) == "detector";
    const bool realtime = argc > 2 && QByteArray(argv[2]) == "realtime";
    const QString detectorWeights = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                             : QStringLiteral(VELM_ENGINE_DATA_DIR "/for-tests-silero-v6.2.0-ggml.bin");
    const std::string suffix = withDetector ? "-with-detector" : realtime ? "-realtime" : "";
    const auto figure = [&suffix](const char* name) { return std::string(name) + suffix; };

    const MeetingScript script = MeetingScript::alternating(18, 2.0, 3.4);
    std::optional<ServerThread<MeetingSpeechServer>> server;
    std::optional<ServerThread<MeetingRealtimeServer>> stream;
    if (realtime)
        stream.emplace(script, kCycleSeconds);
    else
        server.emplace(script);
    // Writes the notes once the meeting ends, as the user's language model does.
    ServerThread<MeetingNotesServer> notesServer(QStringLiteral("# Zephyrine launch\nThe release ships on Friday.\n"));
    DictationDesktop desktop;
    desktop.leaveOutTray();
    QString error = (server ? server->listening() : stream->listening())
                        ? desktop.start()
                        : QStringLiteral("the speech server could not listen");
    if (error.isEmpty() && server)
        error = writeLoopbackMeetingMode(desktop, server->read([](const auto& s) { return s.port(); }),
                                         notesServer.read([](const auto& s) { return s.port(); }));
    if (error.isEmpty() && stream)
        error = writeLoopbackRealtimeMeetingMode(desktop, stream->read([](const auto& s) { return s.streamPort(); }),
                                                 stream->read([](const auto& s) { return s.keyPort(); }),
                                                 notesServer.read([](const auto& s) { return s.port(); }));
    if (error.isEmpty() && withDetector) {
        const QString folder = QDir(desktop.dataHome()).filePath(QStringLiteral("velmorandine"));
        QDir().mkpath(folder);
        if (!QFile::copy(detectorWeights, QDir(folder).filePath(QStringLiteral("ggml-silero-v6.2.0.bin"))))
            error = QStringLiteral("the speech detector's weights could not be installed");
    }
    QProcess compositor;
    if (error.isEmpty())
        error = startCompositor(desktop, compositor);
    VelmorandineProcess app(desktop);
    if (error.isEmpty() && !app.start())
        error = QStringLiteral("velmorandine did not start");
    MeetingWindowRoad road(desktop, app);
    if (error.isEmpty())
        error = road.openMeetingsPage();
    if (error.isEmpty() && !desktop.microphone().isOpen())
        error = QStringLiteral("the microphone's pipe did not open");
    if (!error.isEmpty())
        return fail(QStringLiteral("set-up failed: ") + error, app);

    const QString liveTitle = QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle);
    if (const QString problem = road.clickNewRecording(); !problem.isEmpty())
        return fail(problem, app);
    if (!waitUntil(
            [&] {
                const auto live = road.window(liveTitle);
                return live && road.shown(QStringLiteral("End recording"), true, 0, live).has_value();
            },
            15000))
        return fail(QStringLiteral("the meeting never recorded"), app);
    if (!waitUntil([&] { return desktop.isCapturing(); }, 10000))
        return fail(QStringLiteral("nobody records the microphone"), app);
    // Where the windows lie: the meetings list (with the glowing card of the
    // meeting now) behind the meeting window, as a user has them.
    {
        AtspiClient& accessibility = road.accessibility();
        const auto live = road.window(liveTitle);
        std::optional<AtspiNode> settings;
        for (const AtspiNode& child : accessibility.children(*road.application())) {
            if (accessibility.name(child) != liveTitle && accessibility.hasState(child, AtspiClient::State::showing))
                settings = child;
        }
        const auto card = settings ? accessibility.find(*settings,
                                                        [&](const AtspiNode& node) {
                                                            return accessibility.name(node).startsWith(
                                                                QStringLiteral("Meeting happening now"));
                                                        })
                                   : std::nullopt;
        const auto box = [&](const std::optional<AtspiNode>& node) {
            const QRect r = node ? accessibility.screenExtents(*node) : QRect();
            return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        std::printf("meeting window %s, settings window %s, the meeting's card %s\n", qPrintable(box(live)),
                    qPrintable(box(settings)), qPrintable(box(card)));
    }
    // The user types a private note into the meeting window as it starts.
    {
        AtspiClient& accessibility = road.accessibility();
        const auto live = road.window(liveTitle);
        const auto privateNotes = live ? road.shown(QStringLiteral("Private notes"), false, 10000, live) : std::nullopt;
        const auto placeholder = privateNotes
                                     ? road.shown(QStringLiteral("A space for private notes about your meeting."),
                                                  false, 10000, privateNotes)
                                     : std::nullopt;
        if (!placeholder || !road.click(*placeholder))
            return fail(QStringLiteral("the private notes could not be clicked"), app);
        if (!waitUntil(
                [&] {
                    return accessibility
                        .find(*privateNotes,
                              [&](const AtspiNode& inside) { return accessibility.isFocusedTextField(inside); })
                        .has_value();
                },
                10000))
            return fail(QStringLiteral("the private notes never took the focus"), app);
        if (!road.keys().type(QStringLiteral("Ask about the budget. Send the slides to Mira after the call.")))
            return fail(QStringLiteral("the private notes could not be typed"), app);
        // The user minimises the meeting window and brings it back in front
        // from the meeting's card.
        const auto minimize = road.shown(QStringLiteral("Minimize"), true, 10000, live);
        if (!minimize || !road.click(*minimize))
            return fail(QStringLiteral("the meeting window offers no Minimize"), app);
        if (!waitUntil([&] { return !road.window(liveTitle).has_value(); }, 15000))
            return fail(QStringLiteral("the meeting window did not minimise"), app);
        const auto card = road.shownWhere(
            [](const QString& name) { return name.startsWith(QStringLiteral("Meeting happening now")); }, true, 10000);
        if (!card || !road.click(*card))
            return fail(QStringLiteral("the meeting's card could not be clicked"), app);
        if (!waitUntil([&] { return road.window(liveTitle).has_value(); }, 5000) && !road.press(*card))
            return fail(QStringLiteral("the meeting's card could not be pressed"), app);
        if (!waitUntil([&] { return road.window(liveTitle).has_value(); }, 15000))
            return fail(QStringLiteral("the meeting's card did not bring the meeting window back"), app);
    }

    // The conversation, repeated for as long as the meeting is measured.
    // Long enough for the second meeting too.
    const int cycles = int(std::ceil((kCycleSeconds + 10 + 3 * measuredSeconds + 180) / kCycleSeconds));
    const auto speakerCycle = MeetingSpeechServer::decodeWav(script.speakerTrackWav(kCycleSeconds));
    if (!speakerCycle)
        return fail(QStringLiteral("the call's track did not decode"), app);
    std::vector<int16_t> speakerPcm(speakerCycle->size());
    std::transform(speakerCycle->begin(), speakerCycle->end(), speakerPcm.begin(),
                   [](float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); });
    const QString speakerFile = QDir(desktop.root()).filePath(QStringLiteral("remote-voice.wav"));
    {
        QFile file(speakerFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(wavOf(withStartMark(repeated(speakerPcm, cycles)))) < 0)
            return fail(QStringLiteral("the call's track could not be written"), app);
    }
    // The echo follows the voice into the microphone, so the microphone
    // track starts once the speakers play the call's first sound (its mark).
    QProcess loudspeaker;
    loudspeaker.setProcessEnvironment(desktop.environment());
    startInOwnGroup(loudspeaker, QStringLiteral("parec"),
                    {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                     QStringLiteral("--latency-msec=10"), QStringLiteral("--client-name=Loudspeaker")});
    QProcess speakers;
    speakers.setProcessEnvironment(desktop.environment());
    speakers.setStandardOutputFile(QProcess::nullDevice());
    startInOwnGroup(speakers, QStringLiteral("paplay"),
                    {QStringLiteral("--device=speakers"), QStringLiteral("--client-name=Call"),
                     QStringLiteral("--latency-msec=30"), speakerFile});
    bool markHeard = false;
    QByteArray heard;
    waitUntil(
        [&] {
            heard += loudspeaker.readAllStandardOutput();
            for (qsizetype at = 0; at + 1 < heard.size() && !markHeard; at += 2)
                markHeard =
                    std::abs(int(qint16(quint16(quint8(heard[at])) | (quint16(quint8(heard[at + 1])) << 8)))) > 500;
            heard.remove(0, heard.size() & ~qsizetype(1));
            return markHeard || speakers.state() == QProcess::NotRunning;
        },
        15000);
    endGroup(loudspeaker, 500);
    if (!markHeard)
        return fail(QStringLiteral("the call never played"), app);
    desktop.microphone().play(repeated(script.microphoneTrack(kCycleSeconds, 0.08, 0.3), cycles));
    const qint64 talkSinceNs = monotonicNs();

    // Each sentence of the first round, from its end to its words in the live
    // window; one look at the window finds every sentence it shows.
    std::vector<double> delays;
    std::vector<qint64> shownNs(script.sentences().size(), 0);
    std::vector<bool> seen(script.sentences().size(), false);
    std::vector<double> looks; // how long each look at the window took
    const qint64 lastEndNs = talkSinceNs + qint64(script.sentences().back().endSeconds() * 1e9);
    while (std::count(seen.begin(), seen.end(), false) > 0 && monotonicNs() < lastEndNs + 30 * 1'000'000'000LL &&
           app.isRunning()) {
        const qint64 lookingNs = monotonicNs();
        const auto live = road.window(liveTitle);
        const QString shown = live ? road.shownElements(live) : QString();
        const qint64 lookedNs = monotonicNs();
        looks.push_back(double(lookedNs - lookingNs) / 1e9);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] || !shown.contains(script.sentences()[i].text))
                continue;
            seen[i] = true;
            shownNs[i] = lookedNs;
            const qint64 endedNs = talkSinceNs + qint64(script.sentences()[i].endSeconds() * 1e9);
            delays.push_back(double(lookedNs - endedNs) / 1e9);
        }
        QCoreApplication::processEvents();
    }
    const auto missing = std::count(seen.begin(), seen.end(), false);
    const QString route = realtime ? QStringLiteral("realtime stream, interim words")
                                   : QStringLiteral("chunked uploads of at most %1 s").arg(kLongestChunkSeconds);
    std::printf("sentence end to its words in the live window (%s), %zu sentences%s: "
                "median %.2f s, 90th percentile %.2f s, worst %.2f s\n",
                qPrintable(route), delays.size(),
                missing ? qPrintable(QStringLiteral(" (%1 never shown)").arg(missing)) : "", percentile(delays, 0.5),
                percentile(delays, 0.9), percentile(delays, 1.0));
    std::printf("  one look at the live window over the accessibility bus: median %.3f s, worst %.3f s\n",
                percentile(looks, 0.5), percentile(looks, 1.0));
    if (stream) {
        const int sessions = stream->read([](const auto& s) { return s.sessionCount(); });
        if (sessions == 0)
            return fail(QStringLiteral("the application never opened the realtime stream"), app);
        // Where the time went: the sentence's end to its audio's end reaching
        // the stream, to the stream's first answer with all its words, to
        // the words on screen.
        const auto heard = stream->read([](const auto& s) { return s.heardAtNs(); });
        const auto answers = stream->read([](const auto& s) { return s.answers(); });
        std::vector<double> toHeard;
        std::vector<double> toAnswer;
        std::vector<double> answerToScreen;
        int finalsFirst = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const auto answered = std::find_if(answers.begin(), answers.end(), [&](const auto& answer) {
                return answer.sentence == int(i) && answer.round == 0;
            });
            const auto reached = heard.find({int(i), 0});
            if (!seen[i] || answered == answers.end() || reached == heard.end())
                continue;
            const double endedSeconds = double(talkSinceNs) / 1e9 + script.sentences()[i].endSeconds();
            toHeard.push_back(double(reached->second) / 1e9 - endedSeconds);
            toAnswer.push_back(double(answered->atNs) / 1e9 - endedSeconds);
            answerToScreen.push_back(double(shownNs[i] - answered->atNs) / 1e9);
            finalsFirst += answered->isFinal ? 1 : 0;
            std::printf("  sentence %2zu ends %5.1f s: its end reached the stream %+.2f s, answered whole %+.2f s "
                        "(%s), shown %+.2f s\n",
                        i, script.sentences()[i].endSeconds(), toHeard.back(), toAnswer.back(),
                        answered->isFinal ? "final" : "interim", toAnswer.back() + answerToScreen.back());
        }
        std::printf("  of which sentence end to its end in the stream: median %.2f s, worst %.2f s; to the answer "
                    "with all its words: median %.2f s, worst %.2f s (%d of %zu first in a final); answer to "
                    "screen: median %.2f s, worst %.2f s; the server looked at one frame in %.3f s at most\n",
                    percentile(toHeard, 0.5), percentile(toHeard, 1.0), percentile(toAnswer, 0.5),
                    percentile(toAnswer, 1.0), finalsFirst, toAnswer.size(), percentile(answerToScreen, 0.5),
                    percentile(answerToScreen, 1.0),
                    stream->read([](const auto& s) { return s.longestHearingSeconds(); }));
        velm::bench::benchAtMost("meeting-live-words-delay-realtime-median", missing ? NAN : percentile(delays, 0.5),
                                 "s", 1.5);
        velm::bench::benchFigure("meeting-live-words-delay-realtime-worst", missing ? NAN : percentile(delays, 1.0),
                                 "s");
    } else {
        // Where the time went: the sentence's end to its upload's answer, and
        // that answer to the words on screen.
        std::vector<double> toAnswer;
        std::vector<double> answerToScreen;
        const QList<MeetingSpeechServer::Answer> answers = server->read([](const auto& s) { return s.answers(); });
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const auto answered = std::find_if(answers.begin(), answers.end(),
                                               [&](const auto& answer) { return answer.sentences.contains(int(i)); });
            if (!seen[i] || answered == answers.end())
                continue;
            toAnswer.push_back(double(answered->atNs - talkSinceNs) / 1e9 - script.sentences()[i].endSeconds());
            answerToScreen.push_back(double(shownNs[i] - answered->atNs) / 1e9);
            std::printf("  sentence %2zu ends %5.1f s: answered %+.2f s, shown %+.2f s\n", i,
                        script.sentences()[i].endSeconds(), toAnswer.back(), toAnswer.back() + answerToScreen.back());
        }
        std::printf("  of which sentence end to its upload answered: median %.2f s, worst %.2f s; answer to screen: "
                    "median %.2f s, worst %.2f s\n",
                    percentile(toAnswer, 0.5), percentile(toAnswer, 1.0), percentile(answerToScreen, 0.5),
                    percentile(answerToScreen, 1.0));
        velm::bench::benchAtMost(figure("meeting-live-words-delay-median").c_str(),
                                 missing ? NAN : percentile(delays, 0.5), "s", kLongestChunkSeconds + 1);
        velm::bench::benchAtMost(figure("meeting-live-words-delay-worst").c_str(),
                                 missing ? NAN : percentile(delays, 1.0), "s", kLongestChunkSeconds + 1);
    }

    // The meeting goes on; nobody looks at the window now, then a screen
    // reader follows it.
    spinFor(3000);
    std::printf("measuring application process %lld\n", app.processId());
    std::fflush(stdout);
    AtspiClient& accessibility = road.accessibility();
    // A screen reader as a user's runs, started once the meeting has been
    // measured without one: it follows the application's events and reads
    // what they name (applications send events only once someone asks).
    std::optional<EventDrivenScreenReader> reader;
    struct Phase {
        double cpu = 0;
        velm::bench::ProcessMemory peak;
        // Private as on a desktop where no other program maps Qt: this
        // benchmark maps QtCore, whose pages the plain reading calls shared.
        double peakAloneKb = NAN;
        PrivateParts peakParts;
        double elapsed = 0;
        std::vector<std::pair<double, QString>> shares;
        std::optional<BusTraffic> traffic;
    };
    // The accessibility bus's messages to and from the application, watched
    // by a monitor apart from the client (its own calls included).
    const QString busAddress =
        accessibilityBusAddress(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    const QString appConnection = road.application() ? road.application()->busName : QString();
    const auto measure = [&](double seconds, bool reading) -> std::optional<Phase> {
        Phase phase;
        QProcess monitor;
        monitor.setProcessEnvironment(desktop.environment());
        const bool monitored = !busAddress.isEmpty() && !appConnection.isEmpty() &&
                               startInOwnGroup(monitor, QStringLiteral("dbus-monitor"),
                                               {QStringLiteral("--address"), busAddress, QStringLiteral("--profile")});
        // The monitor is up once it prints its own connection's messages.
        if (monitored)
            waitUntil([&] { return monitor.bytesAvailable() > 0; }, 5000);
        const ThreadTimes before = threadTimes(app.processId());
        const qint64 fromNs = monotonicNs();
        for (double at = 0; at < seconds && app.isRunning(); at += 5) {
            const qint64 untilNs = monotonicNs() + qint64(std::min(5.0, seconds - at) * 1e9);
            while (monotonicNs() < untilNs) {
                // The reader answers each event soon after it comes, as a user's does.
                const qint64 nextNs = monotonicNs() + (reading ? 100'000'000 : 500'000'000);
                spinFor(int(std::max<qint64>(0, std::min(nextNs, untilNs) - monotonicNs()) / 1'000'000));
                if (reading && reader)
                    reader->handlePending();
            }
            const velm::bench::ProcessMemory now = app.memory();
            if (!phase.peak.known() || now.privateKb > phase.peak.privateKb)
                phase.peakParts = privateParts(app.processId());
            phase.peak = phase.peak.atLeast(now);
            const double alone =
                velm::bench::privateKbWithout(long(app.processId()), velm::bench::otherQtPrograms(app.processId()));
            phase.peakAloneKb = std::isnan(phase.peakAloneKb) ? alone : std::max(phase.peakAloneKb, alone);
        }
        if (!app.isRunning())
            return std::nullopt;
        const ThreadTimes after = threadTimes(app.processId());
        phase.elapsed = double(monotonicNs() - fromNs) / 1e9;
        if (monitored) {
            const QByteArray seen = monitor.readAllStandardOutput();
            endGroup(monitor, 500);
            phase.traffic = trafficOf(seen, appConnection);
        }
        phase.cpu = 100.0 * (after.total - before.total) / phase.elapsed;
        for (auto it = after.threads.begin(); it != after.threads.end(); ++it) {
            const double was = before.threads.contains(it.key()) ? before.threads.value(it.key()).second : 0;
            phase.shares.push_back({100.0 * (it.value().second - was) / phase.elapsed, it.value().first});
        }
        std::sort(phase.shares.begin(), phase.shares.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        return phase;
    };
    const auto report = [](const Phase& phase, const char* who) {
        std::printf("application over %.0f s %s: CPU %.2f %% of one core, at most %s; private without this "
                    "benchmark %.1f MB\n",
                    phase.elapsed, who, phase.cpu, velm::bench::describeMemory(phase.peak).c_str(),
                    phase.peakAloneKb / 1024.0);
        std::printf("  at the peak: %s\n", qPrintable(describe(phase.peakParts)));
        for (const auto& [share, name] : phase.shares) {
            if (share >= 0.05)
                std::printf("  thread %-16s %.2f %%\n", qPrintable(name), share);
        }
        if (phase.traffic) {
            std::printf("  accessibility bus: %.1f messages/s to and from the application\n",
                        double(phase.traffic->total) / phase.elapsed);
            for (auto it = phase.traffic->messages.begin(); it != phase.traffic->messages.end(); ++it) {
                if (double(it.value()) / phase.elapsed >= 0.05)
                    std::printf("    %-40s %7.2f /s\n", qPrintable(it.key()), double(it.value()) / phase.elapsed);
            }
        }
    };
    const std::optional<Phase> unread = measure(measuredSeconds, false);
    if (!unread)
        return fail(QStringLiteral("the application ended during the meeting"), app);
    report(*unread,
           "of meeting (microphone, call playing, echo removal, Opus, live chunks), nobody reading the window");
    reader.emplace(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    if (!reader->start())
        return fail(QStringLiteral("the screen reader could not register for the application's events"), app);
    // Where the user is when the reader starts: the focus in the meeting window, else the window.
    if (const auto live = road.window(liveTitle)) {
        const auto focus = accessibility.focused(*live);
        reader->focusOn(focus ? *focus : *live);
    }
    const std::optional<Phase> read = measure(measuredSeconds, true);
    if (!read)
        return fail(QStringLiteral("the application ended during the meeting"), app);
    report(*read, "of meeting, a screen reader following the application's events");
    std::printf("  the reader heard %d events, made %d calls to the application (%.2f /s), walked to the focus %d "
                "times; %s at the end\n",
                reader->eventsHeard(), reader->callsMade(), double(reader->callsMade()) / read->elapsed,
                reader->focusWalks(), velm::bench::describeMemory(app.memory()).c_str());
    for (auto it = reader->eventKinds().begin(); it != reader->eventKinds().end(); ++it)
        std::printf("  events %-48s %6.2f /s\n", qPrintable(it.key()), double(it.value()) / read->elapsed);
    {
        std::vector<std::pair<int, std::pair<QString, QString>>> loudest;
        for (auto it = reader->eventSources().begin(); it != reader->eventSources().end(); ++it)
            loudest.push_back({it.value(), it.key()});
        std::sort(loudest.begin(), loudest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        loudest.resize(std::min<std::size_t>(loudest.size(), 12));
        for (const auto& [count, key] : loudest) {
            const AtspiNode source{reader->eventBus(), key.second};
            std::printf("  loudest %6.2f /s %s from %s (role %u, \"%s\")\n", double(count) / read->elapsed,
                        qPrintable(key.first), qPrintable(key.second), accessibility.role(source),
                        qPrintable(accessibility.name(source).left(40)));
        }
    }
    velm::bench::benchFigure(figure("meeting-recording-accessibility-events-read-by-screen-reader").c_str(),
                             double(reader->eventsHeard()) / read->elapsed, "events/s");
    // The reader leaves: the rest is measured with nobody listening, as the first phase was.
    reader.reset();
    for (const auto& [phase, name] :
         {std::pair{&*unread, "meeting-recording-accessibility-messages"},
          std::pair{&*read, "meeting-recording-accessibility-messages-read-by-screen-reader"}})
        if (phase->traffic)
            velm::bench::benchFigure(figure(name).c_str(), double(phase->traffic->total) / phase->elapsed,
                                     "messages/s");
    velm::bench::benchAtMost(figure("meeting-recording-cpu").c_str(), unread->cpu, "%-core", 5);
    velm::bench::benchAtMost(figure("meeting-recording-cpu-read-by-screen-reader").c_str(), read->cpu, "%-core", 8);
    // The card's glow behind the meeting window draws nothing.
    double hiddenGlow = 0;
    for (const Phase* phase : {&*unread, &*read}) {
        for (const auto& [share, name] : phase->shares) {
            if (name == QStringLiteral("Aurora render"))
                hiddenGlow = std::max(hiddenGlow, share);
        }
    }
    velm::bench::benchAtMost(figure("meeting-recording-hidden-glow-cpu").c_str(), hiddenGlow, "%-core", 0.1);
    velm::bench::benchMemory(figure("meeting-recording-peak"), unread->peak.atLeast(read->peak));
    velm::bench::benchAtMost(figure("meeting-recording-peak-private-alone").c_str(),
                             std::max(unread->peakAloneKb, read->peakAloneKb) / 1024.0, "MB", 60);

    // The user ends the meeting and stays with its window: processed, then
    // its notes, transcript and playback, as the review shows them.
    if (const QString ending = road.endMeeting(); !ending.isEmpty())
        return fail(ending, app);
    endGroup(speakers, 500);
    const QString reviewTitle = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
    const auto finishedWindow = [&] {
        const auto live = road.window(liveTitle);
        return live ? live : road.window(reviewTitle);
    };
    if (!waitUntil(
            [&] {
                const auto window = finishedWindow();
                return window && road.shown(QStringLiteral("Share summary"), true, 0, window).has_value();
            },
            120000))
        return fail(QStringLiteral("the ended meeting's window never showed its notes"), app);
    const std::optional<Phase> review = measure(std::min(measuredSeconds, 60.0), false);
    if (!review)
        return fail(QStringLiteral("the application ended with the review open"), app);
    report(*review, "after the meeting's end, its notes, transcript and playback shown");
    velm::bench::benchMemory(figure("meeting-review-peak"), review->peak);
    velm::bench::benchAtMost(figure("meeting-review-peak-private-alone").c_str(), review->peakAloneKb / 1024.0, "MB",
                             60);

    // The user closes the ended meeting's window (the window manager's close
    // key) and records the next meeting from the Meetings page.
    for (const QString& title : {liveTitle, reviewTitle}) {
        desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^%1$").arg(title), QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                     QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    }
    if (!waitUntil([&] { return !finishedWindow().has_value(); }, 15000))
        return fail(QStringLiteral("the ended meeting's window did not close"), app);
    if (const QString problem = road.clickNewRecording(); !problem.isEmpty())
        return fail(QStringLiteral("the second meeting: ") + problem, app);
    if (!waitUntil(
            [&] {
                const auto live = road.window(liveTitle);
                return live && road.shown(QStringLiteral("End recording"), true, 0, live).has_value();
            },
            15000) ||
        !waitUntil([&] { return desktop.isCapturing(); }, 10000))
        return fail(QStringLiteral("the second meeting never recorded"), app);
    startInOwnGroup(speakers, QStringLiteral("paplay"),
                    {QStringLiteral("--device=speakers"), QStringLiteral("--client-name=Call"),
                     QStringLiteral("--latency-msec=30"), speakerFile});
    const std::optional<Phase> second = measure(measuredSeconds, false);
    if (!second)
        return fail(QStringLiteral("the application ended during the second meeting"), app);
    report(*second, "of the second meeting in the same launch, nobody reading the window");
    velm::bench::benchMemory(figure("meeting-second-recording-peak"), second->peak);
    velm::bench::benchAtMost(figure("meeting-second-recording-peak-private-alone").c_str(),
                             second->peakAloneKb / 1024.0, "MB", 60);
    // Against the first meeting measured the same way (nobody reading).
    const velm::bench::ProcessMemory firstPeak = unread->peak;
    std::printf("the second meeting's peak over the first's: %s (budget 5 MB private)\n",
                velm::bench::describeMemory(second->peak.over(firstPeak)).c_str());
    velm::bench::benchMemory(figure("meeting-second-over-first-peak"), second->peak.over(firstPeak), 5);
    if (const QString ending = road.endMeeting(); !ending.isEmpty())
        return fail(QStringLiteral("the second meeting: ") + ending, app);
    endGroup(speakers, 500);
    app.stop();
    endGroup(compositor, 500);
    return 0;
}
