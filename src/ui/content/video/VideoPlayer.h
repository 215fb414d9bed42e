#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace velm {

/// A silent player of one local video file, behind which the inline video
/// view stays testable without decoding. Main thread only.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    /// The latest decoded frame; null before the first one.
    virtual QImage currentFrame() const = 0;

signals:
    void frameChanged();
    /// A non-looping file played to its end.
    void reachedEnd();
    /// The file cannot be played (missing, truncated, not a video, no codec).
    void failed(const QString& reason);
};

/// Makes the player of `path`; `loops` plays it over and over.
using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>(const QString& path, bool loops)>;

/// Qt Multimedia's player with no audio output (so it is muted), frames
/// taken from a video sink, from the video module (VideoPlaybackModule).
/// Without the module the player reports `failed` on the next turn.
std::unique_ptr<VideoPlayer> makeMediaVideoPlayer(const QString& path, bool loops);

} // namespace velm
