#pragma once

#include "audio/MediaCodecInterface.h"

namespace velm {

/// Writes the samples to a new PCM file with FFmpeg; the container follows
/// the extension (.caf, .wav, ...). Throws CodecFailure. Any thread.
void writeWithFfmpeg(const InterleavedPcm& pcm, const QString& path);

} // namespace velm
