#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace velm::test {

/// A private Wayland session: sway on wlroots' headless back end, with no
/// input devices and its own runtime folder, for the life of the object.
/// Wayland clients reach it through environment(). sway refuses to run as
/// root, so under root it runs as the unprivileged "nobody"; root clients
/// still reach its socket.
class HeadlessWaylandCompositor {
public:
    enum class XWayland { disabled, enabled };

    /// Starts the compositor and waits until its socket accepts clients (and
    /// XWayland's display, when enabled, accepts this process's user); check
    /// isRunning(), and failureReason() when it is not.
    explicit HeadlessWaylandCompositor(XWayland xwayland = XWayland::disabled);
    ~HeadlessWaylandCompositor();
    HeadlessWaylandCompositor(const HeadlessWaylandCompositor&) = delete;
    HeadlessWaylandCompositor& operator=(const HeadlessWaylandCompositor&) = delete;

    bool isRunning() const { return m_running; }
    QString failureReason() const { return m_failure; }
    QString runtimeDir() const { return m_runtimeDir.path(); }
    QString socketName() const { return m_socketName; } ///< "wayland-N"
    /// XWayland's DISPLAY (":N"); empty when it is disabled.
    QString x11Display() const { return m_x11Display; }

    /// The calling process's environment turned to this session: X11 and
    /// other Wayland variables removed, XDG_SESSION_TYPE=wayland.
    QProcessEnvironment environment() const;

    /// Runs a sway command (as a user would from a key binding), for
    /// instance "[title=\"x\"] focus"; whether sway carried it out.
    bool command(const QString& command) const;
    /// sway's answer to an IPC query ("get_tree", "get_outputs"), its JSON;
    /// empty when it did not answer.
    QByteArray query(const QString& type) const;

private:
    bool prepareRuntimeDir();
    bool waitForSocket();
    bool waitForX11Display();
    QByteArray swaymsg(const QStringList& arguments, bool* succeeded) const;

    QTemporaryDir m_runtimeDir;
    std::unique_ptr<QProcess> m_process;
    QString m_socketName;
    QString m_x11Display;
    XWayland m_xwayland;
    QString m_failure;
    bool m_running = false;
};

} // namespace velm::test
