#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

class SerialExecutor;

/// The private folder of the playback files: a folder of its own inside the
/// per-user runtime folder, never a link or another user's. Files a previous
/// run left there are removed once, before the first new one is made. One
/// per process. Any thread.
class MeetingPlaybackFolder {
public:
    static constexpr auto kFolderName = "meeting-playback";
    static constexpr auto kFilePrefix = "meeting-playback-";
    static constexpr auto kFileSuffix = ".wav";

    /// `runtimeFolder` empty: the process's runtime folder.
    explicit MeetingPlaybackFolder(QString runtimeFolder = {});

    /// The checked folder, swept the first time; none, with the reason,
    /// when it cannot be used.
    std::optional<QString> prepare(QString* reason = nullptr);
    /// How many leftover files the sweep removed (for tests and the log).
    int sweptFiles() const;

private:
    QString m_runtimeFolder;
    std::once_flag m_sweep;
    int m_swept = 0;
};

/// A finished meeting's audio decoded for playback: a 32-bit float, 16 kHz,
/// mono WAV file of its own, its length and its bar waveform (at most 200
/// bars, 0.06...1 of the loudest, all 0 for digital silence). Whoever holds
/// it owns the file until a playback engine takes it over.
struct MeetingPreparedAudio {
    static constexpr int kSampleRate = 16000;
    static constexpr int kPeakWindow = 8000;
    /// Source bytes decoded at a time: about 5 s of a meeting's audio, so
    /// that one chunk's samples stay well under a megabyte.
    static constexpr std::size_t kReadBytes = 4096;
    static constexpr int kBarCount = 200;
    static constexpr float kSilencePeak = 1.0f / 32768.0f;
    static constexpr auto kWaveformFileName = "waveform.json";
    /// waveform.json is a few kilobytes; anything far larger is no cache of ours.
    static constexpr qint64 kMaxWaveformBytes = 1 << 20;

    QString path;
    double duration = 0;
    std::vector<double> waveform;

    /// Decodes `source` (output.ogg) into a new file in `folder`, writes the
    /// bars into waveform.json beside the source and returns the result.
    /// Checks `stop` before decoding and after every read of kReadBytes; on any
    /// failure, a cancellation (CancellationError) included, the new file is
    /// gone and the error is thrown. `onChunk` hears the source bytes read
    /// after each read. Blocks: not on the main thread.
    static MeetingPreparedAudio decode(const QString& source, const QString& folder, std::stop_token stop = {},
                                       const std::function<void(qint64)>& onChunk = {});
    /// `decode` on `executor` into the folder's files; none on failure
    /// (logged, except a cancellation).
    static QCoro::Task<std::optional<MeetingPreparedAudio>>
    prepare(SerialExecutor& executor, MeetingPlaybackFolder& folder, QString source, std::stop_token stop = {});

    /// The bars of waveform.json beside `recordingFile`; none when it is
    /// missing, too large, not a non-empty array of numbers. Values are
    /// clamped to 0...1 (NaN counts as 0). Any thread.
    static std::optional<std::vector<double>> cachedWaveform(const QString& recordingFile);
    /// Peaks of half-second windows as at most `count` bars.
    static std::vector<double> waveformBars(const std::vector<float>& peaks, int count = kBarCount);
    /// Writes the bars atomically; failures are ignored (it is a cache).
    static void storeWaveform(const std::vector<double>& bars, const QString& recordingFile);
    static void removeFile(const QString& path);
};

} // namespace velm
