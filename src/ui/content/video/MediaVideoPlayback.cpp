#include "ui/content/video/MediaVideoPlayback.h"

#include <QDebug>
#include <QFileInfo>
#include <QMediaPlayer>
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
            m_frame = frame;
            m_image = QImage();
            m_events.frameChanged();
        });
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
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
        m_player.setSource(QUrl::fromLocalFile(path));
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
            m_image = m_frame.toImage();
        return m_image;
    }

private:
    void fail(const QString& reason)
    {
        if (m_failed)
            return;
        m_failed = true;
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
    bool m_failed = false;
};

} // namespace

std::unique_ptr<VideoPlayback> makeMediaVideoPlayback(const QString& path, bool loops, VideoPlayback::Events events,
                                                      VideoPlaybackFactory::LogWriter log)
{
    return std::make_unique<MediaVideoPlayback>(path, loops, std::move(events), log);
}

} // namespace velm
