/*
 * Fetches the codec module and turns its error values into MediaDecodeError exceptions, passing
 * message and code on unchanged, whether the module fails to load or the decoding fails.
 */
#include "audio/MediaDecoder.h"

#include "audio/MediaCodecModule.h"

namespace velm {

DecodedAudio MediaDecoder::decode(const QString& path, const Output& output)
{
    MediaCodecError error;
    MediaCodec* codec = MediaCodecModule::codec(error);
    if (!codec)
        throw MediaDecodeError(error.message, error.code);
    DecodedAudio audio;
    if (auto failure = codec->decode(path, output, audio))
        throw MediaDecodeError(failure->message, failure->code);
    return audio;
}

std::vector<float> MediaDecoder::decodeForTranscription(const QString& path)
{
    return decode(path, Output{16000, 1, true}).samples;
}

} // namespace velm
