/*
 * Forms the boundary of the codec module: each call forwards to the FFmpeg code and turns
 * CodecFailure and std::bad_alloc into a returned MediaCodecError, with an empty optional for
 * success. Other exception types are not caught here.
 */
#include "audio/codec/MediaCodecPlugin.h"

#include "audio/codec/CodecSupport.h"
#include "audio/codec/FfmpegDecoder.h"
#include "audio/codec/FfmpegFileWriter.h"
#include "audio/codec/FfmpegStreamReader.h"

#include <new>

namespace velm {

namespace {

const QString kOutOfMemory = QStringLiteral("Not enough memory to decode the file");

} // namespace

void MediaCodecPlugin::setHost(const Host& host)
{
    // The callbacks are shared by the whole module, so a later host replaces the earlier one for
    // all plugin objects.
    setCodecHost(host);
}

std::optional<MediaCodecError> MediaCodecPlugin::decode(const QString& path, const MediaDecodeOutput& output,
                                                        DecodedAudio& audio)
{
    try {
        // Assigned only after decoding has succeeded, so on failure the caller's audio keeps its
        // old content.
        audio = decodeWithFfmpeg(path, output);
    } catch (const CodecFailure& failure) {
        return MediaCodecError{failure.message, failure.code};
    } catch (const std::bad_alloc&) {
        return MediaCodecError{kOutOfMemory, -1};
    }
    return std::nullopt;
}

std::optional<MediaCodecError> MediaCodecPlugin::openStream(const QString& path,
                                                            std::unique_ptr<MediaStreamReader>& reader)
{
    try {
        // A reader that fails to open never reaches the caller, whose pointer stays as it was.
        reader = std::make_unique<FfmpegStreamReader>(path);
    } catch (const CodecFailure& failure) {
        return MediaCodecError{failure.message, failure.code};
    } catch (const std::bad_alloc&) {
        return MediaCodecError{kOutOfMemory, -1};
    }
    return std::nullopt;
}

std::optional<MediaCodecError> MediaCodecPlugin::writeFile(const InterleavedPcm& pcm, const QString& path)
{
    try {
        writeWithFfmpeg(pcm, path);
    } catch (const CodecFailure& failure) {
        return MediaCodecError{failure.message, failure.code};
    } catch (const std::bad_alloc&) {
        return MediaCodecError{QStringLiteral("Out of memory"), -1};
    }
    return std::nullopt;
}

} // namespace velm
