#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace velm::test {

/// A desktop session manager of the test's own, speaking XSMP (libSM) on a
/// local ICE socket, as the desktop's own (GNOME's, KDE's, xfce4-session)
/// does: programs started with `address()` as SESSION_MANAGER register with
/// it, and it asks them to save before the session ends. Runs on the test's
/// event loop. Main thread only.
class XsmpSessionManager : public QObject {
    Q_OBJECT
public:
    XsmpSessionManager();
    ~XsmpSessionManager() override;

    /// Empty with `error()` when it could not listen.
    QString address() const;
    QString error() const;
    /// Clients registered so far.
    int clients() const;
    /// Asks every client to save as a logout does (SaveYourself: both the
    /// data and the state, shutdown, interaction allowed). False when none
    /// is registered.
    bool askToSaveForShutdown();
    /// Clients that said they saved.
    int savesDone() const;
    /// The logout goes on after the save: every client is told to end (Die).
    bool tellToDie();
    /// The user cancelled the logout after the save (ShutdownCancelled).
    bool cancelShutdown();

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace velm::test
