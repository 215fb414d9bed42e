#pragma once

#include "ui/content/video/VideoPlaybackInterface.h"

#include <QObject>

namespace velm {

/// The video module's entry: makes Qt Multimedia playbacks for the loader in
/// the video library. Main thread only.
class VideoPlaybackPlugin : public QObject, public VideoPlaybackFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELM_VIDEO_PLAYBACK_FACTORY_IID)
    Q_INTERFACES(velm::VideoPlaybackFactory)
public:
    void setLogWriter(LogWriter writer) override;
    std::unique_ptr<VideoPlayback> createPlayback(const QString& path, bool loops,
                                                  VideoPlayback::Events events) override;

private:
    LogWriter m_log = nullptr;
};

} // namespace velm
