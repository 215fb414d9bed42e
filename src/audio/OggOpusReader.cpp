/*
 * Turns an Ogg Opus file into mono samples, either step by step or whole. Bytes go from the file
 * into libogg's sync buffer, come out as pages, then as packets, and handlePacket decodes each
 * audio packet onto the caller's vector. The reader object keeps the state between steps, so a
 * page or packet cut off by one read is completed by a later one. The first packet must be the
 * identification header, because it creates the decoder that the audio packets need.
 */
#include "audio/OggOpusReader.h"

#include "util/Logger.h"

#include <QFile>

#include <ogg/ogg.h>
#include <opus/opus.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace velm {

OggOpusReaderError OggOpusReaderError::invalidStream(QString text)
{
    return OggOpusReaderError(Kind::invalidStream, std::move(text), 0);
}

OggOpusReaderError OggOpusReaderError::decoderError(int code)
{
    return OggOpusReaderError(Kind::decoderError, {}, code);
}

OggOpusReaderError OggOpusReaderError::fileReadError()
{
    return OggOpusReaderError(Kind::fileReadError, {}, 0);
}

QString OggOpusReaderError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::invalidStream:
        return QStringLiteral("invalidStream(\"%1\")").arg(m_text);
    case Kind::decoderError:
        return QStringLiteral("decoderError(%1)").arg(m_code);
    case Kind::fileReadError:
        break;
    }
    return QStringLiteral("fileReadError");
}

struct OggOpusReader::Incremental::OggState {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool streamInitialized = false;
};

// When the open fails the destructor does not run, so nothing that needs explicit cleanup may be
// set up before the throw.
OggOpusReader::Incremental::Incremental(const QString& path) : m_ogg(std::make_unique<OggState>())
{
    const QByteArray native = QFile::encodeName(path);
    m_fileHandle = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fileHandle < 0)
        throw OggOpusReaderError::fileReadError();
    ogg_sync_init(&m_ogg->sync);
}

OggOpusReader::Incremental::~Incremental()
{
    ogg_sync_clear(&m_ogg->sync);
    // The stream state exists only once a first page was seen; a file without pages must not reach
    // this call.
    if (m_ogg->streamInitialized)
        ogg_stream_clear(&m_ogg->stream);
    if (m_decoder != nullptr)
        opus_decoder_destroy(m_decoder);
    if (m_fileHandle >= 0)
        ::close(m_fileHandle);
}

std::vector<float> OggOpusReader::Incremental::readAvailable(std::size_t maxBytes)
{
    std::vector<float> out;
    readAvailableInto(out, maxBytes);
    return out;
}

std::size_t OggOpusReader::Incremental::readAvailableInto(std::vector<float>& out, std::size_t maxBytes)
{
    const std::size_t before = out.size();
    std::vector<char> bytes(maxBytes);
    ssize_t count;
    do {
        count = ::read(m_fileHandle, bytes.data(), maxBytes);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
        // A read error reads like the end: nothing new arrived.
        m_atEOF = true;
        // The flag is not final: a later call reads again from the same position and clears it if
        // the file has grown. Callers following a live file can simply keep calling.
        return 0;
    }
    m_atEOF = false;
    m_bytesRead += count;

    char* buffer = ogg_sync_buffer(&m_ogg->sync, long(count));
    if (buffer == nullptr)
        throw OggOpusReaderError::invalidStream(QStringLiteral("ogg_sync_buffer failed"));
    std::memcpy(buffer, bytes.data(), std::size_t(count));
    if (ogg_sync_wrote(&m_ogg->sync, long(count)) != 0)
        throw OggOpusReaderError::invalidStream(QStringLiteral("ogg_sync_buffer failed"));

    ogg_page page;
    // A result of 0 means the buffer holds no further whole page; the partial one stays in the
    // sync state for the next call.
    for (;;) {
        const int result = ogg_sync_pageout(&m_ogg->sync, &page);
        if (result == 0)
            break;
        if (result < 0)
            continue; // skipped bytes while regaining sync
        if (!m_ogg->streamInitialized) {
            // The first page's serial number selects the stream; pages with another serial are
            // refused below.
            if (ogg_stream_init(&m_ogg->stream, ogg_page_serialno(&page)) != 0)
                throw OggOpusReaderError::invalidStream(QStringLiteral("ogg_stream_init failed"));
            m_ogg->streamInitialized = true;
        }
        if (ogg_stream_pagein(&m_ogg->stream, &page) != 0)
            continue; // another stream, or a page the stream refuses
        ogg_packet packet;
        while (ogg_stream_packetout(&m_ogg->stream, &packet) == 1)
            handlePacket(packet.packet, packet.bytes, out);
    }
    return out.size() - before;
}

void OggOpusReader::Incremental::handlePacket(const unsigned char* data, long bytes, std::vector<float>& out)
{
    // Counted before any check, so packets that fail to decode still take a number, and 0 and 1
    // stay reserved for the two headers.
    const std::int64_t index = m_packetIndex++;
    if (index == 0) {
        if (bytes < 19 || std::memcmp(data, "OpusHead", 8) != 0 || data[9] != 1)
            throw OggOpusReaderError::invalidStream(QStringLiteral("bad OpusHead"));
        const int preSkip = data[10] | (data[11] << 8);
        // The header counts pre-skip at 48000 Hz whatever the output rate: 312 there becomes 312 *
        // 16000 / 48000 = 104 samples here.
        m_preSkipRemaining = std::int64_t(preSkip) * m_sampleRate / 48000;
        int error = OPUS_OK;
        m_decoder = opus_decoder_create(m_sampleRate, 1, &error);
        if (m_decoder == nullptr || error != OPUS_OK) {
            if (m_decoder != nullptr)
                opus_decoder_destroy(m_decoder);
            m_decoder = nullptr;
            throw OggOpusReaderError::decoderError(error);
        }
        // An Opus packet lasts at most 120 ms, so 16000 * 120 / 1000 = 1920 samples hold any of
        // them.
        m_pcmBuffer.assign(std::size_t(m_sampleRate * 120 / 1000), 0.0f);
        return;
    }
    if (index == 1)
        return; // comment packet
    if (m_decoder == nullptr)
        throw OggOpusReaderError::invalidStream(QStringLiteral("audio packet before OpusHead"));
    const int decoded =
        opus_decode_float(m_decoder, data, opus_int32(bytes), m_pcmBuffer.data(), int(m_pcmBuffer.size()), 0);
    // A bad packet adds no samples and uses up none of the pre-skip; decoding goes on with the
    // next one.
    if (decoded < 1) {
        logErrorMessage(QStringLiteral("OggOpusReader: skipping undecodable packet #%1 (%2)").arg(index).arg(decoded));
        return;
    }
    std::int64_t skip = 0;
    if (m_preSkipRemaining > 0) {
        // The skip can span packets: with 1280 to drop and packets of 960, the first is dropped
        // whole and the second loses 320 and keeps 640.
        skip = std::min<std::int64_t>(m_preSkipRemaining, decoded);
        m_preSkipRemaining -= skip;
    }
    out.insert(out.end(), m_pcmBuffer.begin() + skip, m_pcmBuffer.begin() + decoded);
}

std::vector<float> OggOpusReader::decodeFile(const QString& path)
{
    Incremental reader(path);
    std::vector<float> samples;
    do {
        reader.readAvailableInto(samples, kReadStep);
    } while (!reader.atEOF());
    // Checked before the decoder, since an empty file has no decoder either and would otherwise be
    // reported as an invalid stream.
    if (reader.bytesRead() < 1)
        throw OggOpusReaderError::fileReadError();
    if (!reader.hasDecoder())
        throw OggOpusReaderError::invalidStream(QStringLiteral("no ogg pages found"));
    return samples;
}

} // namespace velm
