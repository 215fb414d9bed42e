#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace velm {

/// Adds two sample lists element by element, the shorter padded with zeros;
/// each sum is clipped to -1...1 so two loud sources cannot wrap when the mix
/// is later converted to integers. Any thread.
std::vector<float> mixSamples(std::span<const float> a, std::span<const float> b);

/// A canonical 44-byte-header RIFF WAV file of 16-bit PCM: each sample times
/// 32767, clamped (NaN counts as the minimum) and truncated toward zero.
/// Interleaved samples for several channels. None when the values do not fit
/// the format's fields. Any thread.
std::optional<QByteArray> encodeWAV16(std::span<const float> samples, int sampleRate, int channels);

/// Reduces levels to `count` buckets, each the largest level of its range
/// times scalePercent / 100; unchanged when count is not positive or not
/// smaller than the number of levels. Any thread.
std::vector<int> downsampleLevels(const std::vector<int>& levels, int count, int scalePercent);

/// Deletes an uploaded temporary audio file: marks the encoder that wrote it
/// as consumed first, so its own teardown leaves the file alone. A failed
/// deletion is ignored.
template <typename Encoder>
void removeTemporaryFile(Encoder& encoder, const QString& path)
{
    encoder.setConsumed(true);
    QFile::remove(path);
}

} // namespace velm
