#pragma once

#include "platform/MediaRemoteAdapter.h"

#include <QDBusConnection>

#include <optional>

namespace velm {

/// The media adapter over MPRIS: every org.mpris.MediaPlayer2.* name on the
/// session bus is a player. Pausing remembers the players it paused, and
/// resuming starts those again only, never a player the user had paused.
class MprisMediaRemoteAdapter final : public MediaRemoteAdapter {
public:
    /// Each call to a player waits at most this long: a hung player must not
    /// hold up a dictation.
    static constexpr int kCallTimeoutMs = 2000;

    explicit MprisMediaRemoteAdapter(QDBusConnection bus = QDBusConnection::sessionBus());

    bool isAvailable() const override;
    QCoro::Task<MediaAdapterOutcome> run(QStringList commandWords) override;

private:
    QCoro::Task<std::optional<QStringList>> playerNames(QString* error);
    QCoro::Task<QString> playbackStatus(QString player);
    QCoro::Task<bool> callPlayer(QString player, QString method, QString* error);
    QCoro::Task<MediaAdapterOutcome> get();
    QCoro::Task<MediaAdapterOutcome> pausePlaying();
    QCoro::Task<MediaAdapterOutcome> resumePaused();

    QDBusConnection m_bus;
    /// The players the last pause stopped, waiting for the resume.
    QStringList m_pausedPlayers;
};

} // namespace velm
