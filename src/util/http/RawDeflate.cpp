/*
 * Compresses and expands whole byte arrays with zlib, passing the output through a 16384-byte
 * stack buffer. Each call owns its stream, and once the stream is initialised every return
 * releases it.
 */
#include "util/http/RawDeflate.h"

#include <zlib.h>

#include <array>

namespace velm {
namespace {
constexpr int kRawWindowBits = -15; // negative: no zlib header or trailer
constexpr size_t kChunk = 16384;
} // namespace

std::optional<QByteArray> rawDeflate(const QByteArray& data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray output;
    std::array<char, kChunk> buffer;
    int result = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        // All the input is there from the start, so each round passes Z_FINISH; until the stream
        // ends, the loop offers an emptied buffer again.
        result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            return std::nullopt;
        }
        // avail_out is the space left over: with 384 bytes unused, 16000 are appended.
        output.append(buffer.data(), qsizetype(buffer.size() - stream.avail_out));
    } while (result != Z_STREAM_END);
    deflateEnd(&stream);
    return output;
}

std::optional<QByteArray> rawInflate(const QByteArray& data, qsizetype maxBytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, kRawWindowBits) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray output;
    std::array<char, kChunk> buffer;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const bool madeProgress = stream.avail_out < buffer.size();
        // Z_BUF_ERROR is tolerated only in a round that wrote bytes; without output it means that
        // inflate is stuck.
        if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && madeProgress)) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        output.append(buffer.data(), qsizetype(buffer.size() - stream.avail_out));
        // The limit is tested after the append, so the output can pass maxBytes by up to one chunk
        // before it is dropped. The second half catches truncation: input used up, nothing written
        // and no end of stream.
        if (output.size() > maxBytes || (result != Z_STREAM_END && stream.avail_in == 0 && !madeProgress)) {
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    return output;
}

} // namespace velm
