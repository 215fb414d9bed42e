/*
 * Types keys through the desktop portal's RemoteDesktop interface. start asks for the interface's
 * version, then createSession, selectDevices and startSession follow, each begun by the answer to
 * the one before, until the state is ready or refused. When ready, the post methods split a chord
 * into single key transitions in m_keys, and sendNextKey sends them one at a time. True from a
 * post method therefore means queued, not typed.
 */
#include "platform/linux/PortalKeyOutput.h"

#include "platform/linux/PortalRequest.h"
#include "platform/linux/X11KeyTable.h"

#include "util/Logger.h"
#include "util/StepLog.h"

#include <QCoroSignal>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>

namespace velm {

namespace {
const QString kRemoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// Serves as a bit: asked for in "types" and looked for again in "devices", the answer to Start.
constexpr uint kRemoteKeyboardDevice = 1;
constexpr uint kRemotePersistUntilRevoked = 2;
/// A portal that does not answer a key within this long will not.
constexpr int kKeyReplyTimeoutMs = 3000;

/// The left modifier keys of a Carbon mask, as input-event codes, in press order.
struct ModifierInputCode {
    int carbonBit;
    quint32 linuxKeyCode;
};
// The order is used both ways: pressed from first to last, released from last to first, so that
// the modifiers close around the key.
constexpr ModifierInputCode kModifierInputCodes[] = {
    {4096, 29}, // KEY_LEFTCTRL
    {2048, 56}, // KEY_LEFTALT
    {512, 42},  // KEY_LEFTSHIFT
    {256, 125}, // KEY_LEFTMETA
};

QDBusMessage remoteDesktopCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kDesktopPortalService, kDesktopPortalPath, kRemoteDesktopInterface, method);
}
} // namespace

PortalKeyOutput::PortalKeyOutput(QDBusConnection bus, QString restoreToken, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_restoreToken(std::move(restoreToken))
{
}

void PortalKeyOutput::start()
{
    // A refused or closed session may be started again, which can ask the user anew. startIfIdle
    // is for callers that must not cause that.
    if (m_state == State::starting || m_state == State::ready)
        return;
    if (!m_bus.isConnected()) {
        setState(State::refused);
        return;
    }
    setState(State::starting);
    // Only version 2 and later take persist_mode and a restore token.
    QDBusMessage get =
        QDBusMessage::createMethodCall(kDesktopPortalService, kDesktopPortalPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kRemoteDesktopInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusMessage reply = answered->reply();
        // If the version cannot be read, m_version stays as it is and the session is asked for all
        // the same.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            m_version = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
        createSession();
    });
}

void PortalKeyOutput::startIfIdle()
{
    if (m_state == State::idle)
        start();
}

void PortalKeyOutput::createSession()
{
    QVariantMap options{{QStringLiteral("session_handle_token"), PortalRequest::nextToken(QStringLiteral("velm"))}};
    auto* request = PortalRequest::send(m_bus, remoteDesktopCall(QStringLiteral("CreateSession")), options, this);
    connect(request, &PortalRequest::finished, this, [this](PortalResponse response, const QVariantMap& results) {
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (response != PortalResponse::success || m_session.isEmpty()) {
            setState(State::refused);
            return;
        }
        // The signal comes from the session's own path, so it can be connected only now. Doing it
        // before the next step lets a close during the setup be heard.
        m_bus.connect(kDesktopPortalService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                      QStringLiteral("Closed"), this, SLOT(sessionClosed()));
        selectDevices();
    });
}

void PortalKeyOutput::selectDevices()
{
    QDBusMessage call = remoteDesktopCall(QStringLiteral("SelectDevices"));
    call << QVariant::fromValue(QDBusObjectPath(m_session));
    QVariantMap options{{QStringLiteral("types"), kRemoteKeyboardDevice}};
    if (m_version >= 2) {
        options.insert(QStringLiteral("persist_mode"), kRemotePersistUntilRevoked);
        if (!m_restoreToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), m_restoreToken);
    }
    auto* request = PortalRequest::send(m_bus, call, options, this);
    connect(request, &PortalRequest::finished, this, [this](PortalResponse response, const QVariantMap&) {
        if (response != PortalResponse::success) {
            setState(State::refused);
            return;
        }
        startSession();
    });
}

void PortalKeyOutput::startSession()
{
    QDBusMessage call = remoteDesktopCall(QStringLiteral("Start"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QString();
    auto* request = PortalRequest::send(m_bus, call, {}, this);
    connect(request, &PortalRequest::finished, this, [this](PortalResponse response, const QVariantMap& results) {
        const uint devices = results.value(QStringLiteral("devices")).toUInt();
        // Success alone is not enough, as the answer may leave out the keyboard: devices 3 has bit
        // 1 and passes, devices 2 does not.
        if (response != PortalResponse::success || !(devices & kRemoteKeyboardDevice)) {
            setState(State::refused);
            return;
        }
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        // Announced only when it differs, and kept here too, so that a later start of this object
        // offers the newest token.
        if (!token.isEmpty() && token != m_restoreToken) {
            m_restoreToken = token;
            emit restoreTokenChanged(token);
        }
        setState(State::ready);
    });
}

QCoro::Task<void> PortalKeyOutput::untilPermissionAnswered(std::chrono::milliseconds timeout)
{
    // One deadline spans the whole wait, and each pass waits only for what is left of it. The
    // method tells nothing about the outcome, so the caller has to read the state afterwards.
    QDeadlineTimer deadline(timeout);
    while (m_state == State::starting && !deadline.hasExpired()) {
        auto change = qCoro(this, &PortalKeyOutput::stateChanged, std::chrono::milliseconds(deadline.remainingTime()));
        co_await change;
    }
}

void PortalKeyOutput::sessionClosed()
{
    // Without a handle, sendNextKey drops what is still queued instead of sending it.
    m_session.clear();
    setState(State::closed);
}

void PortalKeyOutput::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool PortalKeyOutput::postKeystroke(quint16 virtualKeyCode, int carbonModifiers)
{
    const auto code = linuxKeyCodeForVirtualKey(virtualKeyCode);
    return code && postChord(*code, carbonModifiers);
}

// Nothing is remembered between the two halves: the caller must send the release with the same
// modifiers as the press, or one stays down.
bool PortalKeyOutput::postKeyTransition(quint16 virtualKeyCode, int carbonModifiers, bool pressed)
{
    const auto code = linuxKeyCodeForVirtualKey(virtualKeyCode);
    if (!code || m_state != State::ready)
        return false;
    if (pressed) {
        // With mask 4352 a press queues 29, 125 and the key; the release queues the key, 125 and
        // 29.
        for (const auto& modifier : kModifierInputCodes)
            if (carbonModifiers & modifier.carbonBit)
                sendKey(modifier.linuxKeyCode, true);
        sendKey(*code, true);
        return true;
    }
    sendKey(*code, false);
    for (auto it = std::rbegin(kModifierInputCodes); it != std::rend(kModifierInputCodes); ++it)
        if (carbonModifiers & it->carbonBit)
            sendKey(it->linuxKeyCode, false);
    return true;
}

bool PortalKeyOutput::postTypingKey(const TypingKey& key)
{
    // The keyboard layout hands out X keycodes: input-event codes plus 8.
    if (key.nativeKeyCode < kXKeycodeOffset)
        return false;
    // With the offset of 8, keycode 38 becomes 30. The check above also keeps the unsigned
    // subtraction from wrapping round.
    return postChord(key.nativeKeyCode - kXKeycodeOffset, key.carbonModifiers);
}

bool PortalKeyOutput::postChord(quint32 linuxKeyCode, int carbonModifiers)
{
    if (m_state != State::ready)
        return false;
    for (const auto& modifier : kModifierInputCodes)
        if (carbonModifiers & modifier.carbonBit)
            sendKey(modifier.linuxKeyCode, true);
    // The press and release are queued in one go, so no other chord can come between them.
    sendKey(linuxKeyCode, true);
    sendKey(linuxKeyCode, false);
    for (auto it = std::rbegin(kModifierInputCodes); it != std::rend(kModifierInputCodes); ++it)
        if (carbonModifiers & it->carbonBit)
            sendKey(it->linuxKeyCode, false);
    return true;
}

void PortalKeyOutput::sendKey(quint32 linuxKeyCode, bool pressed)
{
    // The first key starts the sending; those added while it is under way are fetched by the
    // callback of the key before.
    m_keys.push_back({linuxKeyCode, pressed});
    if (!m_keyInFlight)
        sendNextKey();
}

void PortalKeyOutput::sendNextKey()
{
    // The portal hands each call on to the compositor on its own: calls sent
    // back to back can reach the field in another order (a V without its
    // Ctrl, a V left down). The next key goes only once the last one was
    // answered.
    if (m_keys.empty() || m_session.isEmpty()) {
        // Still true when the last answer has just come in, so a call that had nothing under way
        // writes no line.
        if (m_keyInFlight)
            logDictationStep("portal took the keys");
        // Keys left over from a closed session must go, or they would be typed into the next one.
        m_keys.clear();
        m_keyInFlight = false;
        return;
    }
    const QueuedKey key = m_keys.front();
    m_keys.pop_front();
    m_keyInFlight = true;
    QDBusMessage call = remoteDesktopCall(QStringLiteral("NotifyKeyboardKeycode"));
    // The casts fix the D-Bus types of the call: a signed keycode and an unsigned state, 1 for
    // down and 0 for up.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(key.linuxKeyCode)
         << uint(key.pressed ? 1 : 0);
    // The timeout arrives as an error reply, so a silent portal cannot stall the queue.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kKeyReplyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        if (answered->isError()) {
            logErrorMessage(QStringLiteral("The desktop portal did not take a key: ") + answered->error().message());
            // The presses after a lost key would type on their own; the
            // releases still go, so that no key is left down.
            std::erase_if(m_keys, [](const QueuedKey& queued) { return queued.pressed; });
        }
        // Goes on after an error as well. If the press of Ctrl is lost before V down, V up and
        // Ctrl up, the two releases are still sent.
        sendNextKey();
    });
}

} // namespace velm
