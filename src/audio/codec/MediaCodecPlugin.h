#pragma once

#include "audio/MediaCodecInterface.h"

#include <QObject>

namespace velm {

/// The media codec module's entry: FFmpeg's decoding and writing for the
/// loader in the audio library, failures returned as values. Any thread.
class MediaCodecPlugin : public QObject, public MediaCodec {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELM_MEDIA_CODEC_IID)
    Q_INTERFACES(velm::MediaCodec)
public:
    void setHost(const Host& host) override;
    std::optional<MediaCodecError> decode(const QString& path, const MediaDecodeOutput& output,
                                          DecodedAudio& audio) override;
    std::optional<MediaCodecError> openStream(const QString& path, std::unique_ptr<MediaStreamReader>& reader) override;
    std::optional<MediaCodecError> writeFile(const InterleavedPcm& pcm, const QString& path) override;
};

} // namespace velm
