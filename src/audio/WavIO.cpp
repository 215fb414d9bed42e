#include "audio/WavIO.h"

#include <QFile>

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
    return FilePtr(std::fopen(QFile::encodeName(path).constData(), mode));
}

void put16(unsigned char* at, std::uint16_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get32(const unsigned char* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::uint16_t get16(const unsigned char* at)
{
    return std::uint16_t(at[0] | at[1] << 8);
}

bool writeHeader(std::FILE* file, std::int64_t fileLength)
{
    unsigned char h[WavIO::kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, std::uint32_t(fileLength - 8));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 1);
    put32(h + 24, WavIO::kSampleRate);
    put32(h + 28, WavIO::kSampleRate * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, std::uint32_t(fileLength - WavIO::kHeaderBytes));
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file) == sizeof h;
}

bool writeSamples(std::FILE* file, std::span<const float> samples)
{
    std::vector<unsigned char> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        put16(&bytes[2 * i], std::uint16_t(WavIO::toPcm16(samples[i])));
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

std::int64_t lengthOf(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    return std::int64_t(std::ftell(file));
}

constexpr std::int64_t kMaxFileLength = std::numeric_limits<std::uint32_t>::max();

} // namespace

std::int16_t WavIO::toPcm16(float sample)
{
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
    if (samples.empty())
        return false;
    const std::int64_t length = kHeaderBytes + std::int64_t(samples.size()) * 2;
    if (length > kMaxFileLength)
        return false;
    FilePtr file = openFile(path, "wb");
    if (!file)
        return false;
    const unsigned char placeholder[kHeaderBytes] = {};
    if (std::fwrite(placeholder, 1, kHeaderBytes, file.get()) != kHeaderBytes || !writeSamples(file.get(), samples))
        return false;
    if (!writeHeader(file.get(), lengthOf(file.get())))
        return false;
    return std::fclose(file.release()) == 0;
}

bool WavIO::append(std::span<const float> samples, const QString& path)
{
    if (samples.empty())
        return false;
    if (!QFile::exists(path))
        return write(samples, path);
    const auto format = readFormat(path);
    if (!format || format->sampleRate != kSampleRate || format->channels != 1)
        return false;
    // Only our own layout can grow by rewriting the 44-byte header; anything
    // else would be corrupted by it.
    if (format->formatTag != 1 || format->bitsPerSample != 16 || format->dataOffset != kHeaderBytes)
        return false;
    FilePtr file = openFile(path, "r+b");
    if (!file)
        return false;
    std::int64_t length = lengthOf(file.get());
    if (length < 0 || length + std::int64_t(samples.size()) * 2 > kMaxFileLength)
        return false;
    if (length < kHeaderBytes) {
        const unsigned char zeros[kHeaderBytes] = {};
        if (std::fwrite(zeros, 1, std::size_t(kHeaderBytes - length), file.get()) != std::size_t(kHeaderBytes - length))
            return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0 || !writeSamples(file.get(), samples))
        return false;
    if (!writeHeader(file.get(), lengthOf(file.get())))
        return false;
    return std::fclose(file.release()) == 0;
}

std::optional<WavIO::Format> WavIO::readFormat(const QString& path)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return std::nullopt;
    const std::int64_t fileLength = lengthOf(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    unsigned char riff[12];
    if (std::fread(riff, 1, 12, file.get()) != 12 || std::memcmp(riff, "RIFF", 4) != 0
        || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Format format;
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, file.get()) != 8)
            return std::nullopt;
        const std::int64_t size = get32(chunk + 4);
        const std::int64_t bodyAt = std::int64_t(std::ftell(file.get()));
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            if (size < 16 || std::fread(fmt, 1, std::size_t(std::min<std::int64_t>(size, 40)), file.get()) < 16)
                return std::nullopt;
            format.formatTag = get16(fmt);
            format.channels = get16(fmt + 2);
            format.sampleRate = int(get32(fmt + 4));
            format.bitsPerSample = get16(fmt + 14);
            if (format.formatTag == 0xFFFE && size >= 26)
                format.formatTag = get16(fmt + 24); // sub-format of the extensible header
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || format.channels < 1 || format.sampleRate < 1)
                return std::nullopt;
            const bool pcm = format.formatTag == 1
                && (format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 24
                    || format.bitsPerSample == 32);
            const bool floating = format.formatTag == 3 && (format.bitsPerSample == 32 || format.bitsPerSample == 64);
            if (!pcm && !floating)
                return std::nullopt;
            format.dataOffset = bodyAt;
            format.dataBytes = size;
            format.frameCount = size / (std::int64_t(format.bitsPerSample / 8) * format.channels);
            return format;
        }
        const std::int64_t next = bodyAt + size + (size & 1);
        if (next > fileLength || std::fseek(file.get(), long(next), SEEK_SET) != 0)
            return std::nullopt;
    }
}

std::optional<std::vector<float>> WavIO::readSamples(const QString& path)
{
    const auto format = readFormat(path);
    if (!format || format->frameCount < 1)
        return std::nullopt;
    FilePtr file = openFile(path, "rb");
    if (!file)
        return std::nullopt;
    const int bytesPerSample = format->bitsPerSample / 8;
    const std::size_t count = std::size_t(format->frameCount) * std::size_t(format->channels);
    const std::int64_t dataBytes = std::int64_t(count) * bytesPerSample;
    // The header may announce far more than the file holds: a short or lying
    // file is refused before anything is allocated for it.
    const std::int64_t fileLength = lengthOf(file.get());
    if (fileLength < 0 || format->dataOffset + dataBytes > fileLength ||
        std::fseek(file.get(), long(format->dataOffset), SEEK_SET) != 0)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    std::vector<float> samples;
    try {
        bytes.resize(std::size_t(dataBytes));
        samples.resize(count);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* at = &bytes[i * std::size_t(bytesPerSample)];
        float value = 0;
        if (format->formatTag == 3) {
            if (bytesPerSample == 4) {
                std::uint32_t bits = get32(at);
                std::memcpy(&value, &bits, 4);
            } else {
                std::uint64_t bits = std::uint64_t(get32(at)) | std::uint64_t(get32(at + 4)) << 32;
                double d;
                std::memcpy(&d, &bits, 8);
                value = float(d);
            }
        } else if (bytesPerSample == 1) {
            value = float(int(at[0]) - 128) / 128.0f;
        } else if (bytesPerSample == 2) {
            value = float(std::int16_t(get16(at))) / 32768.0f;
        } else if (bytesPerSample == 3) {
            const std::int32_t v = std::int32_t(std::uint32_t(at[0]) << 8 | std::uint32_t(at[1]) << 16
                                                | std::uint32_t(at[2]) << 24) >> 8;
            value = float(v) / 8388608.0f;
        } else {
            value = float(double(std::int32_t(get32(at))) / 2147483648.0);
        }
        samples[i] = value;
    }
    return samples;
}

float WavIO::duration(const QString& path)
{
    const auto format = readFormat(path);
    if (!format)
        return 0;
    return float(double(format->frameCount) / double(format->sampleRate));
}

} // namespace velm
