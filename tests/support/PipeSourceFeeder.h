#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class QThread;

namespace velm::test {

/// Feeds a PulseAudio pipe source (16-bit mono) in real time, 20 ms at a
/// time: queued samples when there are some, silence otherwise (the pipe
/// source itself has no clock).
class PipeSourceFeeder {
public:
    explicit PipeSourceFeeder(const QString& fifoPath, int sampleRate = 16000);
    ~PipeSourceFeeder();
    PipeSourceFeeder(const PipeSourceFeeder&) = delete;
    PipeSourceFeeder& operator=(const PipeSourceFeeder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    /// Any thread.
    void play(const std::vector<int16_t>& samples);
    /// Whether queued samples are still to be written. Any thread.
    bool isPlaying() const;

private:
    void run();

    int m_fd = -1;
    size_t m_blockSamples = 320;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::deque<int16_t> m_queue;
    QThread* m_thread = nullptr;
};

/// `text` spoken by espeak-ng, as 16-bit mono samples at `sampleRate`
/// (resampled with sox); the intermediate files go into `folder`. Empty when
/// either tool fails.
std::vector<int16_t> synthesiseSpeech(const QString& folder, const QString& text, int sampleRate = 16000);

} // namespace velm::test
