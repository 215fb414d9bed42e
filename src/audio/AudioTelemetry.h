#pragma once

#include <QMap>
#include <QString>

#include <atomic>
#include <exception>

namespace velm {

/// Counters of what happened to the capture engine; never reset. Any thread.
class AudioTelemetry {
public:
    void recordDeviceChange();
    void recordError(const std::exception& error);
    void recordRecoveryAttempt() { ++m_recoveryAttempts; }

    qint64 deviceChanges() const { return m_deviceChanges; }
    qint64 errorCount() const { return m_errorCount; }
    qint64 recoveryAttempts() const { return m_recoveryAttempts; }

    /// The six counters by name.
    QMap<QString, qint64> metrics() const;
    /// `metrics()` as one line: ["bufferOverruns": 0, ...].
    static QString describe(const QMap<QString, qint64>& metrics);

private:
    std::atomic<qint64> m_bufferUnderruns{0};
    std::atomic<qint64> m_bufferOverruns{0};
    std::atomic<qint64> m_deviceChanges{0};
    std::atomic<qint64> m_errorCount{0};
    std::atomic<qint64> m_recoveryAttempts{0};
    std::atomic<qint64> m_conversionErrors{0};
};

/// Bounds the samples waiting between the real-time thread and processing.
/// `shouldAccept` runs on the real-time thread: atomics only, no logging.
class AudioBackpressureManager {
public:
    explicit AudioBackpressureManager(qint64 maxBufferSize = 160000) : m_maxBufferSize(maxBufferSize) {}

    qint64 maxBufferSize() const { return m_maxBufferSize.load(std::memory_order_relaxed); }
    /// Only while nothing is accepted (the stream stopped).
    void setMaxBufferSize(qint64 frames) { m_maxBufferSize.store(frames, std::memory_order_relaxed); }
    bool shouldAccept(qint64 frames)
    {
        qint64 current = m_currentBufferSize.load(std::memory_order_relaxed);
        if (current + frames > m_maxBufferSize.load(std::memory_order_relaxed)) {
            m_droppedSamples.fetch_add(frames, std::memory_order_relaxed);
            return false;
        }
        m_currentBufferSize.fetch_add(frames, std::memory_order_relaxed);
        return true;
    }
    void release(qint64 frames)
    {
        qint64 current = m_currentBufferSize.load(std::memory_order_relaxed);
        while (!m_currentBufferSize.compare_exchange_weak(current, std::max<qint64>(0, current - frames))) {
        }
    }
    void recordDrop(qint64 frames) { m_droppedSamples.fetch_add(frames, std::memory_order_relaxed); }
    void resetCurrent() { m_currentBufferSize.store(0); }
    qint64 currentBufferSize() const { return m_currentBufferSize.load(); }
    qint64 droppedSamples() const { return m_droppedSamples.load(); }

private:
    std::atomic<qint64> m_maxBufferSize;
    std::atomic<qint64> m_currentBufferSize{0};
    std::atomic<qint64> m_droppedSamples{0};
};

} // namespace velm
