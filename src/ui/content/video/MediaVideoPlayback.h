#pragma once

#include "ui/content/video/VideoPlaybackInterface.h"

namespace velm {

/// Qt Multimedia's player with no audio output (so it is muted), frames
/// taken from a video sink; its failures are written with `log`.
std::unique_ptr<VideoPlayback> makeMediaVideoPlayback(const QString& path, bool loops, VideoPlayback::Events events,
                                                      VideoPlaybackFactory::LogWriter log);

} // namespace velm
