// WAV files: the library's own writer (16-bit PCM, mono, 16 kHz, fixed
// 44-byte header) and a reader for the common forms (8/16/24/32-bit PCM,
// 32/64-bit float, extensible headers) that converts samples to float.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace diarize {

/// The format and data of a WAV file as its header describes them.
struct WavInfo {
    uint16_t formatTag = 0; // 1 PCM, 3 float (extensible headers resolved)
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;      // as the header announces
    uint64_t availableBytes = 0; // what the file really holds of them
    bool ownLayout = false;      // exactly the 44-byte layout this library writes
};

/// Reads the header of the file at `path`; false when it cannot be opened or
/// is not a WAV file this reader knows.
bool readWavInfo(const std::string& path, WavInfo& info);

/// Samples as floats, channels interleaved; empty on failure, with the
/// reader's line on standard output.
std::vector<float> read_wav_file(const std::string& path);

/// Frames / rate; 0 when the file cannot be opened.
float wav_duration_seconds(const std::string& path);

bool write_wav_file(const std::string& path, const std::vector<float>& samples, int sampleRate, int channels);
bool append_wav_file(const std::string& path, const std::vector<float>& samples, int sampleRate, int channels);

/// Writes 16-bit samples after a 44-byte header that finish() fills in from
/// the file's length. Every write is checked: a failed one makes finish()
/// return false.
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    /// Creates or empties the file and writes the placeholder header.
    bool open(const std::string& path, int sampleRate, int channels);
    /// Opens an existing file for reading and writing, positioned at its end.
    bool openForAppend(const std::string& path, int sampleRate, int channels);
    void write_samples(const float* samples, std::size_t count);
    /// Writes the header and closes; false when any write fell short.
    bool finish();

    /// The value stored for one sample: s x 32768 rounded, limited to 16 bits.
    static int16_t encode(float sample);

private:
    bool put(const void* data, std::size_t size);

    std::FILE* m_file = nullptr;
    int m_sampleRate = 16000;
    int m_channels = 1;
    bool m_failed = false;
};

} // namespace diarize
