/*
 * Passes each playback the log writer held at that moment, so a writer set later reaches only the
 * playbacks created after it.
 */
#include "ui/content/video/VideoPlaybackPlugin.h"

#include "ui/content/video/MediaVideoPlayback.h"

namespace velm {

void VideoPlaybackPlugin::setLogWriter(LogWriter writer)
{
    m_log = writer;
}

std::unique_ptr<VideoPlayback> VideoPlaybackPlugin::createPlayback(const QString& path, bool loops,
                                                                   VideoPlayback::Events events)
{
    return makeMediaVideoPlayback(path, loops, std::move(events), m_log);
}

} // namespace velm
