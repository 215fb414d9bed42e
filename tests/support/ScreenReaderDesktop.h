#pragma once

#include "support/AtspiClient.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace velm::test {

/// An X server and a session bus of a test's own, and one program of the
/// test's started on them with accessibility on, read over the real
/// accessibility bus as a screen reader reads it. Everything it started
/// ends with it.
class ScreenReaderDesktop {
public:
    ScreenReaderDesktop() = default;
    ~ScreenReaderDesktop();
    ScreenReaderDesktop(const ScreenReaderDesktop&) = delete;
    ScreenReaderDesktop& operator=(const ScreenReaderDesktop&) = delete;

    /// Xvfb and dbus-daemon are on this machine.
    static bool toolsInstalled();
    /// Starts the X server and the bus; empty when both came up, else what did not.
    QString start();
    /// Starts `program` on them (Qt on xcb, accessibility on) and answers its
    /// first line of output, empty when it gave none.
    QByteArray launch(const QString& program, const QStringList& arguments = {});

    AtspiClient& reader() { return *m_reader; }
    /// The session bus's address, for a listener of the test's own (once started).
    QString sessionBusAddress() const { return m_environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); }
    QProcess& program() { return m_program; }
    /// The X display and bus the program runs on, for tools of the test's own.
    const QProcessEnvironment& environment() const { return m_environment; }
    /// The program's accessible application, when it is on the bus.
    std::optional<AtspiNode> application() const;

    /// The first line `process` prints once started; the ceiling is only for one that hangs.
    static QByteArray firstLineOf(QProcess& process, const QString& program, const QStringList& arguments);

private:
    QTemporaryDir m_runtime;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcess m_program;
    QProcessEnvironment m_environment;
    std::unique_ptr<AtspiClient> m_reader;
};

} // namespace velm::test
