// Big meetings opened in the real running application, as a user opens
// them: each meeting is written into the data folder before a fresh start,
// its row on the Meetings page is clicked with the pointer, and the figures
// are
//   open       the click to the review window mapped with its notes read
//              over the accessibility bus;
//   stall      the longest the GUI thread left a _NET_WM_PING unanswered,
//              from the click until three seconds after the window showed;
//   first key  one key typed with XTest at the start of the notes to the
//              notes holding it;
//   saved      that key to meta.json holding it;
//   key stall  the longest _NET_WM_PING unanswered from the key to it saved;
//   held       the private memory after the key over the Meetings page's
//              (settled before the click), in times the size of meta.json;
//              for the empty note the window's own cost in MB, and for a
//              long note only a figure: its share is the note's own;
//   settled    the same once it has stopped changing: the window lays a
//              long note out in the background, and lets go of what that
//              took only at its end;
//   note's own for a row with a long note: what it holds over the
//              same window opened with an empty note, in times the note's
//              size (the window's own cost is the empty row's).
// Then calendar folders of many small .ics files: the launch to the nudge of
// the one event starting soon, against a folder of that one file.
// Nothing generated is kept. Run by hand or through scripts/bench:
//   build/tests/e2e/velm_meeting_open_bench [row name part]
#include "DictationDesktop.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ReviewWindowNotes.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "WindowPingProbe.h"
#include "history/RecordingMetadata.h"
#include "support/EventLoop.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using namespace velm;
using namespace velm::test;

namespace {

constexpr int kOpenTimeoutMs = 20'000;
constexpr int kKeyTimeoutMs = 20'000;
constexpr int kSavedTimeoutMs = 10'000;
constexpr int kSettleMs = 3000;
// Private memory is settled once it stayed within this for this long.
constexpr double kSettledWithinMb = 1;
constexpr int kSettledForMs = 2000;
constexpr int kSettledTimeoutMs = 60'000;
// An ended meeting's window, private memory over the page it was opened from.
constexpr double kWindowHeldMb = 60;

struct Row {
    const char* name;
    NotesPane typedInto;
    std::function<void(RecordingMetadata&)> fill;
    /// How the typed-into pane's text starts once the window shows it.
    QString notesStart = QStringLiteral("Benc");
    QString titleStart = QStringLiteral("Big meeting");
    /// The private note's UTF-8 size when the row is about its cost, else 0.
    qsizetype noteBytes = 0;
};

/// What a window held over the Meetings page, in MB: after the key, settled.
struct Held {
    double afterKeyMb = NAN;
    double settledMb = NAN;
};

constexpr const char* kEmptyNoteRow = "notes-private-empty";

std::vector<Row> rows()
{
    const QString words = QStringLiteral("word ");
    const auto privateNotes = [](QString text) {
        return [text = std::move(text)](RecordingMetadata& m) { m.privateNotes = text; };
    };
    const auto summary = [](QString text) {
        return [text = std::move(text)](RecordingMetadata& m) { m.llmResult = text; };
    };
    std::vector<Row> list;
    // First: the window's own cost, which the long notes' rows are measured over.
    list.push_back({kEmptyNoteRow, NotesPane::privateNotes, privateNotes(QString()), QString()});
    list.push_back({"notes-private-paragraph-600KB", NotesPane::privateNotes, privateNotes(words.repeated(120'000)),
                    QStringLiteral("word"), QStringLiteral("Big meeting"), 600'000});
    list.push_back({"notes-private-paragraph-1MB", NotesPane::privateNotes, privateNotes(words.repeated(200'000)),
                    QStringLiteral("word"), QStringLiteral("Big meeting"), 1'000'000});
    list.push_back({"notes-private-paragraph-5MB", NotesPane::privateNotes, privateNotes(words.repeated(1'000'000)),
                    QStringLiteral("word")});
    list.push_back({"notes-private-lines-5MB", NotesPane::privateNotes,
                    privateNotes(QStringLiteral("a short line of notes\n").repeated(227'000)), QStringLiteral("a sh")});
    list.push_back({"notes-summary-paragraph-1MB", NotesPane::summary, summary(words.repeated(200'000)),
                    QStringLiteral("word"), QStringLiteral("Big meeting"), 1'000'000});
    list.push_back({"notes-summary-paragraph-5MB", NotesPane::summary, summary(words.repeated(1'000'000)),
                    QStringLiteral("word")});
    list.push_back(
        {"notes-summary-nospace-5MB", NotesPane::summary, summary(QString(5'000'000, u'x')), QStringLiteral("xxxx")});
    list.push_back({"speakers-100k-speaking", NotesPane::privateNotes,
                    [](RecordingMetadata& m) { makeEveryoneSpeak(m, 100'000); }});
    list.push_back({"speakers-1M-speaking", NotesPane::privateNotes,
                    [](RecordingMetadata& m) { makeEveryoneSpeak(m, 1'000'000); }});
    list.push_back({"segments-1M", NotesPane::privateNotes, [](RecordingMetadata& m) {
                        const RecordingSegment one = m.segments.front();
                        m.segments.assign(1'000'000, one);
                        for (size_t i = 0; i < m.segments.size(); ++i) {
                            m.segments[i].start = float(i);
                            m.segments[i].end = float(i) + 0.9f;
                            m.segments[i].speaker = int(i % 3);
                        }
                        m.duration = 1'000'000 * 1000LL;
                    }});
    list.push_back({"attendees-1M", NotesPane::privateNotes, [](RecordingMetadata& m) {
                        QStringList names;
                        names.reserve(1'000'000);
                        for (int i = 0; i < 1'000'000; ++i)
                            names << QStringLiteral("Attendee %1 <person%1@example.org>").arg(i);
                        m.attendees = names;
                    }});
    list.push_back({"title-10MB-words", NotesPane::privateNotes,
                    [words](RecordingMetadata& m) { m.title = words.repeated(2'000'000); }, QStringLiteral("Benc"),
                    QStringLiteral("word word")});
    return list;
}

QString recordingsFolder(const DictationDesktop& desktop)
{
    return QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings"));
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A /proc/<pid>/status field in MB (VmHWM: the resident peak so far).
double statusMb(qint64 pid, const char* field)
{
    for (const QByteArray& line : fileBytes(QStringLiteral("/proc/%1/status").arg(pid)).split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).simplified().split(' ').value(0).toDouble() / 1024;
    }
    return NAN;
}

double privateMb(qint64 pid)
{
    return bench::processMemory(long(pid)).privateMb();
}

/// Private memory in MB once it has stayed within kSettledWithinMb for kSettledForMs; NAN if it never did.
double settledPrivateMb(qint64 pid)
{
    double low = privateMb(pid), high = low;
    qint64 since = monotonicNs();
    double settled = NAN;
    waitUntil(
        [&] {
            const double now = privateMb(pid);
            low = std::min(low, now);
            high = std::max(high, now);
            if (high - low > kSettledWithinMb) {
                low = high = now;
                since = monotonicNs();
            } else if (monotonicNs() - since >= qint64(kSettledForMs) * 1'000'000) {
                settled = now;
                return true;
            }
            return false;
        },
        kSettledTimeoutMs);
    return settled;
}

/// What the window holds over the page, in times the file's size: never
/// below zero (memory the page let go of meanwhile is not the window's).
double heldRatio(double heldMb, double fileMb)
{
    return std::isnan(heldMb) ? NAN : std::max(0.0, heldMb) / fileMb;
}

void printMissed(const std::string& name, const char* what)
{
    std::printf("%s: %s\n", name.c_str(), what);
    std::fflush(stdout);
}

/// What the window holds over the page. The window's own cost (the empty
/// note's row) and a long note's share over it are budgeted apart: over a
/// note of under a megabyte the window alone is many times the file.
void heldFigures(const Row& row, double heldMb, double settledMb, double fileMb)
{
    const std::string name = row.name;
    if (std::strcmp(row.name, kEmptyNoteRow) == 0) {
        bench::benchAtMost("meeting-open-window-held-empty-note", heldMb, "MB", kWindowHeldMb);
        bench::benchAtMost("meeting-open-window-held-settled-empty-note", settledMb, "MB", kWindowHeldMb);
        return;
    }
    const std::string held = "meeting-open-held-over-file-" + name,
                      settled = "meeting-open-held-settled-over-file-" + name;
    if (row.noteBytes > 0) {
        bench::benchFigure(held.c_str(), heldRatio(heldMb, fileMb), "x");
        bench::benchFigure(settled.c_str(), heldRatio(settledMb, fileMb), "x");
        return;
    }
    bench::benchAtMost(held.c_str(), heldRatio(heldMb, fileMb), "x", 10);
    bench::benchAtMost(settled.c_str(), heldRatio(settledMb, fileMb), "x", 10);
}

/// The note's own share: what its window holds over the empty note's window,
/// in times the note's size.
double noteOwnRatio(double heldMb, double emptyMb, qsizetype noteBytes)
{
    return heldRatio(heldMb - emptyMb, double(noteBytes) / (1024 * 1024));
}

/// One row: seeded, launched, opened, typed into. The desktop outlives the
/// rows; `empty` is what the empty note's window held, for the note's own share.
Held benchRow(DictationDesktop& desktop, const Row& row, const Held& empty)
{
    const std::string ownName = "meeting-open-note-own-over-note-" + std::string(row.name),
                      ownSettledName = "meeting-open-note-own-settled-over-note-" + std::string(row.name);
    const std::string name = row.name;
    const std::string open = "meeting-open-" + name, stall = "meeting-open-stall-" + name,
                      key = "meeting-open-first-key-" + name, saved = "meeting-open-key-saved-" + name;
    const auto missAll = [&](const char* why, bool opened = false) {
        printMissed(name, why);
        if (!opened) {
            bench::benchAtMost(open.c_str(), NAN, "ms", 300);
            bench::benchBelow(stall.c_str(), NAN, "ms", 100);
        }
        bench::benchAtMost(key.c_str(), NAN, "ms", 100);
        bench::benchAtMost(saved.c_str(), NAN, "ms", 2000);
        bench::benchBelow(("meeting-open-key-stall-" + name).c_str(), NAN, "ms", 100);
        heldFigures(row, NAN, NAN, 1);
        if (row.noteBytes > 0) {
            bench::benchAtMost(ownName.c_str(), NAN, "x", 10);
            bench::benchAtMost(ownSettledName.c_str(), NAN, "x", 10);
        }
        return Held{};
    };
    RecordingMetadata metadata = shortMeeting(QStringLiteral("Big meeting"));
    row.fill(metadata);
    QStringList folders;
    std::vector<RecordingMetadata> meetings;
    meetings.push_back(std::move(metadata));
    QString error = writeMeetings(desktop, std::move(meetings), folders);
    if (!error.isEmpty())
        return missAll(qPrintable(error));
    const QString folder = folders.value(0);
    const QString metaPath = QDir(folder).filePath(QStringLiteral("meta.json"));
    const QByteArray before = fileBytes(metaPath);
    std::printf("%s: meta.json %.1f MB\n", row.name, double(before.size()) / 1e6);

    VelmorandineProcess app(desktop);
    if (!app.start(60'000))
        return missAll("the application did not start");
    MeetingWindowRoad road(desktop, app);
    ReviewWindowNotes notes(desktop, road);
    error = road.openMeetingsPage();
    if (!error.isEmpty()) {
        app.stop();
        return missAll(qPrintable(error));
    }
    const auto rowNode =
        road.shownWhere([&](const QString& title) { return title.startsWith(row.titleStart); }, true, 60'000);
    if (!rowNode) {
        app.stop();
        return missAll("the meeting was not listed");
    }
    WindowPingProbe probe(desktop.display(), app.processId());
    error = probe.start();
    if (!error.isEmpty()) {
        app.stop();
        return missAll(qPrintable(error));
    }
    // The list settles before the click: its own work is not the opening's.
    const qint64 quietSince = monotonicNs();
    waitUntil([&] { return probe.answeredSince(quietSince) >= 20; }, 20'000);

    // The page's own figure once it stopped changing: a baseline taken while
    // the list still lets go of its start-up would make the window's share
    // look smaller than it is, or below zero.
    double listedMb = settledPrivateMb(app.processId());
    if (std::isnan(listedMb))
        listedMb = privateMb(app.processId());
    const qint64 clickedNs = monotonicNs();
    if (!road.click(*rowNode)) {
        app.stop();
        return missAll("the row had no place on screen to click");
    }
    const QString review = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
    qint64 mappedNs = 0, foundNs = 0;
    std::optional<AtspiNode> field;
    const bool opened = waitUntil(
        [&] {
            if (!mappedNs) {
                const QStringList titles = probe.windowTitles();
                if (std::none_of(titles.begin(), titles.end(),
                                 [&](const QString& title) { return title.startsWith(review); }))
                    return false;
                mappedNs = monotonicNs();
            }
            if (!field && (field = notes.field(row.typedInto)))
                foundNs = monotonicNs();
            if (!field)
                return false;
            return notes.textStart(*field, 4) == row.notesStart;
        },
        kOpenTimeoutMs);
    const qint64 shownNs = monotonicNs();
    const double openMs = opened ? double(shownNs - clickedNs) / 1e6 : NAN;
    // The first seconds after: what the window goes on doing in the background.
    const qint64 settleFrom = monotonicNs();
    waitUntil([&] { return monotonicNs() - settleFrom > qint64(kSettleMs) * 1'000'000; }, kSettleMs + 1000);
    const double stallMs = probe.longestWaitMs(clickedNs);
    const auto since = [&](qint64 ns) { return ns ? double(ns - clickedNs) / 1e6 : -1.0; };
    std::printf("%s: window mapped after %.0f ms, notes field found after %.0f ms, %s after %.0f ms, longest "
                "stall %.0f ms\n",
                row.name, since(mappedNs), since(foundNs), opened ? "notes read" : "notes NOT read", since(shownNs),
                stallMs);
    bench::benchAtMost(open.c_str(), openMs, "ms", 300);
    bench::benchBelow(stall.c_str(), stallMs, "ms", 100);
    if (!opened) {
        std::printf("%s: windows %s; shown:\n%s\n", row.name,
                    qPrintable(probe.windowTitles().join(QStringLiteral(" | "))),
                    qPrintable(road.shownElements().left(3000)));
        app.stop();
        return missAll(mappedNs ? "the window showed no notes in time" : "no review window in time", true);
    }
    if (!app.isRunning()) {
        std::printf("%s: the application ended after opening (exit %d); its log ends:\n%s\n", row.name, app.stop(),
                    qPrintable(app.log().right(2500)));
        return missAll("the application ended", true);
    }
    // What one look-up of the field costs: the open figure's resolution.
    const qint64 lookUpFrom = monotonicNs();
    notes.field(row.typedInto);
    std::printf("%s: one look-up of the notes field over the accessibility bus takes %.0f ms\n", row.name,
                double(monotonicNs() - lookUpFrom) / 1e6);
    const double openedMb = privateMb(app.processId()) - listedMb;
    const bool unchanged = fileBytes(metaPath) == before;
    std::printf("%s: meta.json %s by opening\n", row.name, unchanged ? "unchanged" : "CHANGED");

    // Into the notes at their start, as a user clicks and goes to the top.
    error = notes.focusStart(*field);
    if (!error.isEmpty()) {
        std::printf(
            "%s: %s; shown:\n%s\n", row.name, qPrintable(error),
            qPrintable(road.shownElements(road.window(QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle)))
                           .left(3000)));
        app.stop();
        return missAll("the notes did not take the keyboard", true);
    }
    const qint64 homeNs = monotonicNs();
    waitUntil([&] { return probe.answeredSince(homeNs) >= 10; }, kKeyTimeoutMs);
    if (!road.keys().press({QStringLiteral("q")})) {
        app.stop();
        return missAll("the key could not be pressed", true);
    }
    const qint64 typedNs = road.keys().lastEventNs();
    const bool answered = waitUntil([&] { return notes.textStart(*field, 1) == QStringLiteral("q"); }, kKeyTimeoutMs);
    const qint64 answeredNs = monotonicNs();
    const bool stored =
        answered &&
        waitUntil([&] { return storedNotesStartWith(folder, row.typedInto, QStringLiteral("q")); }, kSavedTimeoutMs);
    const qint64 storedNs = monotonicNs();
    std::printf("%s: key answered %s, in meta.json %s\n", row.name, answered ? "yes" : "NO", stored ? "yes" : "NO");
    if (answered && !stored) {
        const QStringList told = app.log().split(QLatin1Char('\n')).filter(QStringLiteral("meta"), Qt::CaseInsensitive);
        std::printf("%s: the log's lines on meta.json:\n%s\nshown:\n%s\n", row.name,
                    qPrintable(told.mid(std::max<qsizetype>(0, told.size() - 8)).join(QLatin1Char('\n'))),
                    qPrintable(road.shownElements().left(2500)));
    }
    bench::benchAtMost(key.c_str(), answered ? double(answeredNs - typedNs) / 1e6 : NAN, "ms", 100);
    bench::benchAtMost(saved.c_str(), stored ? double(storedNs - typedNs) / 1e6 : NAN, "ms", 2000);
    // What the window holds once the key is in: over the Meetings page's
    // figure, within a few times the meeting file's size.
    const double heldMb = privateMb(app.processId()) - listedMb;
    const double fileMb = double(before.size()) / (1024 * 1024);
    std::printf("%s: private %.1f MB over the Meetings page's %.1f MB once open, %.1f MB after the key (%.1f times "
                "meta.json), now %s, resident peak %.0f MB\n",
                row.name, openedMb, listedMb, heldMb, heldRatio(heldMb, fileMb),
                bench::describeMemory(app.memory()).c_str(), statusMb(app.processId(), "VmHWM:"));
    // The key's own stall: from the key until it is stored.
    const double keyStallMs = probe.longestWaitMs(typedNs);
    std::printf("%s: longest stall after the key %.0f ms\n", row.name, keyStallMs);
    bench::benchBelow(("meeting-open-key-stall-" + name).c_str(), stored ? keyStallMs : NAN, "ms", 100);
    const double settledMb = settledPrivateMb(app.processId()) - listedMb;
    std::printf("%s: private %.1f MB over the Meetings page once settled (%.1f times meta.json)\n", row.name, settledMb,
                heldRatio(settledMb, fileMb));
    heldFigures(row, heldMb, settledMb, fileMb);
    if (row.noteBytes > 0) {
        const double own = noteOwnRatio(heldMb, empty.afterKeyMb, row.noteBytes),
                     ownSettled = noteOwnRatio(settledMb, empty.settledMb, row.noteBytes);
        std::printf("%s: the note's own %.1f MB after the key (%.1f times its size), %.1f MB settled (%.1f times)\n",
                    row.name, heldMb - empty.afterKeyMb, own, settledMb - empty.settledMb, ownSettled);
        bench::benchAtMost(ownName.c_str(), own, "x", 10);
        bench::benchAtMost(ownSettledName.c_str(), ownSettled, "x", 10);
    }
    probe.stop();
    app.stop();
    return Held{heldMb, settledMb};
}

/// Calendar rows: `files` small .ics files beside one event with a meeting
/// link that starts in 30 s; from the launch to its nudge.
std::optional<double> launchToNudgeMs(DictationDesktop& desktop, const QProcessEnvironment& environment, int files,
                                      double& stallMs)
{
    const QString calendars = QDir(userDataFolder(desktop)).filePath(QStringLiteral("calendars"));
    QDir(calendars).removeRecursively();
    QDir(recordingsFolder(desktop)).removeRecursively();
    QDir().mkpath(calendars);
    for (int i = 0; i < files; ++i) {
        QFile file(QDir(calendars).filePath(QStringLiteral("c%1.ics").arg(i, 6, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.write("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:e" + QByteArray::number(i) +
                   "\nDTSTART:20260110T100000Z\nDTEND:20260110T110000Z\nSUMMARY:Old\nEND:VEVENT\nEND:VCALENDAR\n");
    }
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(30);
    const QByteArray stamp = "yyyyMMdd'T'HHmmss'Z'";
    // First by name: a folder past the store's count is read from its first names.
    QFile soon(QDir(calendars).filePath(QStringLiteral("0-soon.ics")));
    if (!soon.open(QIODevice::WriteOnly))
        return std::nullopt;
    soon.write(
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:soon\nDTSTART:" + start.toString(QString::fromLatin1(stamp)).toLatin1() +
        "\nDTEND:" + start.addSecs(1800).toString(QString::fromLatin1(stamp)).toLatin1() +
        "\nSUMMARY:Standup\nLOCATION:https://meet.google.com/abc-defg-hij\nEND:VEVENT\nEND:VCALENDAR\n");
    soon.close();

    VelmorandineProcess app(desktop);
    if (!app.start(60'000, environment))
        return std::nullopt;
    const qint64 launchedNs = app.startedAtNs();
    std::optional<WindowPingProbe> probe;
    probe.emplace(desktop.display(), app.processId());
    std::optional<qint64> nudged;
    bool pinging = false;
    waitUntil(
        [&] {
            // Pinged from its first window on.
            pinging = pinging || probe->start().isEmpty();
            nudged = app.lineArrival(QStringLiteral("[Calendar] nudge shown"), 0);
            return nudged.has_value() || app.lineArrival(QStringLiteral("[Calendar] nudge dropped"), 0).has_value();
        },
        20'000);
    // The first seconds after count as well.
    const qint64 settleFrom = monotonicNs();
    if (nudged)
        waitUntil([&] { return monotonicNs() - settleFrom > qint64(kSettleMs) * 1'000'000; }, kSettleMs + 1000);
    stallMs = probe->longestWaitMs(0);
    probe->stop();
    if (!nudged)
        std::printf("calendar %d files: no nudge; the log ends:\n%s\n", files, qPrintable(app.log().right(3000)));
    app.stop();
    QDir(calendars).removeRecursively();
    if (!nudged)
        return std::nullopt;
    return double(*nudged - launchedNs) / 1e6;
}

/// A session bus that starts no service, as on a desktop without a calendar
/// server: the .ics folder is then the calendar. Empty on failure.
QString startBusWithoutServices(const DictationDesktop& desktop, QProcess& bus)
{
    const QString folder = QDir(desktop.root()).filePath(QStringLiteral("bare-bus"));
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("services")));
    // The system's session bus configuration, with a folder of no services.
    QByteArray text = fileBytes(QStringLiteral("/usr/share/dbus-1/session.conf"));
    text.replace("<standard_session_servicedirs />",
                 "<servicedir>" + QFile::encodeName(QDir(folder).filePath(QStringLiteral("services"))) +
                     "</servicedir>");
    text.replace("<includedir>session.d</includedir>", "");
    text.replace("<listen>unix:tmpdir=/tmp</listen>", "<listen>unix:dir=" + QFile::encodeName(folder) + "</listen>");
    QFile config(QDir(folder).filePath(QStringLiteral("bus.conf")));
    if (text.isEmpty() || !config.open(QIODevice::WriteOnly) || config.write(text) != text.size())
        return {};
    config.close();
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                              QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(10'000) ||
        !waitUntil([&] { return bus.canReadLine() || bus.state() == QProcess::NotRunning; }, 10'000))
        return {};
    return QString::fromLatin1(bus.readLine()).trimmed();
}

void benchCalendar(DictationDesktop& desktop)
{
    QProcess bus;
    const QString address = startBusWithoutServices(desktop, bus);
    if (address.isEmpty()) {
        std::printf("calendar: no session bus of its own could be started\n");
        bench::benchAtMost("calendar-folder-answer-20k", NAN, "ms", 2000);
        bench::benchAtMost("calendar-folder-answer-60k", NAN, "ms", 2000);
        return;
    }
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    const QString defaultsPath = QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    {
        QSettings defaults(defaultsPath, QSettings::IniFormat);
        defaults.setValue(QStringLiteral("calendarSignalEnabled"), true);
        defaults.setValue(QStringLiteral("meetingDetectionMode"), QStringLiteral("prompt"));
    }
    double stall = 0;
    const std::optional<double> alone = launchToNudgeMs(desktop, environment, 0, stall);
    std::printf("calendar of one file: nudge %.0f ms after the launch, longest stall %.0f ms\n", alone.value_or(-1),
                stall);
    for (const int files : {20'000, 60'000}) {
        const std::string size = std::to_string(files / 1000) + "k";
        const std::optional<double> many = alone ? launchToNudgeMs(desktop, environment, files, stall) : std::nullopt;
        std::printf("calendar of %d files: nudge %.0f ms after the launch, longest stall %.0f ms\n", files,
                    many.value_or(-1), stall);
        bench::benchAtMost(("calendar-folder-answer-" + size).c_str(), many ? *many - *alone : NAN, "ms", 2000);
        bench::benchBelow(("calendar-folder-stall-" + size).c_str(), many ? stall : NAN, "ms", 100);
    }
    QSettings defaults(defaultsPath, QSettings::IniFormat);
    defaults.remove(QStringLiteral("calendarSignalEnabled"));
    defaults.remove(QStringLiteral("meetingDetectionMode"));
    bus.terminate();
    if (!bus.waitForFinished(5000))
        bus.kill();
    bus.waitForFinished(5000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    DictationDesktop desktop;
    // Without a tray host the settings window opens at the start.
    desktop.leaveOutTray();
    QString error = desktop.start();
    if (error.isEmpty())
        error = writeLoopbackMeetingMode(desktop, 9);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const std::vector<Row> all = rows();
    const auto chosen = [&](const Row& row) { return only.isEmpty() || QString::fromLatin1(row.name).contains(only); };
    // A long note's own share needs the empty note's window beside it.
    const bool needsEmpty =
        std::any_of(all.begin(), all.end(), [&](const Row& row) { return row.noteBytes > 0 && chosen(row); });
    Held empty;
    for (const Row& row : all) {
        const bool isEmpty = std::strcmp(row.name, kEmptyNoteRow) == 0;
        if (chosen(row) || (isEmpty && needsEmpty)) {
            const Held held = benchRow(desktop, row, empty);
            if (isEmpty)
                empty = held;
        }
    }
    if (only.isEmpty() || QStringLiteral("calendar").contains(only))
        benchCalendar(desktop);
    return 0;
}
