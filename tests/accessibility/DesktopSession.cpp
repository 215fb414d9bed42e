/*
 * Runs the private X server and session bus for the tests and controls the accessible test
 * application. Startup is sequential: Xvfb reports its display number, the bus is started with
 * that display, and only then does this process's own environment change. The active window is set
 * by writing the root window property directly. The test application is driven by lines on its
 * standard input and answers on its standard output, read through the same timed line reader that
 * startup uses.
 */
#include "DesktopSession.h"

#include "support/TestSessionBusConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velm::test {

namespace {

// Returns one trimmed line, or an empty array when the time runs out or the process ends without
// one. A line written just before the exit is still returned, since canReadLine is asked again
// after the loop.
QByteArray readLineWithin(QProcess& process, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

// Asks politely first and kills after 3 seconds, so stopping one process can take about 6 seconds
// at worst.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// The 0 for only_if_exists makes the server create a missing atom, so XCB_ATOM_NONE comes back
// only when the request itself failed. The reply belongs to the caller and must be freed; free
// accepts null.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Writes _NET_ACTIVE_WINDOW on the root window. A positive processIdentifier replaces `window`
// with that process's window, or with XCB_WINDOW_NONE if none matches; with 0 the given `window`
// is written as it is.
void setActiveWindow(const QString& display, xcb_window_t window, qint64 processIdentifier)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t active = internAtom(connection, "_NET_ACTIVE_WINDOW");
    if (processIdentifier > 0) {
        const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        window = XCB_WINDOW_NONE;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            // Only direct children of the root are looked at, which suffices because no window
            // manager on this desktop reparents windows into frames. The loop ends at the first
            // match.
            for (int i = 0; i < xcb_query_tree_children_length(tree) && window == XCB_WINDOW_NONE; ++i) {
                xcb_get_property_reply_t* pid = xcb_get_property_reply(
                    connection, xcb_get_property(connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                    nullptr);
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, children[i]), nullptr);
                // A missing property gives a reply of length 0, so the length must be checked
                // before the value is read as 32 bits. Requiring a viewable window skips unmapped
                // helper windows that carry the same process id.
                if (pid && xcb_get_property_value_length(pid) == 4 && attributes &&
                    attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                    *static_cast<const uint32_t*>(xcb_get_property_value(pid)) == uint32_t(processIdentifier))
                    window = children[i];
                free(pid);
                free(attributes);
            }
            free(tree);
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(connection);
    // The flush only sends the change. Waiting for the reply to a later request proves the server
    // has handled it, so the new property is in place when this function returns.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

} // namespace

DesktopSession::~DesktopSession()
{
    // The bus goes first, because it was started with its DISPLAY pointing at this X server.
    stop(m_bus);
    stop(m_xvfb);
}

QString DesktopSession::start()
{
    // With -displayfd 1 the server picks a free display and prints its number on standard output
    // once it is ready, so "99" becomes ":99" below.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QByteArray display = readLineWithin(m_xvfb, 15000);
    if (display.isEmpty())
        return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
    m_display = QStringLiteral(":") + QString::fromLatin1(display);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_bus.setProcessEnvironment(environment);
    m_bus.start(QStringLiteral("dbus-daemon"),
                {testSessionBusConfigArgument(), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QByteArray address = readLineWithin(m_bus, 15000);
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(m_bus.readAllStandardError());
    m_busAddress = QString::fromLatin1(address);

    // Reached only when both processes are up, so a failed start leaves this process's environment
    // as it was.
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // An inherited address would lead to the accessibility bus of the surrounding desktop instead
    // of the one belonging to this session.
    qunsetenv("AT_SPI_BUS_ADDRESS");
    return {};
}

QProcessEnvironment DesktopSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // Forces X11 so that the window appears on the private display even when the tests are run
    // from a Wayland session. The next two variables make Qt expose its accessibility tree without
    // a screen reader running.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    return environment;
}

bool DesktopSession::activateWindowOf(qint64 processIdentifier) const
{
    setActiveWindow(m_display, XCB_WINDOW_NONE, processIdentifier);
    return true;
}

void DesktopSession::clearActiveWindow() const
{
    setActiveWindow(m_display, XCB_WINDOW_NONE, 0);
}

TestApplication::~TestApplication()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Kills at once, since a test may have left the application stopped or asleep, where it
        // would not act on a polite request.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool TestApplication::start(const DesktopSession& session, const QStringList& arguments)
{
    m_process.setProcessEnvironment(session.environment());
    // Error output goes to the test's own log, leaving standard output for the "ready" and "ok"
    // lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELM_ACCESSIBLE_TEST_APP), arguments);
    return waitForLine("ready", 20000);
}

bool TestApplication::command(const QString& line, int timeoutMs)
{
    // The answer "ok" does not say which command it belongs to, so commands have to be sent one at
    // a time.
    m_process.write(line.toUtf8() + '\n');
    return waitForLine("ok", timeoutMs);
}

// Skips lines other than `expected`. The deadline covers the whole wait, so extra output does not
// prolong it, and a process that has exited ends the wait early.
bool TestApplication::waitForLine(const QByteArray& expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray line = readLineWithin(m_process, int(std::max<qint64>(1, deadline.remainingTime())));
        if (line == expected)
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

} // namespace velm::test
