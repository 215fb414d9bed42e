#pragma once

#include "audio/MediaCodecInterface.h"

namespace velm {

/// Decodes the first audio track of a media file with FFmpeg. Throws
/// CodecFailure when the file cannot be opened, has no audio track, has a
/// format beyond the limits, fails while being read or ends before its
/// announced length; std::bad_alloc when memory runs out. Single
/// undecodable packets are logged and skipped. Any thread.
DecodedAudio decodeWithFfmpeg(const QString& path, const MediaDecodeOutput& output);

} // namespace velm
