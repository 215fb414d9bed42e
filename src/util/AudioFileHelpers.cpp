/*
 * Mixes float samples, encodes them as a WAV file in memory and shrinks level lists for
 * display-sized counts. The functions share no state; encodeWAV16 checks its limits first and then
 * relies on them for every narrowing cast in the header.
 */
#include "util/AudioFileHelpers.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velm {

namespace {

template <typename T>
void appendLittleEndian(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(T)));
}

qint16 toPcm16(float sample)
{
    // clamp would pass NaN through, and converting NaN to an integer is undefined. Otherwise 1.0
    // gives 32767, 0.5 gives 16383 (from 16383.5) and -1.5 is clamped to -32768.
    if (std::isnan(sample))
        return -32768;
    const double scaled = std::clamp(double(sample) * 32767.0, -32768.0, 32767.0);
    return qint16(std::trunc(scaled));
}

} // namespace

std::vector<float> mixSamples(std::span<const float> a, std::span<const float> b)
{
    std::vector<float> mixed(std::max(a.size(), b.size()), 0.0f);
    for (size_t i = 0; i < a.size(); ++i)
        mixed[i] = a[i];
    for (size_t i = 0; i < b.size(); ++i)
        mixed[i] += b[i];
    for (float& sample : mixed)
        sample = std::clamp(sample, -1.0f, 1.0f);
    return mixed;
}

std::optional<QByteArray> encodeWAV16(std::span<const float> samples, int sampleRate, int channels)
{
    const std::uint64_t dataSize = std::uint64_t(samples.size()) * 2;
    // These limits keep the header fields from overflowing: 32767 channels give a block size of
    // 65534, which fits 16 bits, and rate times channels stays low enough that doubling it fits 32
    // unsigned bits. The RIFF size, 36 plus the data, must fit 32 bits too.
    if (channels <= 0 || channels >= 32768 || sampleRate <= 0
        || std::int64_t(sampleRate) * channels > std::int64_t(INT32_MAX) || samples.size() > size_t(INT32_MAX)
        || 36 + dataSize >= (std::uint64_t(1) << 32))
        return std::nullopt;

    QByteArray out;
    out.reserve(qsizetype(44 + dataSize));
    out.append("RIFF");
    appendLittleEndian<quint32>(out, quint32(36 + dataSize));
    out.append("WAVE");
    out.append("fmt ");
    appendLittleEndian<quint32>(out, 16);
    appendLittleEndian<quint16>(out, 1);
    appendLittleEndian<quint16>(out, quint16(channels));
    appendLittleEndian<quint32>(out, quint32(sampleRate));
    appendLittleEndian<quint32>(out, quint32(sampleRate) * quint32(channels) * 2u);
    appendLittleEndian<quint16>(out, quint16(channels * 2));
    appendLittleEndian<quint16>(out, 16);
    out.append("data");
    appendLittleEndian<quint32>(out, quint32(dataSize));
    // Written in place: an append per sample cost a meeting's main thread
    // more than any of its paints.
    const qsizetype header = out.size();
    out.resize(header + qsizetype(dataSize));
    char* at = out.data() + header;
    for (const float sample : samples) {
        qToLittleEndian(toPcm16(sample), at);
        at += 2;
    }
    return out;
}

std::vector<int> downsampleLevels(const std::vector<int>& levels, int count, int scalePercent)
{
    const size_t n = levels.size();
    if (count <= 0 || size_t(count) >= n)
        return levels;
    std::vector<int> buckets;
    buckets.reserve(size_t(count));
    const double step = double(n) / double(count);
    const float scale = float(scalePercent) / 100.0f;
    for (int i = 0; i < count; ++i) {
        // For 10 levels and 4 buckets the step is 2.5 and the ranges are 0-2, 2-5, 5-7 and 7-10,
        // each without its end. The lower bound of from + 1 keeps a range from being empty, where
        // max_element would have no element to return.
        const size_t from = size_t(step * i);
        const size_t to = std::max(size_t(step * (i + 1)), from + 1);
        const int peak = *std::max_element(levels.begin() + qsizetype(from), levels.begin() + qsizetype(std::min(to, n)));
        buckets.push_back(int(float(peak) * scale));
    }
    return buckets;
}

} // namespace velm
