#include "ui/content/video/MediaVideoPlayback.h"

#include "ui/content/video/VideoFrameImage.h"

#include <QDebug>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace velm {

namespace {

/// QMediaPlayer without an audio output: Qt plays no sound then.
class MediaVideoPlayback final : public QObject, public VideoPlayback {
public:
    MediaVideoPlayback(const QString& path, bool loops, Events events, VideoPlaybackFactory::LogWriter log)
        : m_path(path), m_events(std::move(events)), m_log(log)
    {
        m_player.setVideoSink(&m_sink);
        if (loops)
            m_player.setLoops(QMediaPlayer::Infinite);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            // Converted when painted: converting here holds up the decoder,
            // which waits for this handler and fails the stream when it is slow.
            if (!frame.isValid())
                return;
            m_loadWatchdog.stop();
            m_frame = frame;
            m_image = QImage();
            m_events.frameChanged();
        });
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::NoMedia)
                m_loadWatchdog.stop();
            if (status == QMediaPlayer::EndOfMedia)
                m_events.reachedEnd();
            else if (status == QMediaPlayer::InvalidMedia)
                fail(QStringLiteral("not a playable video"));
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& text) { fail(text); });
        if (!QFileInfo(path).isFile()) {
            // Reported on the next turn, so the owner has connected by then.
            QMetaObject::invokeMethod(
                this, [this] { fail(QStringLiteral("no such file")); }, Qt::QueuedConnection);
            return;
        }
        // The media back end now and then swallows the error of a file it
        // cannot read (a cut-off MP4 under load) and stays loading for good:
        // a video that has not loaded by then has failed.
        m_loadWatchdog.setSingleShot(true);
        m_loadWatchdog.setInterval(kLoadLimitMs);
        connect(&m_loadWatchdog, &QTimer::timeout, this, [this] {
            fail(m_player.error() != QMediaPlayer::NoError ? m_player.errorString()
                                                           : QStringLiteral("the video did not load"));
        });
        m_player.setSource(QUrl::fromLocalFile(path));
        m_loadWatchdog.start();
    }

    ~MediaVideoPlayback() override
    {
        // The owner is going away: nothing the player does while it stops
        // reaches it.
        m_player.disconnect(this);
        m_sink.disconnect(this);
    }

    void play() override
    {
        if (!m_failed)
            m_player.play();
    }
    void pause() override { m_player.pause(); }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }
    QImage currentFrame() const override
    {
        if (m_image.isNull() && m_frame.isValid())
            m_image = videoFrameImage(m_frame);
        return m_image;
    }

private:
    void fail(const QString& reason)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_loadWatchdog.stop();
        const QString line = QStringLiteral("Cannot play the video %1: %2").arg(m_path, reason);
        if (m_log)
            m_log(true, line);
        else
            qWarning().noquote() << line;
        m_events.failed(reason);
    }

    QString m_path;
    Events m_events;
    VideoPlaybackFactory::LogWriter m_log;
    QMediaPlayer m_player;
    QVideoSink m_sink;
    QVideoFrame m_frame;
    mutable QImage m_image;
    QTimer m_loadWatchdog;
    bool m_failed = false;
    static constexpr int kLoadLimitMs = 8000;
};

} // namespace

std::unique_ptr<VideoPlayback> makeMediaVideoPlayback(const QString& path, bool loops, VideoPlayback::Events events,
                                                      VideoPlaybackFactory::LogWriter log)
{
    return std::make_unique<MediaVideoPlayback>(path, loops, std::move(events), log);
}

} // namespace velm
