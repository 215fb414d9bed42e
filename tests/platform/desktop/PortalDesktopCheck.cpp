// Runs inside a real desktop session (scripts/desktop-check brings it up):
// the desktop's own portals against a native Wayland and an XWayland text
// field. Prints one line per field and case, "<desktop> · <field> · <case>:
// landed N of M", and exits non-zero when any round did not land cleanly.
#include "platform/linux/PortalGlobalHotKeys.h"
#include "platform/linux/PortalKeyOutput.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

using namespace velm;

namespace {

constexpr quint16 kVirtualKeyV = 9;
constexpr quint16 kVirtualKeySpace = 49;
constexpr int kControl = 4096;
constexpr int kOption = 2048;
constexpr int kRounds = 5;

// Runs the event loop while it waits, since the child's output and the portal's D-Bus signals are
// delivered only there. The condition is tested before the deadline, so one that already holds
// succeeds whatever the timeout.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// The test field program, on the platform given, read line by line.
class Field {
public:
    Field(const QString& program, const QString& platform)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_process.start(program, {});
    }
    // Closing the child's standard input asks it to finish; one still running after 3 seconds is
    // killed so that it cannot outlive the check.
    ~Field()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    // Takes the matching report out of the list, so each one satisfies a single wait. A report
    // that came in earlier counts at once, and other reports stay queued.
    bool waitFor(const QByteArray& report, int timeoutMs = 15000)
    {
        return spinUntil([&] { return m_reports.removeOne(report); }, timeoutMs);
    }
    // Waits for the field's "ok" before returning, so "clear" has been acknowledged before the
    // next command or key goes out.
    bool send(const QByteArray& line)
    {
        m_process.write(line + '\n');
        return waitFor("ok");
    }
    QString text() const { return m_text; }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        // Output arrives in arbitrary pieces: "o" followed by "k\nte" gives the line "ok" and
        // leaves "te" pending for the next read.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.startsWith("text ")) {
                // The third word carries the text in base64, which keeps its spaces and line
                // breaks from splitting the report. Only the latest text is kept and it never
                // enters m_reports, so waitFor cannot wait for it.
                m_text = QString::fromUtf8(QByteArray::fromBase64(line.split(' ').value(2)));
                continue;
            }
            m_reports << line;
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_reports;
    QString m_text;
};

void report(const QString& desktop, const QString& field, const char* what, int landed, int rounds,
            const QString& note = {})
{
    std::printf("%s · %s · %s: landed %d of %d%s\n", qPrintable(desktop), qPrintable(field), what, landed, rounds,
                note.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + note + QLatin1Char(')')));
    // Output to a pipe is buffered in blocks; the flush shows each result as soon as its case
    // ends.
    std::fflush(stdout);
}

/// Pastes a text of the field's own clipboard with the portal's keys, and
/// types one: each round lands exactly, with nothing else typed.
int checkKeys(PortalKeyOutput& keys, const QString& desktop, const QString& fieldName, const QString& fieldProgram,
              const QString& platform)
{
    Field field(fieldProgram, platform);
    if (!field.waitFor("ready")) {
        report(desktop, fieldName, "portal paste keys", 0, kRounds, QStringLiteral("the field never had the focus"));
        return 1;
    }
    int pasted = 0;
    QString pasteNote;
    for (int round = 1; round <= kRounds; ++round) {
        // The round's number makes every text different, so what an earlier round left behind
        // cannot pass for this one.
        const QString text = QStringLiteral("Pasted text number %1.").arg(round);
        // Leaving the loop early still counts against the check, because the result is measured
        // against kRounds: stopping in round 3 gives at most 2 of 5.
        if (!field.send("clear") || !field.send("clipboard " + text.toUtf8().toBase64()))
            break;
        if (!keys.postKeystroke(kVirtualKeyV, kControl)) {
            pasteNote = QStringLiteral("no keys could be sent");
            break;
        }
        // The result is ignored here because the text is judged only after the extra 300 ms. A
        // paste that lands and then gains a stray character fails the round.
        spinUntil([&] { return field.text() == text; }, 3000);
        // Let a stray repeat or a late key show.
        spinUntil([] { return false; }, 300);
        if (field.text() == text)
            ++pasted;
        else
            pasteNote = QStringLiteral("field held \"%1\"").arg(field.text().left(40));
    }
    report(desktop, fieldName, "portal paste keys", pasted, kRounds, pasteNote);

    int typed = 0;
    // X keycodes of h, e, l, o on the default layout.
    const std::vector<TypingKey> hello{{43, 0}, {26, 0}, {46, 0}, {46, 0}, {32, 0}};
    for (int round = 1; round <= kRounds; ++round) {
        if (!field.send("clear"))
            break;
        // No key is checked by itself; a lost or repeated one shows up as a text other than
        // "hello".
        for (const TypingKey& key : hello)
            keys.postTypingKey(key);
        spinUntil([&] { return field.text() == QStringLiteral("hello"); }, 3000);
        spinUntil([] { return false; }, 300);
        if (field.text() == QStringLiteral("hello"))
            ++typed;
    }
    report(desktop, fieldName, "portal typing", typed, kRounds);
    return pasted == kRounds && typed == kRounds ? 0 : 1;
}

/// The shortcut bound through the portal, pressed with the portal's own
/// keyboard: each press gives Activated and each release Deactivated.
int checkShortcut(PortalKeyOutput& keys, const QString& desktop)
{
    PortalGlobalHotKeys hotKeys(QDBusConnection::sessionBus());
    // Both spies are attached before start(), so they count from the first signal on.
    QSignalSpy pressed(&hotKeys, &GlobalHotKeys::hotKeyPressed);
    QSignalSpy released(&hotKeys, &GlobalHotKeys::hotKeyReleased);
    bool failed = false;
    QObject::connect(&hotKeys, &PortalGlobalHotKeys::bindingFailed, [&failed] { failed = true; });
    hotKeys.start();
    hotKeys.grab(kVirtualKeySpace, kControl | kOption);
    if (!spinUntil([&] { return hotKeys.state() == PortalGlobalHotKeys::State::ready; }, 10000)) {
        report(desktop, QStringLiteral("any field"), "portal shortcut", 0, kRounds,
               QStringLiteral("no GlobalShortcuts session"));
        return 1;
    }
    // Ends on either answer, a refusal or a bound trigger. Without one the rounds still run after
    // 5 seconds, since the key presses themselves decide the result.
    spinUntil([&] { return failed || hotKeys.trigger(kVirtualKeySpace, kControl | kOption).bound; }, 5000);
    int fired = 0;
    for (int round = 1; round <= kRounds; ++round) {
        const qsizetype before = released.size();
        keys.postKeystroke(kVirtualKeySpace, kControl | kOption);
        // The totals run across rounds, so one unmatched signal also fails the rounds after it. If
        // round 3 gets its press but no release, the counts are 3 and 2; round 4 then makes them 4
        // and 3, which still differ.
        if (spinUntil([&] { return released.size() > before; }, 3000) && pressed.size() == released.size())
            ++fired;
    }
    const HotKeyTrigger trigger = hotKeys.trigger(kVirtualKeySpace, kControl | kOption);
    // The note only explains the line: a refusal takes precedence over the trigger's description,
    // and neither changes the exit status, which depends on the rounds that fired.
    report(desktop, QStringLiteral("any field"), "portal shortcut", fired, kRounds,
           failed          ? QStringLiteral("the desktop said it bound nothing")
           : trigger.bound ? QStringLiteral("bound to %1").arg(trigger.description)
                           : QStringLiteral("the desktop did not say which keys"));
    return fired == kRounds ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: %s DESKTOP-NAME TEXT-FIELD-PROGRAM [shortcut]\n", argv[0]);
        return 2;
    }
    const QString desktop = arguments[1];
    const QString fieldProgram = arguments[2];
    PortalKeyOutput keys(QDBusConnection::sessionBus());
    keys.start();
    // Fails both when the session is still starting after 60 seconds and when it settled in a
    // state other than ready.
    if (!spinUntil([&] { return keys.state() != PortalKeyOutput::State::starting; }, 60000) ||
        keys.state() != PortalKeyOutput::State::ready) {
        // Indexed by the enum's numeric value, so the order of these names has to follow
        // PortalKeyOutput::State.
        const char* states[] = {"idle", "starting", "ready", "refused", "closed"};
        report(desktop, QStringLiteral("any field"), "portal keyboard", 0, 1,
               QStringLiteral("no keyboard session: %1").arg(QLatin1String(states[int(keys.state())])));
        return 1;
    }
    int failures = 0;
    // All checks share the one keyboard session opened above, so they run one after another, each
    // starting and ending its own field.
    failures += checkKeys(keys, desktop, QStringLiteral("Wayland field"), fieldProgram, QStringLiteral("wayland"));
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        failures += checkKeys(keys, desktop, QStringLiteral("XWayland field"), fieldProgram, QStringLiteral("xcb"));
    if (arguments.contains(QStringLiteral("shortcut")))
        failures += checkShortcut(keys, desktop);
    // Each check adds at most 1, however many rounds it lost; the exit status is 1 for any
    // failure, while 2 is kept for wrong usage.
    return failures == 0 ? 0 : 1;
}
