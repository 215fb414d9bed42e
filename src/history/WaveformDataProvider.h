#pragma once

#include "history/Recording.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class SerialExecutor;

/// Bar heights of a recording's audio for the playback bar's waveform: the
/// peak of each bar's stretch of samples, stretched between the 5th and the
/// 95th percentile onto 0.15 … 1.0. Requests are served one at a time on
/// the provider's own worker; the last result per file is remembered.
class WaveformDataProvider {
public:
    /// Every bar of a file that cannot be read, or of fewer than 4 bars.
    static constexpr float kUnreadableAmplitude = 0.05f;
    /// Every bar of a flat signal or of fewer samples than bars.
    static constexpr float kFlatAmplitude = 0.5f;

    WaveformDataProvider();
    ~WaveformDataProvider(); ///< Serves the requests already queued, then stops.
    WaveformDataProvider(const WaveformDataProvider&) = delete;
    WaveformDataProvider& operator=(const WaveformDataProvider&) = delete;

    /// `count` bar heights of the WAV file at `path`, from the cache when it
    /// holds as many for that path. The awaiting thread needs an event loop.
    /// Any thread; non-blocking.
    QCoro::Task<QList<float>> amplitudes(QString path, int count);
    /// The same for a recording's audio file, looked up on the worker
    /// (finding it may decode the recording's Ogg file).
    QCoro::Task<QList<float>> amplitudes(Recording recording, int count);

    /// Reads and computes without the cache, on the calling thread; logs one
    /// error line when the file cannot be read. Any thread.
    static QList<float> readAmplitudes(const QString& path, int count);

    /// Times the file was read since construction (the cache's misses).
    int readCount() const;

private:
    QList<float> serve(const QString& path, int count);
    std::optional<QList<float>> cachedAmplitudes(const QString& path, int count) const;

    /// Written on the worker; read on the caller's thread too, so a cached
    /// answer needs no round trip through the worker.
    QHash<QString, QList<float>> m_cache;
    mutable QMutex m_cacheMutex;
    std::atomic<int> m_reads{0};
    std::unique_ptr<SerialExecutor> m_executor; ///< Last: stops before the cache goes.
};

} // namespace velm
