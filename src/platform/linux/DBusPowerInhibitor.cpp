/*
 * Keeps the display or the system from idling by asking a D-Bus service for an inhibitor, and
 * hands back an object whose destruction ends it. The request is asynchronous, so that object may
 * die before the answer comes. Both sides therefore share a small state: the assertion marks it
 * released, the reply handler stores what the service granted, and whichever comes last gives the
 * inhibitor up. The screen saver needs an explicit UnInhibit call with its cookie, while logind
 * only needs the descriptor closed.
 */
#include "platform/linux/DBusPowerInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <optional>

namespace velm {

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// Owned jointly by the assertion and the reply handler, so it lives until both are done. It
// carries the bus because UnInhibit may have to be sent after the assertion is gone.
struct ScreenSaverState {
    QDBusConnection bus;
    bool released = false;
    // Empty until the service has answered, and again once the inhibitor was given back.
    std::optional<uint> cookie;

    // Requires a cookie; both callers make sure there is one. The reset keeps the same cookie from
    // being sent twice.
    void unInhibit()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                           QStringLiteral("UnInhibit"));
        call << *cookie;
        bus.asyncCall(call);
        cookie.reset();
    }
};

class ScreenSaverAssertion final : public PowerAssertion {
public:
    explicit ScreenSaverAssertion(std::shared_ptr<ScreenSaverState> state) : m_state(std::move(state)) {}
    ~ScreenSaverAssertion() override
    {
        // With no cookie yet there is nothing to send, and the flag leaves the release to the
        // reply handler. Example: dropped before the answer, then cookie 7 arrives; the handler
        // stores 7, sees the flag and sends UnInhibit(7).
        m_state->released = true;
        if (m_state->cookie)
            m_state->unInhibit();
    }

private:
    std::shared_ptr<ScreenSaverState> m_state;
};

struct LogindState {
    bool released = false;
    QDBusUnixFileDescriptor lock; ///< Closing our copy ends the inhibitor.
};

class LogindAssertion final : public PowerAssertion {
public:
    explicit LogindAssertion(std::shared_ptr<LogindState> state) : m_state(std::move(state)) {}
    ~LogindAssertion() override
    {
        m_state->released = true;
        // Assigning an empty descriptor closes the held one at once, even if the reply handler
        // still keeps the state alive. Before the answer it changes nothing.
        m_state->lock = QDBusUnixFileDescriptor();
    }

private:
    std::shared_ptr<LogindState> m_state;
};

} // namespace

DBusPowerInhibitor::DBusPowerInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus, QString applicationName)
    : m_sessionBus(std::move(sessionBus)), m_systemBus(std::move(systemBus)),
      m_applicationName(std::move(applicationName))
{
}

std::unique_ptr<PowerAssertion> DBusPowerInhibitor::preventDisplayIdleSleep(const QString& reason,
                                                                            FailureHandler onFailure)
{
    // A missing bus is reported by the null result alone; onFailure is kept for an error that
    // arrives later.
    if (!m_sessionBus.isConnected())
        return nullptr;
    auto state = std::make_shared<ScreenSaverState>(ScreenSaverState{m_sessionBus});
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << m_applicationName << reason;
    // The watcher has no parent, so the request outlives this inhibitor object and the handler
    // must delete the watcher itself.
    auto* watcher = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [state, onFailure = std::move(onFailure)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError()) {
                             // Once the assertion is dropped, nobody is waiting for the inhibitor,
                             // so its failure is not reported.
                             if (!state->released && onFailure)
                                 onFailure();
                             return;
                         }
                         state->cookie = reply.value();
                         if (state->released)
                             state->unInhibit();
                     });
    return std::make_unique<ScreenSaverAssertion>(state);
}

std::unique_ptr<PowerAssertion> DBusPowerInhibitor::preventSystemIdleSleep(const QString& reason,
                                                                           FailureHandler onFailure)
{
    if (!m_systemBus.isConnected())
        return nullptr;
    auto state = std::make_shared<LogindState>();
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    // "idle" limits the lock to idle handling, and "block" holds it off until the lock is
    // released, where "delay" would only postpone it.
    call << QStringLiteral("idle") << m_applicationName << reason << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [state, onFailure = std::move(onFailure)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                         if (reply.isError()) {
                             if (!state->released && onFailure)
                                 onFailure();
                             return;
                         }
                         // Dropped already: the reply's descriptor closes with it.
                         if (!state->released)
                             state->lock = reply.value();
                     });
    return std::make_unique<LogindAssertion>(state);
}

} // namespace velm
