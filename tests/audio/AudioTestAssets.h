#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace velm::test {

/// Spoken English from espeak-ng, converted by sox to `rate` Hz with
/// `channels` channels in the format the extension names (wav, flac, ogg).
/// Returns the path, or an empty string (with a gtest failure) when the tools
/// fail.
QString makeSpeechFile(const QString& folder, const QString& name, int rate = 16000, int channels = 1,
                       const QString& text = {});

/// The same speech as 16 kHz mono float samples.
std::vector<float> speechSamples(const QString& folder, const QString& text = {});

/// Encodes interleaved float samples with FFmpeg's libraries into `path`;
/// the container follows the extension and `codec` names the encoder
/// ("libmp3lame", "aac", "libopus", "flac"). False on failure.
bool encodeWithFfmpeg(const std::vector<float>& samples, int rate, int channels, const QString& codec,
                      const QString& path);

/// A sine tone.
std::vector<float> sine(double frequency, double seconds, double amplitude, int rate = 16000);

/// Keeps only the first `fraction` of a file's bytes.
void truncateFile(const QString& path, double fraction);

/// The pages and packets of an Ogg file, as libogg reads them.
struct OggPageInfo {
    std::int64_t granule = 0;
    bool bos = false;
    bool eos = false;
    int serial = 0;
};
struct OggPacketInfo {
    std::vector<unsigned char> data;
    std::int64_t granule = 0;
    bool eos = false;
};
struct OggFileInfo {
    std::vector<OggPageInfo> pages;
    std::vector<OggPacketInfo> packets;
};
OggFileInfo inspectOgg(const QString& path);

/// Writes an Ogg stream holding the given packets (the first flagged as the
/// beginning, each on its own page).
void writeOggPackets(const QString& path, const std::vector<std::vector<unsigned char>>& packets);

} // namespace velm::test
