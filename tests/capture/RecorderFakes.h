#pragma once

#include "audio/OpusOggStreamEncoder.h"
#include "audio/RecorderPorts.h"
#include "audio/WavFile.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QDir>

#include <QCoroTask>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace velm::test {

namespace detail {
// Turns the outcome of a task into plain variables of the caller. The exception is kept rather
// than thrown, and `done` is set last on both paths, so once it is true either the value or the
// error is there. The pointers must stay valid until then.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error, bool* done)
{
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
// A separate overload, since there is no `std::optional<void>` to fill.
inline QCoro::Task<void> settle(QCoro::Task<void> task, std::exception_ptr* error, bool* done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

/// Runs the event loop until the task ends; rethrows its error. (The
/// library's own blocking wait never returns when the task throws.)
template <typename T>
T runToEnd(QCoro::Task<T> task)
{
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without its task object. The locals it writes to live until `done` is set, because the loop
    // below doesn't leave earlier.
    detail::settle<T>(std::move(task), &value, &error, &done);
    // There is no time limit; a task that never ends keeps the test here.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
    // Always filled at this point: without an error, `settle` has stored the result.
    return std::move(*value);
}
inline void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    std::exception_ptr error;
    detail::settle(std::move(task), &error, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
}

/// A dictation session writing real files in a folder on its own serial writer.
class FileRecordingSession final : public RecorderSession {
public:
    FileRecordingSession(QString folder, RecordingAudioFormat format)
        : m_folder(std::move(folder)), m_format(format), m_writer(QStringLiteral("session-writer"))
    {
    }
    RecordingAudioFormat audioFormat() const override { return m_format; }
    void appendOggSamples(std::vector<float> samples, std::function<void()> completion) override
    {
        // The samples move into the job, so the caller is free at once; the lambda is `mutable` so
        // that they can be moved on into the encoder.
        m_writer.post([this, samples = std::move(samples), completion = std::move(completion)]() mutable {
            std::lock_guard lock(m_mutex);
            // A late write is counted but still carried out. Tests check that this count stays 0.
            if (m_finished)
                ++m_writesAfterFinish;
            // Created with the first samples, on the writer, so the recording thread doesn't pay
            // for opening the file.
            if (!m_encoder)
                m_encoder = std::make_unique<OpusOggStreamEncoder>(16000, oggPath());
            m_encoder->append(std::move(samples));
            ++m_writes;
            if (completion)
                completion();
        });
    }
    void appendWavSamples(std::vector<float> samples, std::function<void()> completion) override
    {
        m_writer.post([this, samples = std::move(samples), completion = std::move(completion)] {
            {
                std::lock_guard lock(m_mutex);
                if (m_finished)
                    ++m_writesAfterFinish;
                // Each chunk is added to the same file, which is how timed flushes end up as one
                // recording.
                writeWavFile(samples, wavPath(), WavFileOperation::append);
                ++m_writes;
                // Kept for WAV sessions only; `chunkSizes` stays empty for Ogg.
                m_sizes.push_back(samples.size());
            }
            if (completion)
                completion();
        });
    }
    void finishOpusStream(std::function<void()> completion) override
    {
        // Queued behind all earlier appends, so samples handed over before the finish are written
        // before it and don't count as late.
        m_writer.post([this, completion = std::move(completion)] {
            {
                std::lock_guard lock(m_mutex);
                if (m_encoder) {
                    // An encoder error is logged and goes no further: the session still counts as
                    // finished and the completion still runs, so nobody waits for it in vain.
                    try {
                        m_encoder->finish();
                    } catch (const std::exception& error) {
                        logError("Failed to finish opus stream: ", error);
                    }
                    m_encoder.reset();
                }
                // Set without an encoder too, as for a WAV session or a recording with no samples.
                m_finished = true;
                ++m_finishes;
            }
            if (completion)
                completion();
        });
    }

    QString wavPath() const { return QDir(m_folder).filePath(QStringLiteral("output.wav")); }
    QString oggPath() const { return QDir(m_folder).filePath(QStringLiteral("output.ogg")); }
    // The counts wait for the writes queued so far: the recorder's stop
    // returns once the samples are handed over, before they are written.
    int writes() const
    {
        settle();
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    int finishes() const
    {
        settle();
        std::lock_guard lock(m_mutex);
        return m_finishes;
    }
    int writesAfterFinish() const
    {
        settle();
        std::lock_guard lock(m_mutex);
        return m_writesAfterFinish;
    }
    std::vector<size_t> chunkSizes() const
    {
        settle();
        std::lock_guard lock(m_mutex);
        return m_sizes;
    }
    /// Waits until every write queued so far has run.
    void settle() const
    {
        // The writer runs its jobs in order, so when this one runs all earlier ones are done. The
        // reference to the local promise is valid because the wait lasts until the job has used
        // it.
        std::promise<void> ran;
        auto future = ran.get_future();
        m_writer.post([&ran] { ran.set_value(); });
        future.wait();
    }
    /// The writer waits at its next job until `releaseWriter`, as a slow
    /// disk would hold it.
    void holdWriter()
    {
        // Works once per session: `m_held` starts out true and nothing sets it again, so after
        // `releaseWriter` a further hold passes straight through.
        m_writer.post([this] {
            std::unique_lock lock(m_holdMutex);
            // The predicate makes a release count even if it comes before the job gets to run.
            m_holdReleased.wait(lock, [this] { return !m_held; });
        });
    }
    void releaseWriter()
    {
        {
            std::lock_guard lock(m_holdMutex);
            m_held = false;
        }
        m_holdReleased.notify_all();
    }

private:
    QString m_folder;
    RecordingAudioFormat m_format;
    mutable std::mutex m_mutex;
    std::unique_ptr<OpusOggStreamEncoder> m_encoder;
    int m_writes = 0;
    int m_finishes = 0;
    int m_writesAfterFinish = 0;
    bool m_finished = false;
    std::vector<size_t> m_sizes;
    std::mutex m_holdMutex;
    std::condition_variable m_holdReleased;
    bool m_held = true;
    // Declared last and so destroyed first, while the mutexes, the encoder and the counters its
    // jobs use still exist. It is mutable because the const counters post a job to wait for.
    mutable SerialExecutor m_writer;
};

class FakeSessionRegistry final : public RecorderSessionRegistry {
public:
    // Hands out a shared pointer, so a test can register the next session while a stop still holds
    // the previous one.
    std::shared_ptr<RecorderSession> dictation() const override { std::lock_guard l(m); return session; }
    void setDictationMicActive(bool active) override { micActive = active; }
    void set(std::shared_ptr<RecorderSession> s) { std::lock_guard l(m); session = std::move(s); }
    std::atomic<bool> micActive{false};

private:
    mutable std::mutex m;
    std::shared_ptr<RecorderSession> session;
};

class FakeModes final : public RecorderModeSource {
public:
    bool useSystemAudio() const override { return systemAudio; }
    std::optional<PlaybackSuppression> playbackBehavior() const override { return behavior; }
    QString defaultPlaybackBehavior() const override { return QStringLiteral("pause"); }
    std::atomic<bool> systemAudio{false};
    std::optional<PlaybackSuppression> behavior;
};

class FakeDevices final : public RecorderAudioDevices {
public:
    // Copies: QCoro moves out of a co_returned lvalue.
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override
    {
        co_return std::optional<VLAudioDevice>(active);
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override { co_return std::optional<uint32_t>(defaultId); }
    std::vector<VLAudioDevice> inputDevices() const override { return list; }
    // Counts a suppression and returns a token whose `onRestore` counts the restore; equal counts
    // mean that playback was given back each time. `keepPlaying` suppresses nothing, so it gives
    // no token and isn't counted. The token points back to this object, which has to outlive it.
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression behavior) override
    {
        if (behavior == PlaybackSuppression::keepPlaying)
            return nullptr;
        ++suppressions;
        auto token = std::make_shared<PlaybackSuppressionToken>();
        token->onRestore = [this] { ++restores; };
        return token;
    }
    // Active, default and listed device share the id 1, so any way of choosing a device leads to
    // the same one until a test changes a field.
    std::optional<VLAudioDevice> active = VLAudioDevice{1, QStringLiteral("Desk microphone"), QStringLiteral("desk")};
    std::optional<uint32_t> defaultId = 1;
    std::vector<VLAudioDevice> list{{1, QStringLiteral("Desk microphone"), QStringLiteral("desk")}};
    int suppressions = 0;
    int restores = 0;
};

class FakeDisplaySleep final : public DisplaySleepGuard {
public:
    // A flag and not a count: one `allowDisplaySleep` releases any number of earlier calls.
    void preventDisplaySleep() override { held = true; }
    void allowDisplaySleep() override { held = false; }
    bool held = false;
};

class FakeAppState final : public RecorderApplicationState {
public:
    RecordingState recordingState() const override { return state; }
    void setPendingSilentMicWarning(std::optional<SilentMicWarning> warning) override { pending = warning; }
    RecordingState state = RecordingState::recording;
    std::optional<SilentMicWarning> pending;
};

class FakeWaveForm final : public WaveFormState {
public:
    bool isShown() const override { return shown; }
    void setWaveForm(std::vector<int> levels) override
    {
        ++updates;
        last = std::move(levels);
    }
    std::atomic<bool> shown{false};
    int updates = 0;
    std::vector<int> last;
};

// Holds a single handler. A second `subscribe` replaces the first, and `unsubscribe` clears
// whichever is set without looking at the id.
class FakeSystemAudioHub final : public SystemAudioHub {
public:
    QCoro::Task<QUuid> subscribe(std::function<void(const std::vector<float>&)> onBuffer) override
    {
        std::lock_guard lock(m);
        handler = std::move(onBuffer);
        id = QUuid::createUuid();
        co_return id;
    }
    QCoro::Task<void> unsubscribe(QUuid) override
    {
        std::lock_guard lock(m);
        handler = nullptr;
        co_return;
    }
    void deliver(const std::vector<float>& samples)
    {
        // The handler is copied under the lock and called outside it, so it may call back into the
        // hub without a deadlock. A delivery already past the copy can therefore still reach a
        // handler that was just unsubscribed.
        std::function<void(const std::vector<float>&)> h;
        {
            std::lock_guard lock(m);
            h = handler;
        }
        if (h)
            h(samples);
    }
    bool subscribed() const { std::lock_guard lock(m); return bool(handler); }

private:
    mutable std::mutex m;
    std::function<void(const std::vector<float>&)> handler;
    QUuid id;
};

} // namespace velm::test
