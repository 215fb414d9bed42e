#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace velm::test {

class HeadlessWaylandCompositor;
class PipeSourceFeeder;
class XEmbedTrayOwner;

/// A whole private desktop for one test: temporary HOME and XDG folders,
/// Xvfb with a window manager, a session bus with the AT-SPI bus on it, and a
/// PulseAudio daemon whose default microphone is a pipe source the test
/// writes speech into (16 kHz mono) and whose default output is a null sink.
/// Every process runs in a process group of its own and the whole lot is
/// ended by stop() or the destructor.
class DictationDesktop {
public:
    static constexpr int kMicrophoneRate = 16000;
    /// X11: Xvfb, openbox and a tray. Wayland: headless sway without
    /// XWayland and without a tray, the programs on Qt's Wayland plugin.
    /// waylandWithXWayland: the same with XWayland at DISPLAY, as sway runs
    /// by default.
    /// hosted: the desktop session the program itself runs in (its display,
    /// Wayland socket and session bus, with the desktop's portals), brought
    /// up by someone else; only the sound server and the folders are ours,
    /// and the programs get QT_QPA_PLATFORM=wayland as such sessions export.
    enum class Session { x11, wayland, waylandWithXWayland, hosted };

    DictationDesktop();
    ~DictationDesktop();
    DictationDesktop(const DictationDesktop&) = delete;
    DictationDesktop& operator=(const DictationDesktop&) = delete;

    /// Empty on success, else what failed.
    QString start(Session session = Session::x11);
    /// X11 without a panel (GNOME without its extension): no tray owner and no
    /// status-notifier host. Call before start().
    void leaveOutTray() { m_withTray = false; }
    /// X11 with a compositing manager (xcompmgr), as most desktops run:
    /// translucent windows are drawn through it. Call before start().
    void composite() { m_withCompositingManager = true; }
    Session session() const { return m_session; }
    /// Ends every process started; returns the groups they ran in.
    QList<qint64> stop();
    /// Ends programs of the desktop as a logout does: SIGTERM to each, in
    /// this order and without waiting in between, then waits until they are
    /// gone. Named as started ("Xvfb", "pulseaudio", "dbus-daemon"); false
    /// when one of them does not run.
    bool endPrograms(const QStringList& programs);
    /// Brings up a new display with its window manager (and tray) after the
    /// last one ended, as the user's next login does, on the same folders
    /// and buses. Empty on success, else what failed.
    QString startDisplayAgain();

    /// The environment for programs run on this desktop.
    QProcessEnvironment environment() const { return m_environment; }
    QString display() const { return m_display; }
    QString root() const { return m_root.path(); }
    QString home() const;
    QString configHome() const;
    QString dataHome() const;
    QString runtimeFolder() const;
    QString microphonePipe() const;

    /// Runs a command of the Wayland session's compositor, as the user's
    /// configuration or a click would; false on X11.
    bool compositorCommand(const QString& command) const;
    /// The Wayland compositor's answer to an IPC query ("get_tree"); empty
    /// on X11.
    QByteArray compositorQuery(const QString& type) const;

    /// Starts a Secret Service (gnome-keyring) on the session bus with an
    /// unlocked default keyring, as a logged-in user has; without it the
    /// keyring asks for a new password in a dialog nobody answers. Call after
    /// start() and before the application. Empty on success, else what failed.
    QString startKeyring();

    /// The feeder of the microphone pipe, opened on first use.
    PipeSourceFeeder& microphone();

    /// Runs a short tool on the desktop; its exit code, -1 when it did not finish.
    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
            int timeoutMs = 10000) const;

    /// The title of the desktop's active window as a pager reads it
    /// (_NET_ACTIVE_WINDOW); empty when none.
    QString activeWindowName() const;

    /// Whether an application records from the microphone: an uncorked record
    /// stream on the sound server (the application keeps its stream between
    /// dictations, corked).
    bool isCapturing() const;

    /// The end of what a process started by the desktop wrote to stderr.
    QString logOf(const QString& program) const;

private:
    QString logPath(const QString& program) const;
    QProcess& launch(const QString& program, const QStringList& arguments);
    QString startDisplay();
    QString startWindowManager();
    QString startBuses();
    QString startSoundServer();
    QString startTray();
    QString startCompositingManager();
    QString startCompositor();
    bool busNameOwned(const QString& name) const;

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    QString m_display;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::unique_ptr<PipeSourceFeeder> m_microphone;
    std::unique_ptr<XEmbedTrayOwner> m_tray;
    bool m_withTray = true;
    bool m_withCompositingManager = false;
    std::unique_ptr<HeadlessWaylandCompositor> m_compositor;
    Session m_session = Session::x11;
};

} // namespace velm::test
