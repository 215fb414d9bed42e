/*
 * Answers three commands about media players over the session bus: is one playing, pause those
 * that are, and start them again. run picks one coroutine by the exact word list; get and
 * pausePlaying list the players with playerNames and ask them in turn with playbackStatus, while
 * callPlayer sends the Pause or Play. Pause and resume share m_pausedPlayers: a pause adds the
 * names it stopped, and a resume takes the list and leaves it empty, so a resume with no pause
 * before it calls no player.
 */
#include "platform/linux/MprisMediaRemoteAdapter.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroDBusPendingCall>

#include <optional>
#include <utility>

namespace velm {

namespace {
// The final dot belongs to the match: a bus name counts as a player only with something after the
// common part.
const QString kPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
} // namespace

MprisMediaRemoteAdapter::MprisMediaRemoteAdapter(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool MprisMediaRemoteAdapter::isAvailable() const
{
    return m_bus.isConnected();
}

QCoro::Task<MediaAdapterOutcome> MprisMediaRemoteAdapter::run(QStringList commandWords)
{
    // The number -1 sets a missing bus apart from 1, a D-Bus call that failed, and 2, words that
    // are no command.
    if (!m_bus.isConnected())
        co_return MediaAdapterOutcome{-1, {}, QStringLiteral("launch failed: no session bus")};
    // The whole list is compared, so a missing or extra word matches nothing: {"send", "2"} ends
    // below as "unknown command: send 2".
    if (commandWords == QStringList{QStringLiteral("get")}) {
        auto asking = get();
        co_return co_await std::move(asking);
    }
    if (commandWords == QStringList{QStringLiteral("send"), QStringLiteral("1")}) {
        auto pausing = pausePlaying();
        co_return co_await std::move(pausing);
    }
    if (commandWords == QStringList{QStringLiteral("send"), QStringLiteral("0")}) {
        auto resuming = resumePaused();
        co_return co_await std::move(resuming);
    }
    co_return MediaAdapterOutcome{2, {}, QStringLiteral("unknown command: ") + commandWords.join(u' ')};
}

// Gives nullopt, with *error filled, when the bus does not answer, and an empty list when it has
// no players. The caller's string must outlive the await, as it does in the callers' own coroutine
// frames.
QCoro::Task<std::optional<QStringList>> MprisMediaRemoteAdapter::playerNames(QString* error)
{
    QDBusMessage list =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    QDBusPendingReply<QStringList> names = co_await m_bus.asyncCall(list, kCallTimeoutMs);
    if (names.isError()) {
        *error = names.error().message();
        co_return std::nullopt;
    }
    QStringList players;
    for (const QString& name : names.value()) {
        if (name.startsWith(kPlayerPrefix))
            players << name;
    }
    // The bus promises no order; sorting makes the players' turns and the joined error text
    // repeatable.
    players.sort();
    co_return players;
}

// The name is taken by value, so the coroutine frame holds its own copy while it is suspended.
QCoro::Task<QString> MprisMediaRemoteAdapter::playbackStatus(QString player)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        player, kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kPlayerInterface << QStringLiteral("PlaybackStatus");
    QDBusPendingReply<QDBusVariant> status = co_await m_bus.asyncCall(get, kCallTimeoutMs);
    // A player that does not answer counts as not playing.
    if (status.isError())
        co_return QString();
    co_return status.value().variant().toString();
}

QCoro::Task<bool> MprisMediaRemoteAdapter::callPlayer(QString player, QString method, QString* error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(player, kObjectPath, kPlayerInterface, method);
    QDBusPendingReply<> reply = co_await m_bus.asyncCall(call, kCallTimeoutMs);
    if (reply.isError()) {
        *error = player + QStringLiteral(": ") + reply.error().message();
        co_return false;
    }
    co_return true;
}

QCoro::Task<MediaAdapterOutcome> MprisMediaRemoteAdapter::get()
{
    QString error;
    auto listing = playerNames(&error);
    const auto players = co_await std::move(listing);
    if (!players)
        co_return MediaAdapterOutcome{1, {}, error};
    bool playing = false;
    for (const QString& player : *players) {
        auto asking = playbackStatus(player);
        const QString status = co_await std::move(asking);
        if (status == QLatin1String("Playing")) {
            playing = true;
            // One playing player settles the answer, and stopping here spares a wait of up to 2000
            // ms for each player left.
            break;
        }
    }
    const QJsonObject object{{QStringLiteral("playing"), playing}};
    co_return MediaAdapterOutcome{0, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), {}};
}

QCoro::Task<MediaAdapterOutcome> MprisMediaRemoteAdapter::pausePlaying()
{
    QString error;
    auto listing = playerNames(&error);
    const auto players = co_await std::move(listing);
    if (!players)
        co_return MediaAdapterOutcome{1, {}, error};
    QStringList failures;
    for (const QString& player : *players) {
        auto asking = playbackStatus(player);
        const QString status = co_await std::move(asking);
        // A player that is paused or stopped already is passed over and so never enters
        // m_pausedPlayers.
        if (status != QLatin1String("Playing"))
            continue;
        QString failure;
        auto pausing = callPlayer(player, QStringLiteral("Pause"), &failure);
        const bool paused = co_await std::move(pausing);
        if (paused) {
            // A player may be here from an earlier pause and have been started again since; a
            // second entry would make the resume send Play twice.
            if (!m_pausedPlayers.contains(player))
                m_pausedPlayers << player;
        } else {
            // A failure does not end the loop: the other players are still paused and remembered,
            // though the outcome is then 1.
            failures << failure;
        }
    }
    if (!failures.isEmpty())
        co_return MediaAdapterOutcome{1, {}, failures.join(QStringLiteral("; "))};
    co_return MediaAdapterOutcome{};
}

QCoro::Task<MediaAdapterOutcome> MprisMediaRemoteAdapter::resumePaused()
{
    // The list is emptied before the first await, so players paused while this coroutine is
    // suspended go into a fresh list. A player that fails to start is not tried again by the next
    // resume.
    const QStringList players = std::exchange(m_pausedPlayers, {});
    QStringList failures;
    for (const QString& player : players) {
        QString failure;
        auto resuming = callPlayer(player, QStringLiteral("Play"), &failure);
        const bool resumed = co_await std::move(resuming);
        if (!resumed)
            failures << failure;
    }
    if (!failures.isEmpty())
        co_return MediaAdapterOutcome{1, {}, failures.join(QStringLiteral("; "))};
    co_return MediaAdapterOutcome{};
}

} // namespace velm
