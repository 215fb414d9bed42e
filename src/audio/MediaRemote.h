#pragma once

#include "util/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class MediaRemoteAdapter;

/// What the adapter prints for "get".
struct MediaStatus {
    bool playing = false;
    /// The JSON object with the boolean "playing"; none (and `error` set) otherwise.
    static std::optional<MediaStatus> fromJson(const QByteArray& json, QString* error = nullptr);
    QString description() const;
};

/// The media adapter is missing or failed.
class MediaRemoteError : public Error {
public:
    enum class Kind { noScript, runtimeErr };
    explicit MediaRemoteError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString domain() const override { return QStringLiteral("MediaRemote.MediaRemoteError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;

private:
    Kind m_kind;
};

/// Asks whether another application plays media and tells it to pause or
/// to play again, so that a dictation is not recorded over music. Every
/// failure is logged and swallowed. Main thread; non-blocking (the adapter's
/// work is awaited).
class MediaRemote {
public:
    /// `adapter` may be null: there is none, and every call fails as such.
    explicit MediaRemote(MediaRemoteAdapter* adapter);

    /// False on any failure.
    QCoro::Task<bool> isPlaying();
    QCoro::Task<void> pause();
    QCoro::Task<void> play();

private:
    /// The adapter's trimmed standard output; throws MediaRemoteError.
    QCoro::Task<QString> runAdapter(QStringList commandWords);

    MediaRemoteAdapter* m_adapter;
};

} // namespace velm
