/*
 * Opens a reader through the codec module and forwards to it, turning error values into
 * exceptions. The constructor throws on failure, so the other methods use the reader without
 * checking it.
 */
#include "audio/MediaStreamDecoder.h"

#include "audio/MediaCodecModule.h"

namespace velm {

MediaStreamDecoder::MediaStreamDecoder(const QString& path)
{
    MediaCodecError error;
    MediaCodec* codec = MediaCodecModule::codec(error);
    if (!codec)
        throw MediaDecodeError(error.message, error.code);
    if (auto failure = codec->openStream(path, m_reader))
        throw MediaDecodeError(failure->message, failure->code);
}

MediaStreamDecoder::~MediaStreamDecoder() = default;

int MediaStreamDecoder::sampleRate() const
{
    return m_reader->sampleRate();
}

int MediaStreamDecoder::channels() const
{
    return m_reader->channels();
}

std::int64_t MediaStreamDecoder::lengthFrames() const
{
    return m_reader->lengthFrames();
}

std::int64_t MediaStreamDecoder::position() const
{
    return m_position;
}

std::size_t MediaStreamDecoder::read(float* out, std::size_t maxFrames)
{
    std::size_t framesRead = 0;
    if (auto failure = m_reader->read(out, maxFrames, framesRead))
        throw MediaDecodeError(failure->message, failure->code);
    // Reached only after a successful read, so a throw leaves the position as it was. It counts
    // frames, not floats: 480 stereo frames fill 960 floats and add 480.
    m_position += std::int64_t(framesRead);
    return framesRead;
}

} // namespace velm
