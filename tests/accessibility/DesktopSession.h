#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace velm::test {

/// A private desktop for integration tests: Xvfb and a session bus of our
/// own (which starts the AT-SPI bus on demand). Starting it points this
/// process's DISPLAY and DBUS_SESSION_BUS_ADDRESS at them, so it must happen
/// before the session bus is first used.
class DesktopSession {
public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    /// Empty on success, else what failed.
    QString start();
    /// The environment for programs started in the session.
    QProcessEnvironment environment() const;
    /// Marks the top-level window of `processIdentifier` as the active one,
    /// as a window manager does; false when the process has no window.
    bool activateWindowOf(qint64 processIdentifier) const;
    /// Clears the active window.
    void clearActiveWindow() const;

private:
    QProcess m_xvfb;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
};

/// The accessible test application, driven through its standard input.
class TestApplication {
public:
    ~TestApplication();
    /// Starts it in `session` and waits until its window is shown.
    bool start(const DesktopSession& session, const QStringList& arguments = {});
    /// Sends one command and waits for its "ok".
    bool command(const QString& line, int timeoutMs = 5000);
    qint64 processIdentifier() const { return m_process.processId(); }

private:
    bool waitForLine(const QByteArray& expected, int timeoutMs);
    QProcess m_process;
};

} // namespace velm::test
