/*
 * Runs a sway compositor without a screen for tests, in a temporary runtime folder of its own. The
 * constructor does all the starting: it writes the configuration, launches sway (under another
 * user id when the tests run as root), then polls until the Wayland socket answers and, with
 * XWayland, until an X display has been announced. A step that fails leaves its reason in
 * m_failure. Once the socket is known, environment() points client programs at it, while command()
 * and query() talk to sway through the swaymsg program.
 */
#include "HeadlessWaylandCompositor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm::test {

namespace {

constexpr uid_t unprivilegedId = 65534; // "nobody" / "nogroup" on Debian

QProcessEnvironment compositorEnvironment(const QString& runtimeDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The session the tests run in must not leak into the compositor, which would otherwise
    // inherit another display or another sway's control socket.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XAUTHORITY"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("HOME"), runtimeDir);
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    // wlroots otherwise refuses to start its libinput backend when it finds no input device.
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    // No GPU here: wlroots' software renderer.
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    return environment;
}

// The name of the effective user, the one whose X clients must be let in; "root" when the user
// database has no entry for the id.
QString ownUserName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

} // namespace

HeadlessWaylandCompositor::HeadlessWaylandCompositor(XWayland xwayland)
    : m_process(std::make_unique<QProcess>()), m_xwayland(xwayland)
{
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (sway.isEmpty()) {
        m_failure = QStringLiteral("sway is not installed");
        return;
    }
    if (!prepareRuntimeDir())
        return;

    QString program = sway;
    QStringList arguments{QStringLiteral("-c"), m_runtimeDir.filePath(QStringLiteral("config"))};
    if (geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            m_failure = QStringLiteral("sway will not run as root and setpriv is missing");
            return;
        }
        const QString id = QString::number(unprivilegedId);
        // Prepending builds the line back to front. It ends as: setpriv --reuid=65534
        // --regid=65534 --clear-groups <sway> -c <folder>/config. setpriv replaces itself with
        // sway, so m_process still stands for the compositor and its signals and exit state are
        // sway's.
        arguments.prepend(sway);
        arguments.prepend(QStringLiteral("--clear-groups"));
        arguments.prepend(QStringLiteral("--regid=") + id);
        arguments.prepend(QStringLiteral("--reuid=") + id);
        program = setpriv;
    }
    m_process->setProcessEnvironment(compositorEnvironment(m_runtimeDir.path()));
    m_process->setWorkingDirectory(m_runtimeDir.path());
    // Sway logs to standard error; merged, those lines reach the readAll() calls that build the
    // failure messages.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(5000)) {
        m_failure = QStringLiteral("sway did not start: ") + m_process->errorString();
        return;
    }
    // The order matters: the X display is waited for after the socket has answered, and not at all
    // when XWayland is disabled or the socket failed.
    m_running = waitForSocket() && (m_xwayland == XWayland::disabled || waitForX11Display());
}

HeadlessWaylandCompositor::~HeadlessWaylandCompositor()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // Sway gets three seconds to end by itself before it is killed. The last wait collects the
        // killed process and returns at once if it had already ended.
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QProcessEnvironment HeadlessWaylandCompositor::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // WAYLAND_SOCKET would take precedence over WAYLAND_DISPLAY in libwayland, and an inherited
    // DISPLAY could send a client to another X server.
    for (const char* name : {"DISPLAY", "XAUTHORITY", "SWAYSOCK", "WAYLAND_SOCKET"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socketName);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return environment;
}

bool HeadlessWaylandCompositor::command(const QString& command) const
{
    bool succeeded = false;
    swaymsg({command}, &succeeded);
    return succeeded;
}

QByteArray HeadlessWaylandCompositor::query(const QString& type) const
{
    bool succeeded = false;
    // "-r" asks for raw JSON, so the answer can be parsed as it stands.
    const QByteArray answer = swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), type}, &succeeded);
    return succeeded ? answer : QByteArray();
}

QByteArray HeadlessWaylandCompositor::swaymsg(const QStringList& arguments, bool* succeeded) const
{
    *succeeded = false;
    // Sway puts its user and process ids in the socket's name, hence the pattern. QDir lists
    // sockets under System, not under Files.
    const QStringList sockets = QDir(m_runtimeDir.path()).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    if (m_socketName.isEmpty() || sockets.isEmpty())
        return {};
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"),
                  QStringList{QStringLiteral("-s"), m_runtimeDir.filePath(sockets.first())} + arguments);
    if (!swaymsg.waitForFinished(5000)) {
        swaymsg.kill();
        swaymsg.waitForFinished(1000);
        return {};
    }
    *succeeded = swaymsg.exitStatus() == QProcess::NormalExit && swaymsg.exitCode() == 0;
    return swaymsg.readAllStandardOutput();
}

bool HeadlessWaylandCompositor::prepareRuntimeDir()
{
    if (!m_runtimeDir.isValid()) {
        m_failure = QStringLiteral("no temporary folder for the session");
        return false;
    }
    QFile config(m_runtimeDir.filePath(QStringLiteral("config")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_failure = QStringLiteral("cannot write the compositor's configuration");
        return false;
    }
    config.write("output HEADLESS-1 resolution 1024x768\n");
    if (m_xwayland == XWayland::enabled) {
        // XWayland lets in only the compositor's user: the tests' user is let
        // in too before the display is told.
        const QString announce =
            QStringLiteral("exec sh -c 'xhost +si:localuser:%1 >/dev/null && echo \"$DISPLAY\" > %2'\n")
                .arg(ownUserName(), m_runtimeDir.filePath(QStringLiteral("x11-display")));
        // "force" starts XWayland with sway instead of at the first X client, so a display exists
        // to be announced.
        config.write("xwayland force\n");
        // The file is written after xhost succeeds, so a display found in it already admits the
        // tests' user.
        config.write(announce.toLocal8Bit());
    } else {
        config.write("xwayland disable\n");
    }
    config.close();
    const QByteArray path = QFile::encodeName(m_runtimeDir.path());
    // The runtime folder must belong to the compositor's user, private to it.
    if (geteuid() == 0 && ::chown(path.constData(), unprivilegedId, unprivilegedId) != 0) {
        m_failure = QStringLiteral("cannot hand the runtime folder to the compositor's user");
        return false;
    }
    ::chmod(path.constData(), 0700);
    return true;
}

bool HeadlessWaylandCompositor::waitForSocket()
{
    const QDeadlineTimer deadline(15000);
    const QDir dir(m_runtimeDir.path());
    while (!deadline.hasExpired()) {
        // A compositor that died will never open its socket: its output is reported now instead of
        // after the full 15 seconds.
        if (m_process->state() == QProcess::NotRunning) {
            m_failure = QStringLiteral("sway exited: ") + QString::fromLocal8Bit(m_process->readAll()).trimmed();
            return false;
        }
        const QStringList sockets = dir.entryList({QStringLiteral("wayland-*")}, QDir::System);
        for (const QString& name : sockets) {
            if (name.endsWith(QLatin1String(".lock")))
                continue;
            // A socket file can exist before anyone listens on it, so a connection is the proof.
            // For "wayland-1" the bare name is kept, which clients resolve against
            // XDG_RUNTIME_DIR.
            QLocalSocket probe;
            probe.connectToServer(dir.filePath(name));
            if (probe.waitForConnected(1000)) {
                m_socketName = name;
                return true;
            }
        }
        QThread::msleep(50);
    }
    m_failure =
        QStringLiteral("sway's socket did not appear: ") + QString::fromLocal8Bit(m_process->readAll()).trimmed();
    return false;
}

bool HeadlessWaylandCompositor::waitForX11Display()
{
    // Without xhost the announcing command stops before it writes the file, and the loop below
    // would run to its deadline.
    if (QStandardPaths::findExecutable(QStringLiteral("xhost")).isEmpty()) {
        m_failure = QStringLiteral("xhost is not installed (x11-xserver-utils)");
        return false;
    }
    const QDeadlineTimer deadline(15000);
    QFile announced(m_runtimeDir.filePath(QStringLiteral("x11-display")));
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            break;
        if (announced.open(QIODevice::ReadOnly)) {
            const QByteArray display = announced.readAll().trimmed();
            announced.close();
            // The shell creates the file before echo fills it, so a read may find it empty; that
            // counts as not yet announced. ":0\n" is trimmed to ":0" and accepted.
            if (display.startsWith(':')) {
                m_x11Display = QString::fromLatin1(display);
                return true;
            }
        }
        QThread::msleep(50);
    }
    m_failure =
        QStringLiteral("XWayland's display did not appear: ") + QString::fromLocal8Bit(m_process->readAll()).trimmed();
    return false;
}

} // namespace velm::test
