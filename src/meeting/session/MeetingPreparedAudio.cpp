/*
 * Decodes an Ogg Opus recording into a temporary float WAV file that playback can seek in, and
 * gathers the peaks for its waveform on the way. `prepare` runs on the executor: it readies the
 * private folder, then `decode` reads, writes and measures chunk by chunk, so the whole recording
 * is never held in memory as samples. The bars are also stored as JSON beside the recording, where
 * `cachedWaveform` finds them without decoding. A failed or cancelled decode removes its own
 * partial file.
 */
#include "meeting/session/MeetingPreparedAudio.h"

#include "audio/OggOpusReader.h"
#include "util/CancellationError.h"
#include "util/FileUtilities.h"
#include "util/FreedMemory.h"
#include "util/Logger.h"
#include "util/RuntimeFolder.h"
#include "util/SerialExecutor.h"
#include "util/VelmorandineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace velm {

MeetingPlaybackFolder::MeetingPlaybackFolder(QString runtimeFolder) : m_runtimeFolder(std::move(runtimeFolder)) {}

std::optional<QString> MeetingPlaybackFolder::prepare(QString* reason)
{
    std::optional<QString> runtime;
    if (m_runtimeFolder.isEmpty())
        runtime = RuntimeFolder::prepare(reason);
    else if (RuntimeFolder::prepareOwnFolder(m_runtimeFolder, reason))
        runtime = m_runtimeFolder;
    if (!runtime)
        return std::nullopt;
    const QString folder = QDir(*runtime).filePath(QLatin1String(kFolderName));
    if (!RuntimeFolder::prepareOwnFolder(folder, reason))
        return std::nullopt;
    // Clears leftovers once per object, before the folder is first handed out. Sweeping on every
    // call would delete files still in use. A folder that could not be prepared returns earlier
    // and leaves the sweep for a later call.
    std::call_once(m_sweep, [this, &folder] {
        const QStringList names =
            QDir(folder).entryList({QLatin1String(kFilePrefix) + u'*' + QLatin1String(kFileSuffix)}, QDir::Files);
        for (const QString& name : names)
            if (QFile::remove(QDir(folder).filePath(name)))
                ++m_swept;
    });
    return folder;
}

int MeetingPlaybackFolder::sweptFiles() const
{
    return m_swept;
}

namespace {

/// A 32-bit float mono WAV file written chunk by chunk; the sizes in its
/// header are filled in when it is finished.
class FloatWavWriter {
public:
    explicit FloatWavWriter(const QString& path) : m_file(path)
    {
        // `NewOnly` makes the open fail when the path exists, so no other file is overwritten.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly))
            throw VelmorandineError::unknownError(QStringLiteral("could not create the playback file: ") +
                                                  m_file.errorString());
        // Holds the place with zero sizes, so the samples land right behind the header.
        writeHeader(0);
    }
    void append(const std::vector<float>& samples)
    {
        // One buffer for every chunk: a block freed per chunk would stay
        // resident until the next give-back.
        m_bytes.resize(qsizetype(samples.size() * 4));
        for (std::size_t i = 0; i < samples.size(); ++i)
            qToLittleEndian(samples[i], m_bytes.data() + i * 4);
        write(m_bytes);
        m_samples += qint64(samples.size());
    }
    void finish()
    {
        // Without this step the header would still say that there are no samples.
        if (!m_file.seek(0))
            fail();
        writeHeader(m_samples);
        // Writes out what is still buffered while an error, such as a full disk, can still be
        // reported.
        if (!m_file.flush())
            fail();
        m_file.close();
    }

private:
    // The header is 58 bytes whatever the count, so the second writing covers the first exactly
    // and leaves the samples alone.
    void writeHeader(qint64 samples)
    {
        const quint32 dataBytes = quint32(samples * 4);
        QByteArray header;
        auto u32 = [&header](quint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            header.append(b, 4);
        };
        auto u16 = [&header](quint16 v) {
            char b[2];
            qToLittleEndian(v, b);
            header.append(b, 2);
        };
        header.append("RIFF", 4);
        // Counts everything after the first 8 bytes: 100 samples are 400 bytes of data, giving 450
        // here and a file of 458.
        u32(4 + (8 + 18) + (8 + 4) + 8 + dataBytes);
        header.append("WAVE", 4);
        header.append("fmt ", 4);
        u32(18);
        u16(3); // WAVE_FORMAT_IEEE_FLOAT
        u16(1);
        u32(MeetingPreparedAudio::kSampleRate);
        u32(MeetingPreparedAudio::kSampleRate * 4);
        u16(4);
        u16(32);
        // Length of the format extension, here none; this field makes the chunk 18 bytes instead
        // of 16.
        u16(0);
        header.append("fact", 4); // required beside a non-PCM format
        u32(4);
        u32(quint32(samples));
        header.append("data", 4);
        u32(dataBytes);
        write(header);
    }
    void write(const QByteArray& bytes)
    {
        if (m_file.write(bytes) != bytes.size())
            fail();
    }
    [[noreturn]] void fail()
    {
        throw VelmorandineError::unknownError(QStringLiteral("could not write the playback file: ") +
                                              m_file.errorString());
    }

    QFile m_file;
    QByteArray m_bytes;
    qint64 m_samples = 0;
};

void checkStop(const std::stop_token& stop)
{
    // Thrown rather than returned, so that a stop takes the same cleanup path in `decode` as an
    // error.
    if (stop.stop_requested())
        throw CancellationError();
}

QString waveformPathBeside(const QString& recordingFile)
{
    // The name is fixed, so the cache goes with the folder and fits one recording in each.
    return QFileInfo(recordingFile).dir().filePath(QLatin1String(MeetingPreparedAudio::kWaveformFileName));
}

} // namespace

MeetingPreparedAudio MeetingPreparedAudio::decode(const QString& source, const QString& folder, std::stop_token stop,
                                                  const std::function<void(qint64)>& onChunk)
{
    const QString target = QDir(folder).filePath(QLatin1String(MeetingPlaybackFolder::kFilePrefix) +
                                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                                 QLatin1String(MeetingPlaybackFolder::kFileSuffix));
    bool created = false;
    try {
        // Opened before the writer, so a source that can't be opened leaves no file behind.
        OggOpusReader::Incremental reader(source);
        FloatWavWriter writer(target);
        // Set only after the writer has created the file. If creation failed because the path was
        // taken, the handler below must not delete what is there.
        created = true;
        checkStop(stop);
        qint64 total = 0;
        std::vector<float> peaks;
        float peak = 0;
        int inWindow = 0;
        for (;;) {
            const std::vector<float> samples = reader.readAvailable(kReadBytes);
            if (!samples.empty()) {
                writer.append(samples);
                total += qint64(samples.size());
                for (const float sample : samples) {
                    peak = std::max(peak, std::fabs(sample));
                    // The window count runs on across chunks, so the peaks don't depend on how the
                    // reader divides the stream.
                    if (++inWindow == kPeakWindow) {
                        peaks.push_back(peak);
                        peak = 0;
                        inWindow = 0;
                    }
                }
            }
            if (onChunk)
                onChunk(reader.bytesRead());
            // Tested before the stop, so a stop that arrives with the last chunk doesn't throw
            // away a finished decode.
            if (reader.atEOF())
                break;
            checkStop(stop);
        }
        // The rest that doesn't fill a window still gets its peak; a recording shorter than one
        // window has only this.
        if (inWindow > 0)
            peaks.push_back(peak);
        // The codec turns digital silence into stray steps of one 16-bit
        // level; a window no louder than that is silent.
        for (float& p : peaks)
            if (p <= kSilencePeak)
                p = 0;
        if (total <= 0)
            throw OggOpusReaderError::invalidStream(QStringLiteral("no audio samples"));
        // The sizes must be in the header before the path is returned, as a reader takes the
        // sample count from there.
        writer.finish();
        MeetingPreparedAudio prepared{target, double(total) / kSampleRate, waveformBars(peaks)};
        storeWaveform(prepared.waveform, source);
        return prepared;
    } catch (...) {
        // Reader and writer were destroyed on leaving the try block, so the file is already closed
        // here.
        if (created)
            QFile::remove(target);
        throw;
    }
}

QCoro::Task<std::optional<MeetingPreparedAudio>> MeetingPreparedAudio::prepare(SerialExecutor& executor,
                                                                               MeetingPlaybackFolder& folder,
                                                                               QString source, std::stop_token stop)
{
    // Source and stop token are copied into the task, but the folder is held by reference and must
    // outlive it.
    auto decoding = executor.run([&folder, source, stop]() -> std::optional<MeetingPreparedAudio> {
        QString reason;
        const std::optional<QString> files = folder.prepare(&reason);
        if (!files) {
            logErrorMessage("[MeetingPlayback] no private folder for playback files:", reason);
            return std::nullopt;
        }
        try {
            std::optional<MeetingPreparedAudio> prepared = decode(source, *files, stop);
            // The decoder's chunks are freed; the review shows next and
            // stays open, with no other give-back before the window closes.
            FreedMemory::returnToSystem();
            return prepared;
        } catch (const CancellationError&) {
            // A cancelled preparation gives no result, like a failed one, but isn't logged.
            FreedMemory::returnToSystem();
            return std::nullopt;
        } catch (const std::exception& error) {
            logMessageWithError(
                QStringLiteral("[MeetingPlayback] couldn't prepare %1 for playback").arg(QFileInfo(source).fileName()),
                &error);
            FreedMemory::returnToSystem();
            return std::nullopt;
        }
    });
    std::optional<MeetingPreparedAudio> result = co_await std::move(decoding);
    co_return result;
}

std::optional<std::vector<double>> MeetingPreparedAudio::cachedWaveform(const QString& recordingFile)
{
    QByteArray bytes;
    try {
        // A missing, unreadable or oversized file simply means that there is no cache.
        bytes = readFileContents(waveformPathBeside(recordingFile), kMaxWaveformBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.isEmpty())
        return std::nullopt;
    std::vector<double> bars;
    bars.reserve(std::size_t(array.size()));
    for (const QJsonValue& value : array) {
        // One entry that isn't a number rejects the whole cache, as dropping it would shift the
        // bars after it.
        if (!value.isDouble())
            return std::nullopt;
        const double v = value.toDouble();
        bars.push_back(std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0));
    }
    return bars;
}

std::vector<double> MeetingPreparedAudio::waveformBars(const std::vector<float>& peaks, int count)
{
    const qint64 p = qint64(peaks.size());
    if (p == 0 || count <= 0)
        return {};
    // With fewer peaks than bars wanted, each peak gets one bar and the result is shorter than
    // `count`.
    const qint64 n = std::min<qint64>(p, count);
    std::vector<double> bars(std::size_t(n), 0.0);
    double loudest = 0;
    for (qint64 i = 0; i < n; ++i) {
        // Neighbouring ranges share their boundary, so every peak is used once: 10 peaks in 4 bars
        // split at 0, 2, 5, 7 and 10.
        const qint64 start = i * p / n;
        const qint64 end = std::max(start + 1, (i + 1) * p / n);
        float raw = 0;
        for (qint64 k = start; k < end; ++k)
            raw = std::max(raw, peaks[std::size_t(k)]);
        bars[std::size_t(i)] = double(raw);
        loudest = std::max(loudest, double(raw));
    }
    // Scaled to the loudest bar, with a floor that keeps quiet ones visible: with a loudest of
    // 0.5, 0.25 becomes 0.5 and 0.01 becomes 0.06 instead of 0.02. An entirely silent recording
    // skips this and keeps zeros.
    if (loudest > 0)
        for (double& bar : bars)
            bar = std::min(1.0, std::max(0.06, bar / loudest));
    return bars;
}

void MeetingPreparedAudio::storeWaveform(const std::vector<double>& bars, const QString& recordingFile)
{
    QJsonArray array;
    for (const double bar : bars)
        array.append(bar);
    try {
        // Written atomically, so a reader doesn't meet a half-written array.
        writeFileAtomically(waveformPathBeside(recordingFile), QJsonDocument(array).toJson(QJsonDocument::Compact));
    } catch (const std::exception&) {
        // A cache: the bars come again with the next preparation.
    }
}

void MeetingPreparedAudio::removeFile(const QString& path)
{
    // The result is ignored: a file that is already gone is no error.
    QFile::remove(path);
}

} // namespace velm
