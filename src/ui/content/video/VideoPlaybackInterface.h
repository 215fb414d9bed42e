#pragma once

#include <QImage>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace velm {

/// One silent playback of a local video file as the video player outside the
/// video module sees it. The module links Qt Multimedia; the views only this
/// header, so nothing of Qt Multimedia is loaded before the first video is
/// shown. No Qt object crosses the boundary: events come back through the
/// callbacks given at creation. Main thread only.
class VideoPlayback {
public:
    /// Called on the main thread while the playback exists.
    struct Events {
        std::function<void()> frameChanged;
        /// A non-looping file played to its end.
        std::function<void()> reachedEnd;
        /// The file cannot be played (missing, truncated, not a video, no codec).
        std::function<void(const QString& reason)> failed;
    };

    virtual ~VideoPlayback() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    /// The latest decoded frame; null before the first one.
    virtual QImage currentFrame() const = 0;
};

/// What the video module exports (its Qt plugin instance).
class VideoPlaybackFactory {
public:
    /// Where the module's log lines go: the application's logger.
    using LogWriter = void (*)(bool isError, const QString& line);

    virtual ~VideoPlaybackFactory() = default;
    virtual void setLogWriter(LogWriter writer) = 0;
    /// A playback of `path` with no audio output; `loops` plays it over and over.
    virtual std::unique_ptr<VideoPlayback> createPlayback(const QString& path, bool loops,
                                                          VideoPlayback::Events events) = 0;
};

} // namespace velm

#define VELM_VIDEO_PLAYBACK_FACTORY_IID "com.velmorandine.VideoPlaybackFactory/1"
Q_DECLARE_INTERFACE(velm::VideoPlaybackFactory, VELM_VIDEO_PLAYBACK_FACTORY_IID)
