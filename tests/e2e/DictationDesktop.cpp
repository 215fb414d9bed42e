/*
 * Builds a private desktop in a temporary folder and tears it down again. start() prepares one
 * environment and walks through a chain of steps; each launches a daemon, waits until it answers
 * and puts its address into that environment for whatever starts next, so the order of the steps
 * matters. A step returns an empty string on success and otherwise an error text, at which start()
 * ends what is already up. Daemons are kept in launch order and stopped in reverse, while short
 * helper commands run to their end within one call. A hosted session borrows the display and bus
 * of the surrounding desktop and gets only a sound server.
 */
#include "DictationDesktop.h"

#include "ProcessGroup.h"
#include "support/HeadlessWaylandCompositor.h"
#include "support/PipeSourceFeeder.h"
#include "support/TestSessionBusConfig.h"
#include "support/XEmbedTrayOwner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace velm::test {

namespace {

// Waits for one whole line on standard output without needing an event loop. The result is empty
// when the time runs out or the process ends first, which the callers take as a failed start.
QByteArray readLineWithin(QProcess& process, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Waiting for a full line matters: of a display number "99" the first digit alone could
    // arrive, and would be taken for display 9.
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

// Blocks the thread between tries, so no events are handled meanwhile. The condition has to find
// its answer by itself, as the probes below do with a connection or command of their own.
bool pollUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(25);
    }
    // One last try after the deadline, for a condition that came true during the final sleep. It
    // also means that a timeout of 0 still checks once.
    return condition();
}

/// Whether a window manager announces itself on the display (EWMH).
bool hasWindowManager(const QString& display)
{
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the disconnect at the end is due in both cases.
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(connection)) {
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        // The 1 asks only for an existing atom. When no client has ever used the name, the answer
        // is XCB_ATOM_NONE and there is no window manager.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // One window id is 4 bytes. A missing property, or one of another type, has a value
            // length of 0.
            found = property && xcb_get_property_value_length(property) == 4;
            // xcb hands its replies over to the caller to free; free() accepts the null of a
            // failed request.
            free(property);
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return found;
}

/// Whether a compositing manager holds the screen's selection.
bool hasCompositingManager(const QString& display)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(connection)) {
        // The name ends in the screen's number. Xvfb is started with screen 0 alone.
        const char* name = "_NET_WM_CM_S0";
        // The 0 creates the atom if need be, so the answer rests on the selection's owner and not
        // on whether the name is known.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            found = owner && owner->owner != XCB_WINDOW_NONE;
            free(owner);
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return found;
}

} // namespace

// Nothing is started here; that is left to start().
DictationDesktop::DictationDesktop()
{
    // VELM_E2E_KEEP=1 keeps the folders and logs of a run to look at.
    if (qEnvironmentVariableIntValue("VELM_E2E_KEEP") == 1) {
        m_root.setAutoRemove(false);
        std::fprintf(stderr, "desktop folder kept: %s\n", qPrintable(m_root.path()));
    }
}

DictationDesktop::~DictationDesktop()
{
    // This runs before the members are destroyed, so the daemons are gone when the temporary
    // folder is removed. After an explicit stop() there is nothing left to end.
    stop();
}

QString DictationDesktop::home() const
{
    return m_root.filePath(QStringLiteral("home"));
}

QString DictationDesktop::configHome() const
{
    // This folder and the data folder sit where the XDG defaults put them below the home folder,
    // so a program that looks only at HOME finds the same files.
    return m_root.filePath(QStringLiteral("home/.config"));
}

QString DictationDesktop::dataHome() const
{
    return m_root.filePath(QStringLiteral("home/.local/share"));
}

QString DictationDesktop::runtimeFolder() const
{
    return m_root.filePath(QStringLiteral("runtime"));
}

QString DictationDesktop::microphonePipe() const
{
    // The sound server's pipe source and the feeder in microphone() both use this path, and so
    // meet at the same pipe.
    return m_root.filePath(QStringLiteral("microphone.fifo"));
}

QString DictationDesktop::start(Session session)
{
    // Kept for startCompositor(), which is called without arguments and has to know whether
    // XWayland is wanted.
    m_session = session;
    if (!m_root.isValid())
        return QStringLiteral("no temporary folder");
    // The runtime folder is then narrowed to its owner, as the XDG base directory specification
    // demands of XDG_RUNTIME_DIR.
    for (const QString& folder : {home(), configHome(), dataHome(), m_root.filePath(QStringLiteral("home/.cache")),
                                  m_root.filePath(QStringLiteral("home/.local/state")), runtimeFolder()})
        QDir().mkpath(folder);
    ::chmod(runtimeFolder().toLocal8Bit().constData(), 0700);

    m_environment = QProcessEnvironment::systemEnvironment();
    // Copied before the removals below, because a hosted session takes some of these values back.
    const QProcessEnvironment host = m_environment;
    // Each of these could lead a program to the surrounding session or make it behave as on that
    // desktop. DISPLAY is not among them: startDisplay() overwrites it and startCompositor()
    // removes it.
    for (const char* name : {"AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER",
                             "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "BROWSER", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"})
        m_environment.remove(QString::fromLatin1(name));
    // xdg-open in its generic mode: never a browser of the machine's.
    m_environment.insert(QStringLiteral("BROWSER"), QStringLiteral("/bin/true"));
    // HOME alone would not do: XDG variables inherited from the surrounding session take
    // precedence over it.
    m_environment.insert(QStringLiteral("HOME"), home());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("home/.cache")));
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), m_root.filePath(QStringLiteral("home/.local/state")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt otherwise builds its accessibility tree only once an assistive tool is announced; the
    // tests read the windows through it from the start.
    m_environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("VELMORANDINE_NO_JOURNAL"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("VELMORANDINE_DEBUG_LOG"), QStringLiteral("1"));

    // The variables removed above come back here, but only those the surrounding session really
    // had, so that none is set to an empty value.
    if (session == Session::hosted) {
        for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                                 "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "XDG_SESSION_TYPE"})
            if (host.contains(QString::fromLatin1(name)))
                m_environment.insert(QString::fromLatin1(name), host.value(QString::fromLatin1(name)));
        // The socket is in the session's runtime folder, not ours.
        const QString socket = host.value(QStringLiteral("WAYLAND_DISPLAY"));
        if (socket.isEmpty() || host.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty())
            return QStringLiteral("no desktop session to run in: WAYLAND_DISPLAY or the session bus is unset");
        // A bare socket name is looked up below XDG_RUNTIME_DIR, which now names our folder. So
        // "wayland-0" with a host folder of /run/user/1000 becomes /run/user/1000/wayland-0, while
        // an absolute path stays as it is.
        m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                             socket.startsWith(QLatin1Char('/'))
                                 ? socket
                                 : host.value(QStringLiteral("XDG_RUNTIME_DIR")) + QLatin1Char('/') + socket);
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // Empty when the surrounding session offers no X11 display.
        m_display = host.value(QStringLiteral("DISPLAY"));
        const QString error = startSoundServer();
        if (!error.isEmpty())
            stop();
        return error;
    }

    using Step = QString (DictationDesktop::*)();
    // The display comes first because the next three steps connect to it, and the buses follow so
    // that their daemons inherit DISPLAY. An optional step returns success without doing anything.
    const std::vector<Step> x11Steps{&DictationDesktop::startDisplay,
                                     &DictationDesktop::startWindowManager,
                                     &DictationDesktop::startCompositingManager,
                                     &DictationDesktop::startTray,
                                     &DictationDesktop::startBuses,
                                     &DictationDesktop::startSoundServer};
    const std::vector<Step> waylandSteps{&DictationDesktop::startCompositor, &DictationDesktop::startBuses,
                                         &DictationDesktop::startSoundServer};
    for (Step step : session == Session::x11 ? x11Steps : waylandSteps) {
        const QString error = (this->*step)();
        if (!error.isEmpty()) {
            // What is already running is ended before the caller sees the error. The text was put
            // together earlier, with the log's tail in it.
            stop();
            return error;
        }
    }
    return {};
}

QString DictationDesktop::startTray()
{
    // A desktop with a panel: the application lives in its tray and opens
    // no window of its own at launch.
    if (!m_withTray)
        return {};
    // The tray owner lives in this process and not among the launched ones, so stop() and
    // startDisplayAgain() have to let go of it themselves.
    m_tray = std::make_unique<XEmbedTrayOwner>(m_display);
    return m_tray->ownsTray() ? QString() : QStringLiteral("the tray selection could not be taken");
}

QString DictationDesktop::startCompositor()
{
    m_compositor = std::make_unique<HeadlessWaylandCompositor>(m_session == Session::waylandWithXWayland
                                                                   ? HeadlessWaylandCompositor::XWayland::enabled
                                                                   : HeadlessWaylandCompositor::XWayland::disabled);
    if (!m_compositor->isRunning())
        return QStringLiteral("no headless Wayland compositor: ") + m_compositor->failureReason();
    // The compositor keeps its socket in a runtime folder of its own user's;
    // the programs keep ours and name the socket by its whole path.
    m_environment.remove(QStringLiteral("DISPLAY"));
    // Without XWayland the variable stays unset, so that no program can reach an X11 display by
    // way of the inherited one.
    if (!m_compositor->x11Display().isEmpty())
        m_environment.insert(QStringLiteral("DISPLAY"), m_compositor->x11Display());
    m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                         m_compositor->runtimeDir() + QLatin1Char('/') + m_compositor->socketName());
    m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return {};
}

bool DictationDesktop::compositorCommand(const QString& command) const
{
    // False also when the session has no compositor, as on X11 or in a hosted session.
    return m_compositor && m_compositor->command(command);
}

QByteArray DictationDesktop::compositorQuery(const QString& type) const
{
    return m_compositor ? m_compositor->query(type) : QByteArray();
}

// Returns the process groups it ended, so that a test can check that nothing of them lives on. A
// second call finds no processes and returns an empty list.
QList<qint64> DictationDesktop::stop()
{
    // The feeder and the tray go first, while the sound server and the display they are connected
    // to still run.
    m_microphone.reset();
    m_tray.reset();
    QList<qint64> groups;
    // Later processes lean on earlier ones: end them first.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        // A group of 0 means there was nothing to end and is left out of the result.
        if (const qint64 group = endGroup(**it))
            groups.append(group);
    }
    m_processes.clear();
    // The compositor goes last, after the daemons that were started with its socket in their
    // environment.
    m_compositor.reset();
    return groups;
}

// All programs are looked up before the first signal is sent: if one is missing, the result is
// false and none has been touched.
bool DictationDesktop::endPrograms(const QStringList& programs)
{
    std::vector<QProcess*> ending;
    for (const QString& program : programs) {
        // The name has to be the one given to launch(), so the accessibility launcher is found
        // only by its full path. Programs that have ended are passed over, which lets a relaunched
        // one be found behind its predecessor.
        const auto found = std::find_if(m_processes.begin(), m_processes.end(), [&](const auto& process) {
            return process->program() == program && process->state() != QProcess::NotRunning;
        });
        // The group is negated for kill() below. There 0 would signal the test's own group, and -1
        // every process the user may signal.
        if (found == m_processes.end() || groupOf(**found) <= 1)
            return false;
        ending.push_back(found->get());
    }
    // Every group gets its signal before any is waited for, so the programs go down together.
    // Ending them one by one would let the later ones react to the loss of the earlier.
    for (QProcess* process : ending)
        ::kill(pid_t(-groupOf(*process)), SIGTERM);
    for (QProcess* process : ending)
        endGroup(*process);
    return true;
}

// Brings up a new display after the old one was ended, for instance by endPrograms(); it ends no
// daemon itself. The buses and the sound server are left alone. Unlike start(), a failure here
// does not tear the desktop down.
QString DictationDesktop::startDisplayAgain()
{
    // The old tray owner is bound to the display that is gone.
    m_tray.reset();
    using Step = QString (DictationDesktop::*)();
    // The new server may choose another number. startDisplay() updates DISPLAY for programs
    // launched from now on; those already running keep the old value.
    for (Step step : {&DictationDesktop::startDisplay, &DictationDesktop::startWindowManager,
                      &DictationDesktop::startCompositingManager, &DictationDesktop::startTray}) {
        const QString error = (this->*step)();
        if (!error.isEmpty())
            return error;
    }
    return {};
}

// Made on first use, once the sound server has its end of the pipe. The reference holds until
// stop(), which destroys the feeder.
PipeSourceFeeder& DictationDesktop::microphone()
{
    if (!m_microphone)
        m_microphone = std::make_unique<PipeSourceFeeder>(microphonePipe(), kMicrophoneRate);
    return *m_microphone;
}

// True while any client records from this sound server, not just the application. A failing pactl
// also reads as not capturing.
bool DictationDesktop::isCapturing() const
{
    QByteArray output;
    if (run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")}, &output, 3000) != 0)
        return false;
    // A paused stream is listed with "Corked: yes"; a single stream with "no" is enough.
    for (const QByteArray& line : output.split('\n')) {
        if (line.trimmed() == "Corked: no")
            return true;
    }
    return false;
}

QString DictationDesktop::activeWindowName() const
{
    // xdotool passes the window found by the first command on to the second. Its error messages
    // land in the same output, so the text counts only with an exit code of 0.
    QByteArray output;
    if (run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &output) !=
        0)
        return {};
    return QString::fromUtf8(output).trimmed();
}

// Runs a command to its end and returns its exit code, or -1 when it does not start, takes too
// long or crashes. On a failed start or a timeout the output is left as it was.
int DictationDesktop::run(const QString& program, const QStringList& arguments, QByteArray* output, int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment environment = m_environment;
    // The tests read pactl's words ("Corked: no"): untranslated, whatever the locale.
    if (program == QLatin1String("pactl"))
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    // Error output is mixed into the result, so callers search it for a known phrase instead of
    // comparing the whole.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!startInOwnGroup(process, program, arguments))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        // The whole group is ended, so that children of a shell command do not outlive the
        // timeout.
        endGroup(process, 500);
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString DictationDesktop::logPath(const QString& program) const
{
    // Only the file name counts: /usr/libexec/at-spi-bus-launcher logs to at-spi-bus-launcher.log
    // in the desktop's folder. A second launch of the same program overwrites the first one's log.
    return m_root.filePath(QFileInfo(program).fileName() + QStringLiteral(".log"));
}

QString DictationDesktop::logOf(const QString& program) const
{
    QFile file(logPath(program));
    // The last 2000 bytes, where the reason for a failed start usually stands. Without a log the
    // text is empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000)) : QString();
}

// The daemon gets a copy of the environment as it is now; later additions do not reach it. The
// list holds pointers, so the returned reference stays valid as more daemons are added, until
// stop() clears it.
QProcess& DictationDesktop::launch(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    // Standard output stays a pipe of its own, because Xvfb and dbus-daemon report their number
    // and address there.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A log file rather than a pipe: a pipe nobody reads would stall a
    // chatty daemon over a long benchmark.
    process->setStandardErrorFile(logPath(program));
    startInOwnGroup(*process, program, arguments);
    m_processes.push_back(std::move(process));
    return *m_processes.back();
}

// With -noreset the server keeps its state when the last client leaves. The probes below connect
// and disconnect, and could otherwise reset it.
QString DictationDesktop::startDisplay()
{
    // -displayfd picks a free display and writes its number once the server is ready.
    QProcess& xvfb = launch(QStringLiteral("Xvfb"),
                            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
    const QByteArray number = readLineWithin(xvfb, 15000);
    if (number.isEmpty())
        return QStringLiteral("Xvfb did not start: ") + logOf(QStringLiteral("Xvfb"));
    // The server writes the bare number, so "99" becomes ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    m_environment.insert(QStringLiteral("DISPLAY"), m_display);
    return {};
}

QString DictationDesktop::startWindowManager()
{
    // Asked beforehand, so that the error names the missing package and not a manager that failed
    // to come up.
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return QStringLiteral("openbox is not installed (scripts/install-deps)");
    QProcess& manager = launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The next steps wait until the manager has announced itself, so that windows opened later are
    // managed from the start.
    if (!pollUntil([&] { return hasWindowManager(m_display) || manager.state() == QProcess::NotRunning; }, 10000) ||
        manager.state() == QProcess::NotRunning)
        return QStringLiteral("openbox did not come up: ") + logOf(QStringLiteral("openbox"));
    return {};
}

QString DictationDesktop::startCompositingManager()
{
    if (!m_withCompositingManager)
        return {};
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
        return QStringLiteral("xcompmgr is not installed (scripts/install-deps)");
    QProcess& manager = launch(QStringLiteral("xcompmgr"), {});
    if (!pollUntil([&] { return hasCompositingManager(m_display) || manager.state() == QProcess::NotRunning; },
                   10000) ||
        manager.state() == QProcess::NotRunning)
        return QStringLiteral("xcompmgr did not come up: ") + logOf(QStringLiteral("xcompmgr"));
    return {};
}

QString DictationDesktop::startBuses()
{
    // --nofork keeps the daemon in the group that stop() ends, and the address is printed to
    // descriptor 1, the pipe read below.
    QProcess& bus = launch(QStringLiteral("dbus-daemon"), {testSessionBusConfigArgument(), QStringLiteral("--nofork"),
                                                           QStringLiteral("--print-address=1")});
    const QByteArray address = readLineWithin(bus, 15000);
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon did not start: ") + logOf(QStringLiteral("dbus-daemon"));
    // Set before the launcher starts and before dbus-send asks, since both find the bus by it.
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));

    // The accessibility bus: started here rather than on demand, so that it
    // is up before the application asks and ends with this desktop.
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!QFile::exists(launcher))
        return QStringLiteral("at-spi-bus-launcher is not installed (at-spi2-core)");
    QProcess& accessibility = launch(launcher, {QStringLiteral("--launch-immediately")});
    // The reply has to be read, because dbus-send also succeeds when the answer is "boolean
    // false". Asking for the owner does not start the service, so the probe cannot bring about
    // what it checks.
    const auto owned = [&] {
        QByteArray reply;
        run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.a11y.Bus")},
            &reply, 3000);
        return reply.contains("boolean true");
    };
    if (!pollUntil([&] { return owned() || accessibility.state() == QProcess::NotRunning; }, 10000) ||
        accessibility.state() == QProcess::NotRunning)
        return QStringLiteral("the AT-SPI bus did not come up: ") + logOf(launcher);
    return {};
}

bool DictationDesktop::busNameOwned(const QString& name) const
{
    QByteArray reply;
    run(QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
         QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
         QStringLiteral("string:") + name},
        &reply, 3000);
    return reply.contains("boolean true");
}

// Not one of the steps of start(): a test that needs a keyring calls this afterwards, when the
// session bus is up.
QString DictationDesktop::startKeyring()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        return QStringLiteral("gnome-keyring-daemon is not installed (scripts/install-deps)");
    // --unlock reads the login keyring's password from standard input and
    // creates that keyring, unlocked, when the home folder has none.
    QProcess& keyring =
        launch(QStringLiteral("gnome-keyring-daemon"),
               {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    // Nothing here runs an event loop: the password is flushed by hand.
    keyring.write("e2e-keyring-password");
    keyring.waitForBytesWritten(3000);
    // The end of input marks the end of the password; the daemon reads until then.
    keyring.closeWriteChannel();
    const QString service = QStringLiteral("org.freedesktop.secrets");
    if (!pollUntil([&] { return busNameOwned(service) || keyring.state() == QProcess::NotRunning; }, 10000) ||
        keyring.state() == QProcess::NotRunning)
        return QStringLiteral("the keyring did not come up: ") + logOf(QStringLiteral("gnome-keyring-daemon"));
    return {};
}

// The -n skips the machine's own configuration, so only the modules named here are loaded.
// Playback goes to a null sink and is never heard, and the microphone delivers what is written
// into the pipe.
QString DictationDesktop::startSoundServer()
{
    const QString pulseRuntime = m_root.filePath(QStringLiteral("pulse"));
    QDir().mkpath(pulseRuntime);
    const QString socket = QDir(pulseRuntime).filePath(QStringLiteral("native"));
    // Set before the launch, so that the daemon keeps its runtime files in this folder and apart
    // from the user's own server.
    m_environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), pulseRuntime);
    // Shared memory (memfd), as a user's server has it: without it every audio
    // block is copied through two socket reads, a cost a user's application does not have.
    QProcess& daemon = launch(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
         QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--load=module-null-sink sink_name=speakers"),
         QStringLiteral("--load=module-pipe-source source_name=microphone file=%1 format=s16le rate=%2 channels=1")
             .arg(microphonePipe())
             .arg(kMicrophoneRate),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
    // The pactl calls below find the server by this address, as does every program started later.
    m_environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
    if (!pollUntil(
            [&] {
                return run(QStringLiteral("pactl"), {QStringLiteral("info")}, nullptr, 3000) == 0 ||
                       daemon.state() == QProcess::NotRunning;
            },
            15000) ||
        daemon.state() == QProcess::NotRunning)
        return QStringLiteral("pulseaudio did not come up: ") + logOf(QStringLiteral("pulseaudio"));
    // The null sink brings a monitor source of its own, so the microphone is named explicitly as
    // the default that recorders get.
    if (run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("microphone")}) != 0 ||
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")}) != 0)
        return QStringLiteral("pactl could not choose the default devices");
    return {};
}

} // namespace velm::test
