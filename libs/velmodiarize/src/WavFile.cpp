/*
 * Reads WAV files into float samples and writes or extends 16-bit PCM ones. On the reading side
 * parseWav() walks the chunks and accepts only formats that decodeSample() can convert, so the
 * public readers divide by blockAlign and step through the data without checking again. On the
 * writing side a WavWriter is opened, fed with write_samples() and closed by finish(), which
 * computes the header from the file's final length. An error on the way is remembered in m_failed
 * and reported by finish(). Appending joins both sides: the existing header is parsed first, and
 * the file is touched only if its layout is the one finish() rewrites.
 */
#include "WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace diarize {

namespace {

// 12 bytes of RIFF header, 8 + 16 for the "fmt " chunk and 8 for the head of the "data" chunk.
// finish() writes its fields at fixed offsets within these 44 bytes.
constexpr uint32_t kHeaderSize = 44;
constexpr uint32_t kMaxSampleRate = 1000000;
constexpr uint16_t kMaxChannels = 1024;

// Assembles the value byte by byte, so the result does not depend on the machine's byte order or
// on alignment: 0x44 0xAC gives 0xAC44 = 44100.
uint16_t le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would not fit.
uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void putLe16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void putLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Closes the file on each way out of a reader, early returns and the exception in read_wav_file()
// included.
struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// All or nothing: a short read counts as failure. Each call seeks from the start of the file, so
// callers need not track the position. Offsets that a long cannot hold are refused before the cast
// could change them.
bool readAt(std::FILE* file, uint64_t offset, void* into, std::size_t size)
{
    if (offset > static_cast<uint64_t>(std::numeric_limits<long>::max()) ||
        std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(into, 1, size, file) == size;
}

// Expects a freshly reset `info`: a dataOffset of 0 is how it later recognises that no data chunk
// was found. On failure `info` may be partly filled and must not be used. A fileSize of 0, which
// sizeOf() returns on error, ends in false because the chunk loop never starts.
bool parseWav(std::FILE* file, uint64_t fileSize, WavInfo& info)
{
    unsigned char riff[12];
    if (!readAt(file, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    bool formatFirst = false;
    uint32_t formatSize = 0;
    uint64_t offset = 12;
    int chunkIndex = 0;
    // Runs while a whole 8-byte chunk head fits. Each pass moves on by at least 8 bytes, so even
    // chunks of size 0 cannot keep it going forever.
    while (offset + 8 <= fileSize) {
        unsigned char chunk[8];
        if (!readAt(file, offset, chunk, 8))
            return false;
        const uint32_t size = le32(chunk + 4);
        const uint64_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // 16 bytes is the smallest format body, holding the fields read below. The sum is
            // 64-bit, so a huge announced size cannot wrap around and pass.
            if (size < 16 || body + size > fileSize)
                return false;
            unsigned char format[40] = {};
            if (!readAt(file, body, format, std::min<uint32_t>(size, 40)))
                return false;
            info.formatTag = le16(format);
            info.channels = le16(format + 2);
            info.sampleRate = le32(format + 4);
            info.blockAlign = le16(format + 12);
            info.bitsPerSample = le16(format + 14);
            if (info.formatTag == 0xFFFE) { // extensible: the sub-format's first two bytes name it
                if (size < 40)
                    return false;
                // The sub-format follows 16 basic bytes, a 2-byte extension size, 2 bytes of valid
                // bits and a 4-byte channel mask: 16 + 2 + 2 + 4 = 24.
                info.formatTag = le16(format + 24);
            }
            haveFormat = true;
            formatFirst = chunkIndex == 0;
            formatSize = size;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format has to come before the data; a file with the two swapped is refused.
            if (!haveFormat)
                return false;
            info.dataOffset = body;
            info.dataBytes = size;
            // The loop condition guarantees body <= fileSize, so the subtraction cannot wrap. With
            // 1000 bytes announced and 600 left in the file, this gives 600 while dataBytes stays
            // 1000.
            info.availableBytes = std::min<uint64_t>(size, fileSize - body);
            break;
        }
        // Chunks start at even offsets, so an odd body is followed by a pad byte its size does not
        // count: a chunk at 12 with 5 bytes has its body at 20 and the next chunk at 26.
        offset = body + size + (size & 1u);
        ++chunkIndex;
    }
    if (!haveFormat || info.dataOffset == 0)
        return false;
    // decodeSample() relies on this list: its default branch takes whatever is not 8, 16, 24 or 32
    // bits wide as a 64-bit float. A new width must be added in both places.
    const bool pcm = info.formatTag == 1 && (info.bitsPerSample == 8 || info.bitsPerSample == 16 ||
                                             info.bitsPerSample == 24 || info.bitsPerSample == 32);
    const bool real = info.formatTag == 3 && (info.bitsPerSample == 32 || info.bitsPerSample == 64);
    if (!pcm && !real)
        return false;
    // Ensures that blockAlign is not zero, since callers divide by it, and that frames have no
    // padding, since read_wav_file() steps from value to value by sample width. Stereo 24-bit must
    // have 2 * 3 = 6.
    if (info.channels == 0 || info.channels > kMaxChannels || info.sampleRate == 0 ||
        info.sampleRate > kMaxSampleRate || info.blockAlign != info.channels * (info.bitsPerSample / 8))
        return false;
    // True only if replacing the first 44 bytes and adding samples at the end keeps the file
    // valid. An extra chunk before the data moves dataOffset away from 44, and one after it makes
    // dataBytes smaller than fileSize - 44; both give false.
    info.ownLayout = formatFirst && formatSize == 16 && info.dataOffset == kHeaderSize && info.formatTag == 1 &&
                     info.bitsPerSample == 16 && le32(riff + 4) == fileSize - 8 &&
                     info.dataBytes == fileSize - kHeaderSize;
    return true;
}

// Asks the system for the length, which does not include bytes still in the stream's buffer, so a
// writer has to flush first. Pipes, devices and errors give 0, which parseWav() turns into a
// refusal.
uint64_t sizeOf(std::FILE* file)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<uint64_t>(status.st_size);
}

// Integer samples are divided by the magnitude of their most negative value, so -1.0 is reached
// exactly. 8-bit samples are unsigned with 128 as silence: 0 gives -1.0 and 255 gives 127 / 128.
float decodeSample(const unsigned char* p, const WavInfo& info)
{
    switch (info.bitsPerSample) {
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: return static_cast<int16_t>(le16(p)) / 32768.0f;
    case 24: {
        // The three bytes go into the top of the word so that the right shift by 8 copies the sign
        // down: FF FF FF becomes 0xFFFFFF00 and then -1, not 16777215.
        int32_t v = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                         (static_cast<uint32_t>(p[2]) << 24)) >>
                    8;
        return static_cast<float>(v) / 8388608.0f;
    }
    case 32:
        if (info.formatTag == 3) {
            float v;
            // Copied rather than read through a float pointer, because the byte buffer gives no
            // promise of alignment for a float.
            std::memcpy(&v, p, 4);
            return v;
        }
        return static_cast<float>(static_cast<int32_t>(le32(p)) / 2147483648.0);
    default: {
        double v;
        std::memcpy(&v, p, 8);
        return static_cast<float>(v);
    }
    }
}

} // namespace

// `info` is reset only after the file has opened; if opening fails it keeps its earlier content.
bool readWavInfo(const std::string& path, WavInfo& info)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    info = {};
    return parseWav(file.get(), sizeOf(file.get()), info);
}

// Stricter than wav_duration_seconds(): a file holding fewer frames than its header announces
// yields nothing instead of a shortened result. A valid file with no frames also returns an empty
// vector, but prints no message.
std::vector<float> read_wav_file(const std::string& path)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    WavInfo info;
    if (!file || !parseWav(file.get(), sizeOf(file.get()), info)) {
        std::printf("Failed to open WAV file.\n");
        std::fflush(stdout);
        return {};
    }
    // Integer division drops an incomplete last frame: 10 bytes with a blockAlign of 4 count as 2
    // frames. Comparing frames rather than bytes means a shortfall inside that leftover is no
    // error.
    const uint64_t expectedFrames = info.dataBytes / info.blockAlign;
    const uint64_t availableFrames = info.availableBytes / info.blockAlign;
    if (availableFrames < expectedFrames) {
        std::printf("Failed to read all frames. Read %llu out of %llu.\n",
                    static_cast<unsigned long long>(availableFrames), static_cast<unsigned long long>(expectedFrames));
        std::fflush(stdout);
        return {};
    }
    const uint64_t values = expectedFrames * info.channels;
    // Checked before the buffers are allocated. This case throws, unlike the other failures, which
    // print a line and return an empty vector.
    if (values > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw std::runtime_error("WAV file holds more samples than one call can return");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(expectedFrames * info.blockAlign));
    if (!bytes.empty() && !readAt(file.get(), info.dataOffset, bytes.data(), bytes.size())) {
        std::printf("Failed to read all frames. Read %llu out of %llu.\n", 0ull,
                    static_cast<unsigned long long>(expectedFrames));
        std::fflush(stdout);
        return {};
    }
    const std::size_t width = info.bitsPerSample / 8;
    std::vector<float> samples(static_cast<std::size_t>(values));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = decodeSample(bytes.data() + i * width, info);
    return samples;
}

// 32000 available bytes of 16-bit mono at 16000 Hz are 16000 frames, hence 1.0 second. A file that
// opens but does not parse gives 0 as well.
float wav_duration_seconds(const std::string& path)
{
    WavInfo info;
    if (!readWavInfo(path, info))
        return 0.0f;
    // Frames really present: a header that promises more than the file holds
    // does not lengthen the recording.
    const uint64_t frames = info.availableBytes / info.blockAlign;
    return static_cast<float>(frames) / static_cast<float>(info.sampleRate);
}

// The inverse of the 16-bit case in decodeSample(): a value read from a 16-bit file is stored
// again unchanged. 0.5 becomes 16384, while 1.0 would be 32768 and is limited to 32767.
int16_t WavWriter::encode(float sample)
{
    const double v = static_cast<double>(sample) * 32768.0;
    // Not-a-number has to be caught first: it fails both limit comparisons below and would reach
    // the integer cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v <= -32768.0)
        return -32768;
    if (v >= 32767.0)
        return 32767;
    // Halves round upwards, so 2.5 becomes 3 and -2.5 becomes -2. With the limits applied before,
    // the result fits in 16 bits.
    return static_cast<int16_t>(std::floor(v + 0.5));
}

// Completes a file that was left open, but the result is lost here; call finish() to learn whether
// the writing succeeded.
WavWriter::~WavWriter()
{
    if (m_file)
        finish();
}

bool WavWriter::open(const std::string& path, int sampleRate, int channels)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_failed = false;
    // Reserves the header's place so that samples start at byte 44. The file is not a readable WAV
    // until finish() replaces these zeros. If this write fails, open() still returns true and
    // finish() reports the failure.
    const unsigned char zeros[kHeaderSize] = {};
    put(zeros, sizeof zeros);
    return true;
}

bool WavWriter::openForAppend(const std::string& path, int sampleRate, int channels)
{
    // "r+b" and not "ab": in append mode each write goes to the end of the file, so the header
    // that finish() writes at offset 0 would land behind the samples.
    m_file = std::fopen(path.c_str(), "r+b");
    if (!m_file)
        return false;
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_failed = std::fseek(m_file, 0, SEEK_END) != 0;
    return true;
}

// After the first failure nothing more is written, so later data cannot end up behind a gap.
bool WavWriter::put(const void* data, std::size_t size)
{
    if (!m_failed && std::fwrite(data, 1, size, m_file) != size)
        m_failed = true;
    return !m_failed;
}

// `count` is the number of single values, not frames; stereo data passes two per frame. Values are
// encoded into a stack buffer and written 4096 at a time.
void WavWriter::write_samples(const float* samples, std::size_t count)
{
    unsigned char buffer[8192];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        putLe16(buffer + used, static_cast<uint16_t>(encode(samples[i])));
        used += 2;
        // The buffer size is a multiple of the 2 bytes per sample, so `used` meets it exactly and
        // never steps over it.
        if (used == sizeof buffer) {
            put(buffer, used);
            used = 0;
        }
    }
    if (used)
        put(buffer, used);
}

// Closes the file whether or not anything failed, and returns false if called again. Sizes come
// from the real file length, so new and extended files take the same path.
bool WavWriter::finish()
{
    if (!m_file)
        return false;
    // Has to come before sizeOf(), or samples still in the buffer would be missing from the length
    // and so from the header.
    if (std::fflush(m_file) != 0)
        m_failed = true;
    const uint64_t length = sizeOf(m_file);
    // The header's size fields have 32 bits, and a length below 44 would make the subtractions
    // below wrap around.
    if (length < kHeaderSize || length > 0xFFFFFFFFull)
        m_failed = true;
    if (!m_failed) {
        unsigned char header[kHeaderSize];
        std::memcpy(header, "RIFF", 4);
        putLe32(header + 4, static_cast<uint32_t>(length - 8));
        std::memcpy(header + 8, "WAVEfmt ", 8);
        putLe32(header + 16, 16);
        putLe16(header + 20, 1);
        putLe16(header + 22, static_cast<uint16_t>(m_channels));
        putLe32(header + 24, static_cast<uint32_t>(m_sampleRate));
        putLe32(header + 28, static_cast<uint32_t>(m_sampleRate * m_channels * 2));
        putLe16(header + 32, static_cast<uint16_t>(m_channels * 2));
        putLe16(header + 34, 16);
        std::memcpy(header + 36, "data", 4);
        putLe32(header + 40, static_cast<uint32_t>(length - kHeaderSize));
        // If the seek fails, m_failed makes the following put() do nothing, which keeps the header
        // from being written at the end of the samples.
        if (std::fseek(m_file, 0, SEEK_SET) != 0)
            m_failed = true;
        put(header, sizeof header);
        if (std::fflush(m_file) != 0)
            m_failed = true;
    }
    // Closing can still report a write error. The stream is gone either way, so the pointer is
    // cleared and the destructor does not finish a second time.
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

bool write_wav_file(const std::string& path, const std::vector<float>& samples, int sampleRate, int channels)
{
    WavWriter writer;
    if (!writer.open(path, sampleRate, channels)) {
        std::printf("Failed to initialize WAV file for writing.\n");
        std::fflush(stdout);
        return false;
    }
    writer.write_samples(samples.data(), samples.size());
    if (!writer.finish()) {
        std::printf("Failed to write WAV file.\n");
        std::fflush(stdout);
        return false;
    }
    return true;
}

// The checks run before the file is opened for writing, so a refused append leaves it as it was.
// Samples are interleaved as in write_wav_file().
bool append_wav_file(const std::string& path, const std::vector<float>& samples, int sampleRate, int channels)
{
    struct stat status;
    // Only a missing file leads to a new one. Other errors, such as a denied directory, go on to
    // the format check, which reports them.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return write_wav_file(path, samples, sampleRate, channels);

    WavInfo info;
    if (!readWavInfo(path, info)) {
        std::printf("Failed to open WAV file for format checking.\n");
        std::fflush(stdout);
        return false;
    }
    if (info.sampleRate != static_cast<uint32_t>(sampleRate) || info.channels != channels || info.bitsPerSample != 16 ||
        info.formatTag != 1) {
        std::printf("Format mismatch. Cannot append data with different format.\n");
        std::fflush(stdout);
        return false;
    }
    // Only the library's own layout has its sizes at the offsets the header
    // rewrite uses; anything else would be damaged.
    if (!info.ownLayout) {
        std::printf("Cannot append to a WAV file that is not in the 44-byte layout.\n");
        std::fflush(stdout);
        return false;
    }
    const uint64_t oldLength = info.dataOffset + info.dataBytes;
    // Counts the header too, at 2 bytes per new sample and in 64 bits so the sum cannot wrap. It
    // is the same limit finish() enforces, tested here before anything is written.
    if (oldLength + 2 * static_cast<uint64_t>(samples.size()) > 0xFFFFFFFFull) {
        std::printf("Cannot append: the WAV file would exceed 4 GiB.\n");
        std::fflush(stdout);
        return false;
    }

    WavWriter writer;
    if (!writer.openForAppend(path, sampleRate, channels)) {
        if (writer.open(path, sampleRate, channels)) { // it disappeared since the check
            writer.write_samples(samples.data(), samples.size());
            return writer.finish();
        }
        std::printf("Failed to open WAV file for appending.\n");
        std::fflush(stdout);
        return false;
    }
    writer.write_samples(samples.data(), samples.size());
    // finish() has closed the file by now, so no buffered bytes can follow the truncation. After a
    // failed sample write put() has also skipped the new header, so the old one still fits the old
    // length.
    if (!writer.finish()) {
        // Give the file back as it was rather than with a tail its header
        // does not describe.
        if (::truncate(path.c_str(), static_cast<off_t>(oldLength)) != 0)
            std::printf("Failed to restore the WAV file's length.\n");
        std::printf("Failed to write WAV file.\n");
        std::fflush(stdout);
        return false;
    }
    return true;
}

} // namespace diarize
