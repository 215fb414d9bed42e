// Runs inside a real desktop session (scripts/desktop-check brings it up):
// whole dictations through the program, started as the README says with the
// session's QT_QPA_PLATFORM=wayland exported, into a native Wayland and an
// XWayland text field. A dictation starts and stops by the command a desktop
// custom shortcut runs, and with "portal-shortcut" also by the program's
// portal shortcut pressed on the portal's keyboard; with "first-asks" the
// first dictation, where the desktop asks about the keyboard, is counted
// apart. A round lands when the field holds the sentence once and nothing
// else, kept the keyboard focus all along, and the user's clipboard came
// back. Prints one line per field and path, "<desktop> · <field> · <path>:
// landed N of M", with the time from the stop key to the text, and exits
// non-zero when any round did not land.
// With "shortcut-binds" it counts the program's BindShortcuts calls (Plasma
// answers each by opening its shortcut settings over the user's window) at
// a first launch, a second one and through dictations, and holds the portal
// shortcut 3 s for push-to-talk. With "held-shortcut" the desktop shortcut's
// keys are held 150 ms as a hand holds them, its command run 58 ms after they
// went down, as GNOME runs it. With "answer-after-stop" the desktop's
// question at the first dictation is answered only once the dictation stopped.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "ModeFixture.h"
#include "SpeechEndpoint.h"
#include "TextFieldApp.h"
#include "VelmorandineProcess.h"
#include "platform/linux/PortalKeyOutput.h"
#include "platform/linux/XcbSelectionReader.h"
#include "support/BenchFigure.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace velm;
using namespace velm::test;

namespace {

constexpr quint16 kVirtualKeySpace = 49;
constexpr quint16 kVirtualKeyR = 15;
constexpr int kControl = 4096;
constexpr int kOption = 2048;

void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

/// The median of `values`, -1 without any.
qint64 median(std::vector<qint64> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The program's "Dictation step" lines after `sinceMs` (CLOCK_MONOTONIC),
/// first time of each step, as milliseconds after `sinceMs`.
std::vector<std::pair<QString, qint64>> stepsSince(const QString& log, qint64 sinceMs)
{
    static const QRegularExpression line(QStringLiteral("Dictation step: (.+) at (\\d+) ms"));
    std::vector<std::pair<QString, qint64>> steps;
    for (auto match = line.globalMatch(log); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const qint64 at = found.captured(2).toLongLong();
        const QString step = found.captured(1);
        if (at < sinceMs ||
            std::any_of(steps.begin(), steps.end(), [&](const auto& seen) { return seen.first == step; }))
            continue;
        steps.emplace_back(step, at - sinceMs);
    }
    return steps;
}

/// Each step's median time after the stop over the rounds, in the order of
/// the first round: "link received +90, ... ".
QString stepMedians(const std::vector<std::vector<std::pair<QString, qint64>>>& rounds)
{
    if (rounds.empty())
        return {};
    QStringList parts;
    for (const auto& [step, unused] : rounds.front()) {
        std::vector<qint64> times;
        for (const auto& round : rounds)
            for (const auto& [name, at] : round)
                if (name == step)
                    times.push_back(at);
        parts << QStringLiteral("%1 +%2").arg(step).arg(median(times));
    }
    return parts.join(QStringLiteral(", "));
}

QString timing(const std::vector<qint64>& stopToText, int engineMs)
{
    if (stopToText.empty())
        return {};
    return QStringLiteral(", stop key to text %1 ms median (%2-%3; engine %4 ms)")
        .arg(median(stopToText))
        .arg(*std::min_element(stopToText.begin(), stopToText.end()))
        .arg(*std::max_element(stopToText.begin(), stopToText.end()))
        .arg(engineMs);
}

/// The program's calls of a method of the shortcuts portal, as the bus
/// carries them.
class PortalCallCounter {
public:
    bool start()
    {
        m_monitor.setProcessChannelMode(QProcess::MergedChannels);
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--session"),
                         QStringLiteral("type='method_call',interface='org.freedesktop.portal.GlobalShortcuts'")});
        return m_monitor.waitForStarted(5000) && waitUntil([&] { return read().contains("NameAcquired"); }, 5000);
    }
    ~PortalCallCounter()
    {
        m_monitor.kill();
        m_monitor.waitForFinished(2000);
    }
    int count(const QByteArray& member)
    {
        read();
        return int(m_seen.count("member=" + member + '\n') + m_seen.count("member=" + member + ' '));
    }

private:
    const QByteArray& read()
    {
        m_seen += m_monitor.readAll();
        return m_seen;
    }
    QProcess m_monitor;
    QByteArray m_seen;
};

/// The key stores a desktop starts on D-Bus the first time a program asks
/// for them; KWallet's first start opens its set-up window.
const QStringList& keyStoreNames()
{
    static const QStringList names{QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd6"),
                                   QStringLiteral("org.freedesktop.secrets")};
    return names;
}

/// What the session bus could start of the key stores, and which run.
QString keyStoresOnTheBus()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return QStringLiteral("no session bus");
    const QStringList activatable = bus->activatableServiceNames().value();
    QStringList startable;
    QStringList running;
    for (const QString& name : keyStoreNames()) {
        if (activatable.contains(name))
            startable.push_back(name);
        if (bus->isServiceRegistered(name).value())
            running.push_back(name);
    }
    return QStringLiteral("%1 of %2 startable running")
        .arg(running.isEmpty() ? QStringLiteral("none") : running.join(u'+'),
             startable.isEmpty() ? QStringLiteral("none") : startable.join(u'+'));
}

/// Where the program's visible X11 windows are (it runs on XWayland), as
/// "WxH+X+Y" each, read with xdotool; empty when none is found.
QStringList windowsOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(pid)});
    search.waitForFinished(5000);
    QStringList places;
    for (const QString& id : QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.trimmed()});
        geometry.waitForFinished(5000);
        QMap<QString, int> value;
        for (const QString& line : QString::fromLatin1(geometry.readAllStandardOutput()).split(u'\n'))
            value[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
        if (value.value(QStringLiteral("WIDTH")) > 1 && value.value(QStringLiteral("HEIGHT")) > 1)
            places.push_back(QStringLiteral("%1x%2+%3+%4")
                                 .arg(value.value(QStringLiteral("WIDTH")))
                                 .arg(value.value(QStringLiteral("HEIGHT")))
                                 .arg(value.value(QStringLiteral("X")))
                                 .arg(value.value(QStringLiteral("Y"))));
    }
    return places;
}

/// The root window's size on XWayland, "WxH".
QString screenSize()
{
    QProcess display;
    display.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
    display.waitForFinished(5000);
    return QString::fromLatin1(display.readAllStandardOutput()).trimmed().replace(u' ', u'x');
}

struct Check {
    QString desktopName;
    int rounds = 5;
    int engineMs = 0;
    bool answerAfterStop = false;
    /// Called once the stop press went (the user turns to the desktop's dialog).
    std::function<void()> afterStop;
    /// The last dictation's time from the stop press to the text in the field.
    qint64 lastStopToTextMs = -1;
    /// Of that, the time after the speech server's answer reached the program.
    qint64 lastAfterEngineMs = -1;
    /// Of that again, until the program had put the text on the clipboard.
    qint64 lastUntilClipboardMs = -1;
    /// The program's steps of the last dictation, after the stop press.
    std::vector<std::pair<QString, qint64>> lastSteps;
    /// The program's windows on screen while the last dictation recorded.
    QStringList windowsWhileRecording;
    bool placeReported = false;
    /// Which key stores ran before the program's first launch.
    QString keyStoresBeforeLaunch;
    DictationDesktop desktop;
    std::unique_ptr<SpeechEndpoint> endpoint;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<PortalKeyOutput> keys;
    std::vector<int16_t> speech;

    QString start()
    {
        QString error = desktop.start(DictationDesktop::Session::hosted);
        if (!error.isEmpty())
            return error;
        endpoint = std::make_unique<SpeechEndpoint>(
            SpeechEndpoint::Expectation{QString::fromLatin1(DictationRun::kSentence), 1.5, 0.02});
        endpoint->setAnswerDelayMs(engineMs);
        if (!endpoint->listen())
            return QStringLiteral("the speech endpoint could not listen");
        error = writeLoopbackSpeechMode(desktop, endpoint->port());
        if (!error.isEmpty())
            return error;
        speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                  DictationDesktop::kMicrophoneRate);
        if (speech.size() < size_t(DictationDesktop::kMicrophoneRate))
            return QStringLiteral("espeak-ng or sox failed");
        speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
        if (!desktop.microphone().isOpen())
            return QStringLiteral("the microphone pipe could not be opened");
        app = std::make_unique<VelmorandineProcess>(desktop);
        keyStoresBeforeLaunch = keyStoresOnTheBus();
        return launch();
    }

    /// Starts the program (again); empty once its launch finished.
    QString launch()
    {
        const qint64 since = monotonicNs();
        if (!app->start(30000))
            return QStringLiteral("velmorandine did not start:\n") + app->log();
        if (!waitUntil([&] { return app->lineCount(QStringLiteral("Launch finished"), since) > 0; }, 30000))
            return QStringLiteral("the application never finished its launch\n") + app->log();
        return {};
    }

    static qint64 monotonicNs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    /// Copies the user's text in the field, as the user would before a
    /// dictation; a compositor may drop a copy made right as the focus came.
    /// Empty once the copy is the desktop's, else what went wrong.
    static QString copyAsUser(TextFieldApp& field)
    {
        const QString copied = QString::fromLatin1(DictationRun::kClipboard);
        if (waitUntil(
                [&] { return field.setClipboard(copied) && field.readClipboard() == copied && desktopHolds(copied); },
                15000))
            return {};
        return QStringLiteral("the desktop never took the user's copy");
    }

    /// Whether the desktop's clipboard holds `text`, not just the field that
    /// copied it (a field reads its own copy back even when the compositor
    /// dropped it). Mutter hands a copy to XWayland, where the application
    /// runs, at once: read there. Elsewhere (KWin hands it over only while an
    /// XWayland window has the focus) the field's word is taken.
    static bool desktopHolds(const QString& text)
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariable("XDG_CURRENT_DESKTOP") != "GNOME")
            return true;
        XcbSelectionReader reader;
        const XcbSelectionReader::Result read =
            reader.read({QStringLiteral("UTF8_STRING")}, QDeadlineTimer(2000), 1024 * 1024);
        return !read.formats.isEmpty() && QString::fromUtf8(read.formats.constFirst().second) == text;
    }

    bool portalKeyboard(QString& note)
    {
        if (!keys) {
            keys = std::make_unique<PortalKeyOutput>(QDBusConnection::sessionBus());
            // GNOME asks about this session too: answered as a user would.
            if (!qEnvironmentVariableIsEmpty("VELM_ANSWER"))
                QProcess::startDetached(QStringLiteral("python3"),
                                        {qEnvironmentVariable("VELM_ANSWER"), QStringLiteral("60")});
            keys->start();
        }
        waitUntil([&] { return keys->state() != PortalKeyOutput::State::starting; }, 60000);
        if (keys->state() == PortalKeyOutput::State::ready)
            return true;
        note = QStringLiteral("no keyboard session of the check's own");
        return false;
    }

    /// The desktop shortcut held as a hand holds it: its keys go down on
    /// the portal's keyboard, the desktop runs its command 58 ms later, and
    /// the keys come up 150 ms after they went down.
    bool heldShortcutPress()
    {
        QString note;
        if (!portalKeyboard(note) || !keys->postKeyTransition(kVirtualKeyR, kControl | kOption, true))
            return false;
        QElapsedTimer held;
        held.start();
        spinFor(58);
        const bool ran = app->openLinkInSecondInstance(QStringLiteral("velmorandine://record")) == 0;
        spinFor(int(std::max<qint64>(0, 150 - held.elapsed())));
        return keys->postKeyTransition(kVirtualKeyR, kControl | kOption, false) && ran;
    }

    /// One dictation started and stopped by `press`; empty when it landed,
    /// else what went wrong.
    QString dictate(TextFieldApp& field, const std::function<bool()>& press, bool keepsFocus = true)
    {
        lastStopToTextMs = -1;
        lastAfterEngineMs = -1;
        lastUntilClipboardMs = -1;
        lastSteps.clear();
        const QString sentence = QString::fromLatin1(DictationRun::kSentence);
        if (!field.clear())
            return QStringLiteral("the field could not be cleared");
        if (!field.focus())
            return QStringLiteral("the field did not get the focus back");
        const int losses = field.focusLosses();
        if (!press())
            return QStringLiteral("the start press failed");
        if (!waitUntil([&] { return desktop.isCapturing(); }, 15000))
            return QStringLiteral("no recording started");
        desktop.microphone().play(speech);
        // Looked at once, in the first dictation: the look is an X client of
        // its own, which should not sit beside every paste.
        if (!placeReported && windowsWhileRecording.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
            windowsWhileRecording = windowsOf(app->processId());
        if (!waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000))
            return QStringLiteral("the microphone did not play");
        QElapsedTimer sinceStop;
        sinceStop.start();
        const qint64 stopNs = monotonicNs();
        if (!press())
            return QStringLiteral("the stop press failed");
        if (afterStop)
            afterStop();
        if (!waitUntil([&] { return !desktop.isCapturing(); }, 15000))
            return QStringLiteral("the recording did not stop");
        const bool landed = waitUntil([&] { return field.text().contains(sentence); }, afterStop ? 150000 : 30000);
        if (landed) {
            lastStopToTextMs = sinceStop.elapsed();
            lastSteps = stepsSince(app->log(), stopNs / 1000000);
            lastSteps.emplace_back(QStringLiteral("text in the field"), lastStopToTextMs);
            if (const auto answered = app->lineArrival(QStringLiteral("Transcribed samples took"), stopNs)) {
                lastAfterEngineMs = lastStopToTextMs - (*answered - stopNs) / 1000000;
                if (const auto written = app->lineArrival(QStringLiteral("Clipboard content changed"), *answered))
                    lastUntilClipboardMs = (*written - *answered) / 1000000;
            }
        }
        // The paste is over once the user's clipboard is back.
        std::optional<QString> clipboard;
        const bool restored = waitUntil(
            [&] {
                clipboard = field.readClipboard();
                return clipboard == QString::fromLatin1(DictationRun::kClipboard);
            },
            10000);
        if (keepsFocus && field.focusLosses() != losses)
            return QStringLiteral("the field lost the focus");
        if (!landed)
            return QStringLiteral("field held \"%1\"").arg(field.text().left(40));
        if (field.text().trimmed() != sentence)
            return QStringLiteral("field held \"%1\"").arg(field.text().left(80));
        if (!restored)
            return QStringLiteral("clipboard held \"%1\"").arg(clipboard.value_or(QStringLiteral("?")).left(40));
        return {};
    }

    /// The first dictation after the start, where the desktop asks whether
    /// the program may use the keyboard (GNOME), in a dialog that takes the
    /// focus; whoever runs the check answers it. Whether its text landed.
    bool firstDictation()
    {
        TextFieldApp field;
        QString problem = QStringLiteral("the field never had the focus");
        if (field.start(desktop, QStringLiteral("wayland")))
            problem = copyAsUser(field);
        // The user turns to the desktop's question only once they stopped.
        if (answerAfterStop)
            afterStop = [] {
                QProcess::startDetached(QStringLiteral("python3"),
                                        {qEnvironmentVariable("VELM_ANSWER"), QStringLiteral("120")});
            };
        if (problem.isEmpty())
            problem = dictate(
                field, [&] { return app->openLinkInSecondInstance(QStringLiteral("velmorandine://record")) == 0; },
                false);
        afterStop = {};
        const bool toldNoKeys = app->log().contains(QStringLiteral("no keys could be sent on this desktop"));
        if (!problem.isEmpty())
            std::fprintf(stderr, "first dictation: %s\nvelmorandine log (end):\n%s\n", qPrintable(problem),
                         qPrintable(app->log()));
        report(QStringLiteral("%1 · Wayland field · first dictation, the desktop asks%2: landed %3 of 1%4%5%6")
                   .arg(desktopName, answerAfterStop ? QStringLiteral(", answered after the stop") : QString())
                   .arg(problem.isEmpty() ? 1 : 0)
                   .arg(lastStopToTextMs >= 0 ? QStringLiteral(", stop key to text %1 ms").arg(lastStopToTextMs)
                                              : QString())
                   .arg(toldNoKeys ? QStringLiteral(", told \"no keys\"") : QString())
                   .arg(problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + QLatin1Char(')')));
        return problem.isEmpty();
    }

    /// `rounds` dictations into a field on `platform` by each path: whether all landed.
    bool checkField(const QString& fieldName, const QString& platform, bool portalShortcut, bool heldShortcut)
    {
        TextFieldApp field;
        struct Path {
            const char* name;
            std::function<bool()> press;
            /// The speech server answers at once (a short dictation, a
            /// local engine), else after engineMs.
            bool instantEngine = false;
        };
        std::vector<Path> paths{{"custom shortcut", [&] {
                                     return app->openLinkInSecondInstance(QStringLiteral("velmorandine://record")) == 0;
                                 }}};
        if (heldShortcut)
            paths.push_back({"custom shortcut held 150 ms, instant engine", [&] { return heldShortcutPress(); }, true});
        if (portalShortcut)
            paths.push_back({"portal shortcut", [&] {
                                 QString note;
                                 return portalKeyboard(note) &&
                                        keys->postKeystroke(kVirtualKeySpace, kControl | kOption);
                             }});
        const QString startProblem =
            field.start(desktop, platform) ? copyAsUser(field) : QStringLiteral("the field never had the focus");
        const bool started = startProblem.isEmpty();
        if (!started)
            std::fprintf(stderr, "%s did not start: %s\n%s\n", qPrintable(fieldName), qPrintable(startProblem),
                         qPrintable(desktop.logOf(QStringLiteral("text-field-app"))));
        bool allLanded = true;
        for (const Path& path : paths) {
            int landed = 0;
            QString note = startProblem;
            std::vector<qint64> stopToText;
            std::vector<qint64> afterEngine;
            std::vector<qint64> untilClipboard;
            std::vector<std::vector<std::pair<QString, qint64>>> steps;
            const int pathEngineMs = path.instantEngine ? 0 : engineMs;
            endpoint->setAnswerDelayMs(pathEngineMs);
            if (started && QLatin1String(path.name) != QLatin1String("custom shortcut"))
                portalKeyboard(note);
            for (int round = 1; round <= rounds; ++round) {
                const QString problem = dictate(field, path.press);
                if (lastStopToTextMs >= 0)
                    stopToText.push_back(lastStopToTextMs);
                if (lastAfterEngineMs >= 0)
                    afterEngine.push_back(lastAfterEngineMs);
                if (lastUntilClipboardMs >= 0)
                    untilClipboard.push_back(lastUntilClipboardMs);
                if (!lastSteps.empty())
                    steps.push_back(lastSteps);
                if (problem.isEmpty())
                    ++landed;
                else if (note.isEmpty()) {
                    note = QStringLiteral("round %1: %2").arg(round).arg(problem);
                    std::fprintf(stderr, "%s · %s · %s\nvelmorandine log (end):\n%s\n", qPrintable(fieldName),
                                 path.name, qPrintable(note), qPrintable(app->log()));
                }
                // A dictation still running would spoil the next round.
                if (desktop.isCapturing())
                    break;
            }
            report(QStringLiteral("%1 · %2 · %3: landed %4 of %5%6%7%8")
                       .arg(desktopName, fieldName, QLatin1String(path.name))
                       .arg(landed)
                       .arg(rounds)
                       .arg(timing(stopToText, pathEngineMs))
                       .arg(afterEngine.empty() ? QString()
                                                : QStringLiteral(", %1 ms of it after the answer reached the program "
                                                                 "(%2 ms until the text was on the clipboard)")
                                                      .arg(median(afterEngine))
                                                      .arg(median(untilClipboard)))
                       .arg(note.isEmpty() ? QString() : QStringLiteral(" (") + note + QLatin1Char(')')));
            // Where the recording window opened, once: a new user's first
            // dictation, with no place stored yet.
            if (!placeReported && !windowsWhileRecording.isEmpty()) {
                placeReported = true;
                report(QStringLiteral("%1 · %2 · %3 · the program's windows while it records: %4 on a %5 screen")
                           .arg(desktopName, fieldName, QLatin1String(path.name), windowsWhileRecording.join(u' '),
                                screenSize()));
            }
            if (!steps.empty())
                report(QStringLiteral("%1 · %2 · %3 · steps after the stop key, ms medians: %4")
                           .arg(desktopName, fieldName, QLatin1String(path.name), stepMedians(steps)));
            // Beside the X11 row of the dictation benchmark: what the
            // program adds to the speech server's time on this desktop.
            if (!stopToText.empty())
                velm::bench::benchFigure(
                    QStringLiteral("%1 %2 %3 stop-to-text-over-engine-median")
                        .arg(desktopName, fieldName, QString::fromLatin1(path.name).section(u',', 0, 0))
                        .toLower()
                        .toUtf8()
                        .constData(),
                    double(median(stopToText) - pathEngineMs), "ms");
            allLanded = allLanded && landed == rounds;
        }
        return allLanded;
    }
    /// Push-to-talk on the portal shortcut, held 3 s while speaking: the
    /// release alone stops the recording. Whether every round landed.
    bool checkPushToTalk()
    {
        TextFieldApp field;
        QString note = field.start(desktop, QStringLiteral("wayland")) ? copyAsUser(field) : QStringLiteral("no field");
        int landed = 0;
        constexpr int kRounds = 3;
        constexpr quint16 kF9 = 101; // the fixture's push-to-talk key
        for (int round = 1; round <= kRounds && note.isEmpty(); ++round) {
            bool pressed = false;
            QElapsedTimer held;
            const QString problem = dictate(field, [&] {
                if (!portalKeyboard(note))
                    return false;
                pressed = !pressed;
                if (pressed) {
                    held.start();
                    return keys->postKeyTransition(kF9, 0, true);
                }
                spinFor(int(std::max<qint64>(0, 3000 - held.elapsed())));
                return keys->postKeyTransition(kF9, 0, false);
            });
            if (problem.isEmpty())
                ++landed;
            else
                note = QStringLiteral("round %1: %2").arg(round).arg(problem);
            if (desktop.isCapturing())
                break;
        }
        report(QStringLiteral("%1 · Wayland field · push-to-talk held 3 s: landed %2 of %3%4")
                   .arg(desktopName)
                   .arg(landed)
                   .arg(kRounds)
                   .arg(note.isEmpty() ? QString() : QStringLiteral(" (") + note + QLatin1Char(')')));
        return landed == kRounds;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr,
                     "usage: %s DESKTOP-NAME [portal-shortcut] [shortcut-binds] [held-shortcut] [first-asks] "
                     "[answer-after-stop] [rounds N] [engine-ms N]\n",
                     argv[0]);
        return 2;
    }
    Check check;
    check.desktopName = arguments[1];
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("rounds"));
    if (roundsAt > 0)
        check.rounds = qMax(1, arguments.value(roundsAt + 1).toInt());
    const qsizetype engineAt = arguments.indexOf(QStringLiteral("engine-ms"));
    if (engineAt > 0)
        check.engineMs = qMax(0, arguments.value(engineAt + 1).toInt());
    const bool portalShortcut = arguments.contains(QStringLiteral("portal-shortcut"));
    const bool heldShortcut = arguments.contains(QStringLiteral("held-shortcut"));
    const bool shortcutBinds = arguments.contains(QStringLiteral("shortcut-binds"));
    check.answerAfterStop = arguments.contains(QStringLiteral("answer-after-stop"));
    PortalCallCounter calls;
    if (shortcutBinds && !calls.start())
        std::fprintf(stderr, "dbus-monitor did not start: BindShortcuts calls are not counted\n");
    const QString error = check.start();
    if (!error.isEmpty()) {
        report(QStringLiteral("%1 · any field · dictation: landed 0 of 1 (%2)")
                   .arg(check.desktopName, error.section(QLatin1Char('\n'), 0, 0)));
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    bool allLanded = true;
    int binds = 0;
    if (shortcutBinds) {
        // The desktop answers the session's requests within a second or two.
        spinFor(3000);
        const int firstLaunch = calls.count("BindShortcuts");
        // Nothing is stored yet: the key store's first start (KWallet's
        // set-up window) must wait until a key is.
        const QString keyStores = keyStoresOnTheBus();
        report(QStringLiteral("%1 · launch · key stores: %2%3")
                   .arg(check.desktopName,
                        keyStores == check.keyStoresBeforeLaunch ? QStringLiteral("none started, ") : QString(),
                        keyStores == check.keyStoresBeforeLaunch
                            ? keyStores
                            : QStringLiteral("before the launch %1, after it %2")
                                  .arg(check.keyStoresBeforeLaunch, keyStores)));
        check.app->stop();
        const QString again = check.launch();
        spinFor(3000);
        binds = calls.count("BindShortcuts");
        report(QStringLiteral("%1 · launch · BindShortcuts calls: first launch %2, second launch %3%4")
                   .arg(check.desktopName)
                   .arg(firstLaunch)
                   .arg(binds - firstLaunch)
                   .arg(again.isEmpty() ? QString() : QStringLiteral(" (") + again.section(u'\n', 0, 0) + u')'));
        allLanded = again.isEmpty() && binds - firstLaunch == 0;
    }
    allLanded = (!arguments.contains(QStringLiteral("first-asks")) || check.firstDictation()) && allLanded;
    allLanded =
        check.checkField(QStringLiteral("Wayland field"), QStringLiteral("wayland"), portalShortcut, heldShortcut) &&
        allLanded;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        allLanded =
            check.checkField(QStringLiteral("XWayland field"), QStringLiteral("xcb"), portalShortcut, heldShortcut) &&
            allLanded;
    if (shortcutBinds) {
        allLanded = check.checkPushToTalk() && allLanded;
        const int during = calls.count("BindShortcuts") - binds;
        report(QStringLiteral("%1 · dictations · BindShortcuts calls during the dictations: %2")
                   .arg(check.desktopName)
                   .arg(during));
        allLanded = during == 0 && allLanded;
    }
    std::fprintf(stderr, "velmorandine log (end):\n%s\n", qPrintable(check.app->log()));
    check.app->stop();
    return allLanded ? 0 : 1;
}
