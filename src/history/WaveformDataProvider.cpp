#include "history/WaveformDataProvider.h"

#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QFile>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace velm {

namespace waveform_reading {

/// Where the samples of a 16-bit PCM WAV file lie.
struct PcmLayout {
    qint64 dataOffset = 0;
    qint64 frameCount = 0;
    int channels = 1;
};

constexpr qint64 kChunkHeaderBytes = 8;
constexpr qint64 kFramesPerRead = 65536;
/// Below every 16-bit sample: marks a bar that got no samples.
constexpr int kNoPeak = std::numeric_limits<int>::min();

quint32 littleEndian32(const char* bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

quint16 littleEndian16(const char* bytes)
{
    return qFromLittleEndian<quint16>(bytes);
}

/// Walks the RIFF chunks up to "data"; `reason` says why the file is refused.
std::optional<PcmLayout> readPcmLayout(QFile& file, QString& reason)
{
    const qint64 fileSize = file.size();
    const QByteArray riff = file.read(12);
    if (riff.size() < 12) {
        reason = file.fileName() + QStringLiteral(" is shorter than a WAV header");
        return std::nullopt;
    }
    if (!riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        reason = file.fileName() + QStringLiteral(" is not a WAV file");
        return std::nullopt;
    }
    bool haveFormat = false;
    int channels = 0;
    qint64 position = 12;
    while (position + kChunkHeaderBytes <= fileSize) {
        if (!file.seek(position)) {
            reason = file.errorString();
            return std::nullopt;
        }
        const QByteArray header = file.read(kChunkHeaderBytes);
        if (header.size() < kChunkHeaderBytes)
            break;
        const QByteArray id = header.left(4);
        const qint64 size = littleEndian32(header.constData() + 4);
        if (id == "fmt ") {
            const QByteArray format = file.read(std::min<qint64>(size, 40));
            if (format.size() < 16) {
                reason = file.fileName() + QStringLiteral(" has a damaged format chunk");
                return std::nullopt;
            }
            quint16 tag = littleEndian16(format.constData());
            constexpr quint16 kExtensible = 0xFFFE;
            if (tag == kExtensible && format.size() >= 26)
                tag = littleEndian16(format.constData() + 24); // The sub-format's leading code.
            channels = littleEndian16(format.constData() + 2);
            const int bits = littleEndian16(format.constData() + 14);
            if (tag != 1 || bits != 16 || channels < 1) {
                reason = file.fileName() + QStringLiteral(" is not 16-bit PCM audio");
                return std::nullopt;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                break;
            PcmLayout layout;
            layout.dataOffset = position + kChunkHeaderBytes;
            // Writers that stream leave the length too large; the file decides.
            const qint64 available = std::min(size, fileSize - layout.dataOffset);
            layout.channels = channels;
            layout.frameCount = std::max<qint64>(available, 0) / (2 * qint64(channels));
            return layout;
        }
        position += kChunkHeaderBytes + size + (size & 1);
    }
    reason = file.fileName() + QStringLiteral(" has no audio data");
    return std::nullopt;
}

/// The largest signed value of each bar's stretch, read in bounded chunks.
/// Frames of several channels count with their largest channel.
bool readBarPeaks(QFile& file, const PcmLayout& layout, qint64 perBar, std::vector<int>& peaks, QString& reason)
{
    const qint64 usable = perBar * qint64(peaks.size());
    if (usable == 0)
        return true;
    if (!file.seek(layout.dataOffset)) {
        reason = file.errorString();
        return false;
    }
    const int channels = layout.channels;
    std::vector<qint16> buffer(std::size_t(kFramesPerRead * channels));
    qint64 frame = 0;
    while (frame < usable) {
        const qint64 want = std::min(kFramesPerRead, usable - frame);
        const qint64 bytes = want * 2 * channels;
        if (file.read(reinterpret_cast<char*>(buffer.data()), bytes) != bytes) {
            reason = file.fileName() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            for (auto& sample : buffer)
                sample = qFromLittleEndian(sample);
        }
        qint64 offset = 0;
        while (offset < want) {
            const qint64 bar = (frame + offset) / perBar;
            const qint64 take = std::min(want - offset, (bar + 1) * perBar - (frame + offset));
            const qint16* first = buffer.data() + offset * channels;
            const qint16 peak = *std::max_element(first, first + take * channels);
            peaks[std::size_t(bar)] = std::max(peaks[std::size_t(bar)], int(peak));
            offset += take;
        }
        frame += want;
    }
    return true;
}

/// Evens out the first bar and stretches the 5th to 95th percentile onto 0.15 … 1.
QList<float> shapeAmplitudes(std::vector<float> raw)
{
    const int count = int(raw.size());
    const float m = (raw[1] + raw[2] + raw[3]) / 3.0f;
    if (raw[0] > 1.5f * m || (m > 0 && raw[0] < 0.1f * m))
        raw[0] = m;
    std::vector<float> sorted = raw;
    std::sort(sorted.begin(), sorted.end());
    const float lo = sorted[std::size_t(0.05 * count)];
    const float hi = sorted[std::min<std::size_t>(std::size_t(double(count) * 0.95), sorted.size() - 1)];
    if (!(hi > lo))
        return QList<float>(count, WaveformDataProvider::kFlatAmplitude);
    QList<float> result;
    result.reserve(count);
    for (const float value : raw)
        result << ((std::min(std::max(value, lo), hi) - lo) / (hi - lo)) * 0.85f + 0.15f;
    return result;
}

} // namespace waveform_reading

WaveformDataProvider::WaveformDataProvider()
    : m_executor(std::make_unique<SerialExecutor>(QStringLiteral("velm.waveform")))
{
}

WaveformDataProvider::~WaveformDataProvider() = default;

std::optional<QList<float>> WaveformDataProvider::cachedAmplitudes(const QString& path, int count) const
{
    const QMutexLocker lock(&m_cacheMutex);
    const auto cached = m_cache.constFind(path);
    if (cached != m_cache.constEnd() && cached->size() == count)
        return *cached;
    return std::nullopt;
}

QCoro::Task<QList<float>> WaveformDataProvider::amplitudes(QString path, int count)
{
    if (auto cached = cachedAmplitudes(path, count))
        co_return *cached;
    auto serving = m_executor->run([this, path, count] { return serve(path, count); });
    QList<float> result = co_await serving;
    co_return result;
}

QCoro::Task<QList<float>> WaveformDataProvider::amplitudes(Recording recording, int count)
{
    auto serving = m_executor->run([this, recording, count] { return serve(recording.audioFileURL(), count); });
    QList<float> result = co_await serving;
    co_return result;
}

int WaveformDataProvider::readCount() const
{
    return m_reads.load();
}

QList<float> WaveformDataProvider::serve(const QString& path, int count)
{
    if (auto cached = cachedAmplitudes(path, count))
        return *cached;
    ++m_reads;
    QList<float> result = readAmplitudes(path, count);
    const QMutexLocker lock(&m_cacheMutex);
    m_cache.insert(path, result);
    return result;
}

QList<float> WaveformDataProvider::readAmplitudes(const QString& path, int count)
{
    using namespace waveform_reading;
    if (count <= 0)
        return {};
    if (count < 4)
        return QList<float>(count, kUnreadableAmplitude);
    QFile file(path);
    QString reason;
    std::vector<int> peaks(std::size_t(count), kNoPeak);
    bool read = false;
    if (!file.open(QIODevice::ReadOnly)) {
        reason = path + QStringLiteral(": ") + file.errorString();
    } else if (const auto layout = readPcmLayout(file, reason)) {
        read = readBarPeaks(file, *layout, layout->frameCount / count, peaks, reason);
    }
    if (!read) {
        logErrorMessage("Error reading audio file:", reason);
        return QList<float>(count, kUnreadableAmplitude);
    }
    std::vector<float> raw(peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i)
        raw[i] = peaks[i] == kNoPeak ? -1.0f : std::clamp(float(peaks[i]) / 32767.0f, -1.0f, 1.0f);
    return shapeAmplitudes(std::move(raw));
}

} // namespace velm
