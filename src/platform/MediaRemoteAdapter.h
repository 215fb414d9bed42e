#pragma once

#include <QString>
#include <QStringList>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

/// What one run of the media adapter gave back.
struct MediaAdapterOutcome {
    int status = 0; ///< 0 on success; -1 when the adapter could not be started.
    QString output;
    QString error;
};

/// Asks the desktop's media players about playback and tells them to pause
/// or play again, through a small command language:
///   "get"        prints {"playing":<bool>}: is any player playing?
///   "send" "1"   pauses the players that play now;
///   "send" "0"   resumes the players that "send" "1" paused.
/// Any other status than 0 is a failure, explained in `error`. Main thread.
class MediaRemoteAdapter {
public:
    virtual ~MediaRemoteAdapter() = default;
    /// False when there is no adapter to run at all (no session bus).
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<MediaAdapterOutcome> run(QStringList commandWords) = 0;
};

} // namespace velm
