/*
 * Reads and writes WAV files along two paths. Writing, float reading and durations go through the
 * native library, with paths encoded and sample counts checked here. Stored 16-bit samples are
 * read directly instead: readFormat walks the file's chunks to find the layout and the start of
 * the data, then readPcm16Samples opens the file again and loads the values from there.
 */
#include "audio/WavIO.h"

#include "velmodiarize/velmodiarize.h"

#include <QFile>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace velm {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openFile(const QString& path, const char* mode)
{
    // A failed open gives a null pointer, for which unique_ptr never calls the closer.
    return FilePtr(std::fopen(QFile::encodeName(path).constData(), mode));
}

std::uint32_t get32(const unsigned char* at)
{
    // Building the value byte by byte reads little-endian fields correctly on any host. Each byte
    // is widened before its shift, so the top one cannot overflow a signed int.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::uint16_t get16(const unsigned char* at)
{
    return std::uint16_t(at[0] | at[1] << 8);
}

// Leaves the position at the end of the file, so callers must seek before reading. Gives -1 on
// failure.
std::int64_t lengthOf(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    return std::int64_t(std::ftell(file));
}

} // namespace

std::int16_t WavIO::toPcm16(float sample)
{
    // The limits are tested before the cast, since converting an out-of-range double to an integer
    // is undefined. 0.5 gives 16384, 1.0 gives 32768 and is clamped to 32767, and -1.0 gives
    // exactly -32768. NaN fails both comparisons and becomes silence.
    const double v = double(sample) * 32768.0;
    if (v <= -32768.0)
        return -32768;
    if (v >= 32767.0)
        return 32767;
    if (std::isnan(v))
        return 0;
    return std::int16_t(std::floor(v + 0.5));
}

bool WavIO::write(std::span<const float> samples, const QString& path)
{
    // The library takes a 32-bit count, so a larger span is refused rather than having its size
    // wrap.
    if (samples.empty() || samples.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return false;
    return diar_write_wav_simple(QFile::encodeName(path).constData(), samples.data(),
                                 static_cast<std::int32_t>(samples.size()));
}

bool WavIO::append(std::span<const float> samples, const QString& path)
{
    if (samples.empty() || samples.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return false;
    return diar_append_to_wav_simple(QFile::encodeName(path).constData(), samples.data(),
                                     static_cast<std::int32_t>(samples.size()));
}

std::optional<WavIO::Format> WavIO::readFormat(const QString& path)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return std::nullopt;
    const std::int64_t fileLength = lengthOf(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    unsigned char riff[12];
    if (std::fread(riff, 1, 12, file.get()) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Format format;
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, file.get()) != 8)
            return std::nullopt;
        // Held in 64 bits, so sizes from 2 GiB up stay positive and the offset sums below do not
        // overflow.
        const std::int64_t size = get32(chunk + 4);
        const std::int64_t bodyAt = std::int64_t(std::ftell(file.get()));
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            // At least the 16 basic bytes must be present, and no more than the buffer's 40 are
            // read; the rest of a longer chunk is skipped by the seek below.
            if (size < 16 || std::fread(fmt, 1, std::size_t(std::min<std::int64_t>(size, 40)), file.get()) < 16)
                return std::nullopt;
            format.formatTag = get16(fmt);
            format.channels = get16(fmt + 2);
            format.sampleRate = int(get32(fmt + 4));
            format.bitsPerSample = get16(fmt + 14);
            // The sub-format starts at byte 24 and takes two bytes, hence the minimum of 26.
            if (format.formatTag == 0xFFFE && size >= 26)
                format.formatTag = get16(fmt + 24); // sub-format of the extensible header
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The sample layout must be known before the data can be described, so a data chunk
            // ahead of the format chunk is refused.
            if (!haveFormat || format.channels < 1 || format.sampleRate < 1)
                return std::nullopt;
            const bool pcm = format.formatTag == 1 && (format.bitsPerSample == 8 || format.bitsPerSample == 16 ||
                                                       format.bitsPerSample == 24 || format.bitsPerSample == 32);
            const bool floating = format.formatTag == 3 && (format.bitsPerSample == 32 || format.bitsPerSample == 64);
            if (!pcm && !floating)
                return std::nullopt;
            format.dataOffset = bodyAt;
            format.dataBytes = size;
            // The checks above keep the divisor above zero. For 16-bit stereo a frame is 4 bytes,
            // so 34 bytes give 8 frames and the incomplete one is dropped. The size is the
            // announced one, not yet compared with the file's length.
            format.frameCount = size / (std::int64_t(format.bitsPerSample / 8) * format.channels);
            return format;
        }
        // Chunks are padded to an even length: a 5-byte body at offset 20 puts the next header at
        // 26. Seeking past the end can succeed, so the length is compared explicitly; a failed
        // length of -1 refuses here too.
        const std::int64_t next = bodyAt + size + (size & 1);
        if (next > fileLength || std::fseek(file.get(), long(next), SEEK_SET) != 0)
            return std::nullopt;
    }
}

std::optional<std::vector<float>> WavIO::readSamples(const QString& path)
{
    std::int32_t count = 0;
    float* samples = readWavFile2(QFile::encodeName(path).constData(), &count);
    std::optional<std::vector<float>> result;
    // The samples are copied out because the buffer goes back to the library through
    // diar_free_samples just below.
    if (samples && count > 0)
        result.emplace(samples, samples + count);
    diar_free_samples(samples);
    return result;
}

std::optional<std::vector<std::int16_t>> WavIO::readPcm16Samples(const QString& path)
{
    const std::optional<Format> format = readFormat(path);
    if (!format || format->formatTag != 1 || format->bitsPerSample != 16 || format->frameCount < 1)
        return std::nullopt;
    FilePtr file = openFile(path, "rb");
    if (!file)
        return std::nullopt;
    // Counts single values, not frames: 100 stereo frames are 200 values and need 400 bytes after
    // dataOffset.
    const std::int64_t values = format->frameCount * format->channels;
    // A header announcing more than the file holds is refused before allocating.
    if (lengthOf(file.get()) < format->dataOffset + values * 2 ||
        std::fseek(file.get(), long(format->dataOffset), SEEK_SET) != 0)
        return std::nullopt;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(values));
    if (std::fread(samples.data(), 2, samples.size(), file.get()) != samples.size())
        return std::nullopt;
    // The file stores the low byte first, so a big-endian host swaps each pair: 0x3412 as loaded
    // becomes 0x1234.
    if constexpr (std::endian::native == std::endian::big) {
        for (std::int16_t& sample : samples) {
            const auto bits = std::uint16_t(sample);
            sample = std::int16_t(std::uint16_t(bits << 8 | bits >> 8));
        }
    }
    return samples;
}

float WavIO::duration(const QString& path)
{
    return diar_get_wav_duration(QFile::encodeName(path).constData());
}

} // namespace velm
