/*
 * Builds a throwaway desktop in steps that feed one another: Xvfb reports its display number,
 * dbus-daemon starts with that display in its environment and reports its address, and both end up
 * in the environment the program inherits. start() has to succeed before launch() or reader() is
 * of use. Each child counts as up once it prints its first line.
 */
#include "support/ScreenReaderDesktop.h"

#include "support/TestSessionBusConfig.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace velm::test {

namespace {

// Asks first and kills only after 10 seconds, so one stuck process can hold up the destructor for
// about 20.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

} // namespace

ScreenReaderDesktop::~ScreenReaderDesktop()
{
    // Clients go before what they are connected to: the program and the reader before the bus, the
    // X server last.
    endProcess(m_program);
    m_reader.reset();
    endProcess(m_bus);
    endProcess(m_xvfb);
}

bool ScreenReaderDesktop::toolsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

QByteArray ScreenReaderDesktop::firstLineOf(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    QDeadlineTimer deadline(90000);
    // Waits in 50 ms slices so that an exit or a failed start ends the loop long before the 90
    // second ceiling.
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

QString ScreenReaderDesktop::start()
{
    // With -displayfd 1 Xvfb picks a free display itself and prints its number: "99" becomes
    // DISPLAY ":99" below.
    const QByteArray display =
        firstLineOf(m_xvfb, QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (display.isEmpty())
        return QStringLiteral("Xvfb did not start");
    // A runtime folder of its own: the accessibility bus puts its socket there.
    if (!m_runtime.isValid())
        return QStringLiteral("no runtime folder");
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // Services the bus starts inherit this display and runtime folder from it.
    m_bus.setProcessEnvironment(m_environment);
    const QString address = QString::fromLatin1(
        firstLineOf(m_bus, QStringLiteral("dbus-daemon"),
                    {testSessionBusConfigArgument(), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}));
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon did not start");
    m_reader = std::make_unique<AtspiClient>(address, 10000);
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    // An inherited address would lead the program to the surrounding session's accessibility bus.
    m_environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    return {};
}

QByteArray ScreenReaderDesktop::launch(const QString& program, const QStringList& arguments)
{
    m_program.setProcessEnvironment(m_environment);
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return firstLineOf(m_program, program, arguments);
}

std::optional<AtspiNode> ScreenReaderDesktop::application() const
{
    return m_reader ? m_reader->application(m_program.processId()) : std::nullopt;
}

} // namespace velm::test
