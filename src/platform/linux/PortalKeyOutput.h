#pragma once

#include "platform/KeyOutput.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <deque>

namespace velm {

/// Keys through the desktop portal's RemoteDesktop interface (GNOME, KDE
/// Plasma on Wayland): a keyboard-only session the user allows once; the
/// portal's restore token (its interface version 2 and later) lets later
/// launches start it without asking again. Version 1 keeps no permission: the
/// user is asked in every run of the program.
/// Keys are sent as Linux input-event codes, the same physical positions the
/// keyboard layout hands out. Main thread only.
class PortalKeyOutput final : public QObject, public KeyOutput {
    Q_OBJECT
public:
    enum class State { idle, starting, ready, refused, closed };

    /// `restoreToken` is the one the portal handed out last time, if any.
    explicit PortalKeyOutput(QDBusConnection bus, QString restoreToken = {}, QObject* parent = nullptr);

    /// Creates the session and asks the user, or restores the allowed one.
    void start();
    /// Starts a session never started in this run; one the user refused or
    /// closed stays so until the program starts again.
    void startIfIdle();
    /// Whether a session can start without asking: a permission was kept.
    bool canStartUnasked() const { return !m_restoreToken.isEmpty(); }
    State state() const { return m_state; }
    QString restoreToken() const { return m_restoreToken; }

    /// False (nothing sent) unless the session is running with a keyboard.
    bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) override;
    bool postTypingKey(const TypingKey& key) override;
    /// Half a keystroke: the modifiers and the key pressed, or the key and
    /// the modifiers released, for a chord held as a hand holds it. False
    /// (nothing sent) as postKeystroke().
    bool postKeyTransition(quint16 virtualKeyCode, int carbonModifiers, bool pressed);
    /// While the session starts: the desktop may be showing its dialog.
    bool awaitsPermission() const override { return m_state == State::starting; }
    QCoro::Task<void> untilPermissionAnswered(std::chrono::milliseconds timeout) override;

signals:
    void stateChanged(velm::PortalKeyOutput::State state);
    /// The portal handed out a new restore token; keep it for the next launch.
    void restoreTokenChanged(const QString& token);

private slots:
    void sessionClosed();

private:
    void createSession();
    void selectDevices();
    void startSession();
    void setState(State state);
    bool postChord(quint32 linuxKeyCode, int carbonModifiers);
    void sendKey(quint32 linuxKeyCode, bool pressed);
    void sendNextKey();

    struct QueuedKey {
        quint32 linuxKeyCode;
        bool pressed;
    };

    QDBusConnection m_bus;
    QString m_restoreToken;
    QString m_session;
    State m_state = State::idle;
    /// The portal interface's version; 0 until it answered.
    uint m_version = 0;
    /// Keys wait here until the portal answered the one before.
    std::deque<QueuedKey> m_keys;
    bool m_keyInFlight = false;
};

} // namespace velm
