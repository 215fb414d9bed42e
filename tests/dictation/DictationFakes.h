/*
 * Scripted implementations of the ports DictationEngine depends on, so a test can drive loading,
 * recording and transcription without a microphone or real waiting. A test sets public fields to
 * choose an outcome, lets the engine call in, then reads counters, logs and saved arguments. Where
 * a fake has a gate, its coroutine stops there until the test sets the event, which makes
 * overlapping calls repeatable. FakeRecorder looks up the current session in the registry it was
 * given, and a stop puts the delivered samples there. Gates and registry are borrowed and must
 * outlive their use.
 */
#pragma once

#include "dictation/DictationEngine.h"
#include "dictation/DictationPorts.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSessionRegistry.h"
#include "processing/RunnerLeaseManager.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/OneShotEvent.h"
#include "util/UserDefaults.h"

#include <QCoroTimer>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace velm::test {

/// Time that passes only when the engine sleeps; each sleep still yields one
/// main-loop turn so queued handlers run between the checks.
class FakeClock final : public DictationClock {
public:
    qint64 nowMs() const override { return m_now; }
    QCoro::Task<void> sleep(int milliseconds) override
    {
        // The time moves before the callback runs, so onSleep sees the moment the sleep ends:
        // sleep(500) from the start value calls it with 1'000'500.
        m_now += milliseconds;
        ++sleeps;
        if (onSleep)
            onSleep(m_now);
        // A zero timer fires on a turn of the event loop, so the coroutine really suspends.
        // Returning at once would starve queued handlers while the engine polls.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
    }
    qint64 m_now = 1'000'000;
    int sleeps = 0;
    std::function<void(qint64)> onSleep;
};

/// Writes its "microphone" into the session's WAV file at the stop.
class FakeRecorder final : public DictationRecorder {
public:
    explicit FakeRecorder(RecordingSessionRegistry& sessions) : m_sessions(sessions) {}
    QCoro::Task<void> startRecording() override
    {
        log.push_back("recorder.start");
        // The log entry is already made while the start hangs here, so a test can wait for it and
        // then act on a start that has not finished.
        if (startGate)
            co_await startGate->wait();
        // Read after the gate, so a test can still decide on the failure while the start is
        // pending. `started` then keeps its old value.
        if (failStart)
            throw std::runtime_error("no microphone");
        started = true;
    }
    QCoro::Task<void> stopRecording() override
    {
        log.push_back("recorder.stop");
        if (onStop)
            onStop();
        // Without a session, or with nothing delivered, no samples are written. `recorded` is not
        // emptied here, so a second stop writes the same samples again unless the test clears it.
        if (auto session = m_sessions.dictation(); session && !recorded.empty())
            session->writeWaveSamples(recorded);
        co_return;
    }
    QCoro::Task<void> abortRecording() override
    {
        log.push_back("recorder.abort");
        // An abort resets the flag but a normal stop leaves it set, so `started` tells that a
        // start succeeded, not that recording is still running.
        started = false;
        co_return;
    }
    QCoro::Task<bool> hasSlowInputStart() override { co_return slowStart; }
    bool isInputLive() const override { return inputLive.load(); }
    void setLiveSampleSink(SampleSink sink) override
    {
        // The mutex guards the three live sinks against a swap while deliver copies them on
        // another thread.
        std::lock_guard lock(m_mutex);
        liveSink = std::move(sink);
    }
    void setLiveLongFormSink(SampleSink sink) override
    {
        std::lock_guard lock(m_mutex);
        longFormSink = std::move(sink);
    }
    void setLiveVocabSink(SampleSink sink) override
    {
        std::lock_guard lock(m_mutex);
        vocabSink = std::move(sink);
    }
    QCoro::Task<std::vector<float>> readSamplesFromFile(QString path) override
    {
        // Logged before the failure check, so the attempt shows up even when the read throws.
        log.push_back("recorder.readFile " + path);
        if (failRead)
            throw std::runtime_error("not an audio file");
        co_return fileSamples;
    }
    void setMicrophoneBufferCallback(SampleSink callback) override { microphoneCallback = std::move(callback); }
    void setSystemBufferCallback(SampleSink) override {}
    void setMixedBufferCallback(SampleSink) override {}
    void dropOpusStreamEncoder() override { encoderAttached = false; }
    void attachOpusStreamEncoder() override
    {
        // A failed attach leaves encoderAttached as it was.
        if (failEncoder)
            throw std::runtime_error("encoder");
        encoderAttached = true;
    }
    QCoro::Task<std::optional<QByteArray>> takeRecordedOpusAudio(bool) override
    {
        // Taking the audio detaches the encoder, and the empty result means there is no Opus data,
        // whatever was recorded.
        encoderAttached = false;
        co_return std::nullopt;
    }
    /// Audio arriving from the microphone.
    /// Runs at the start of the stop, before it first waits.
    std::function<void()> onStop;
    void deliver(const std::vector<float>& samples)
    {
        recorded.insert(recorded.end(), samples.begin(), samples.end());
        // The sinks are copied under the lock and called without it: a sink that installs or
        // clears a live sink would otherwise lock the non-recursive mutex twice. In return, a sink
        // swapped out just after the copy can still receive this one buffer.
        SampleSink sinks[3];
        {
            std::lock_guard lock(m_mutex);
            sinks[0] = liveSink;
            sinks[1] = vocabSink;
            sinks[2] = longFormSink;
        }
        for (const auto& sink : sinks)
            if (sink)
                sink(samples);
        if (microphoneCallback)
            microphoneCallback(samples);
    }

    std::vector<QString> log;
    std::vector<float> recorded;
    OneShotEvent* startGate = nullptr;
    bool failStart = false;
    bool failEncoder = false;
    bool slowStart = false;
    bool started = false;
    bool encoderAttached = false;
    std::atomic<bool> inputLive{false};
    SampleSink liveSink;
    SampleSink vocabSink;
    SampleSink longFormSink;
    SampleSink microphoneCallback;
    std::vector<float> fileSamples;
    bool failRead = false;

private:
    RecordingSessionRegistry& m_sessions;
    std::mutex m_mutex;
};

class FakeModes final : public DictationModeSource {
public:
    DictationModeInfo activeMode() const override { return mode; }
    std::optional<Model> voiceModel(const QString& id) const override
    {
        auto found = models.find(id);
        return found == models.end() ? std::nullopt : std::optional<Model>(found->second);
    }
    bool cloudModelsDisabled() const override { return cloudDisabled; }
    // Models count as ready unless listed, so even an id that was never added is ready.
    bool isModelReady(const Model& model) const override { return !notReady.contains(model.id); }
    void add(QString id, EngineType engine, bool opus = false)
    {
        Model model;
        model.id = id;
        model.engine = engine;
        model.supportsOpus = opus;
        // Adding an id again replaces its earlier entry.
        models[id] = model;
    }
    DictationModeInfo mode;
    std::map<QString, Model> models;
    std::set<QString> notReady;
    bool cloudDisabled = false;
};

struct FakeLoadedModel final : LoadedVoiceModel {
    explicit FakeLoadedModel(QString id) : id(std::move(id)) {}
    QString id;
};

class FakeModelBackend final : public VoiceModelBackend {
public:
    QCoro::Task<std::shared_ptr<LoadedVoiceModel>> openWhisperModel(const Model& model) override
    {
        // Counted on entry, so calls still held at the gate are included. That is how a test sees
        // whether two callers started two opens.
        ++opens;
        // The id is copied before the wait because `model` is a reference and its object may be
        // gone when the gate opens.
        const QString id = model.id;
        if (gate)
            co_await gate->wait();
        if (failOpen)
            throw std::runtime_error("bad model file");
        co_return std::make_shared<FakeLoadedModel>(id);
    }
    QCoro::Task<void> loadConformerModel(const QString&) override
    {
        ++conformerLoads;
        co_return;
    }
    void unloadConformerModel() override { ++conformerUnloads; }
    int opens = 0;
    int conformerLoads = 0;
    int conformerUnloads = 0;
    bool failOpen = false;
    OneShotEvent* gate = nullptr;
};

/// Segments from a rule; counts its runs. Any thread.
class FakeVoiceActivity final : public VoiceActivityModel {
public:
    using Rule = std::function<std::vector<Segment>(const std::vector<float>&)>;
    explicit FakeVoiceActivity(Rule rule) : m_rule(std::move(rule)) {}
    std::vector<Segment> segments(const std::vector<float>& samples) override
    {
        ++runs;
        // The exchange clears the flag in the same atomic step, so one setting fails one run even
        // if several threads call at once. The failed run is counted too.
        if (failNext.exchange(false))
            throw std::runtime_error("model failed");
        return m_rule(samples);
    }
    std::vector<float> speechSamples(const std::vector<float>& samples, const std::vector<Segment>& segments,
                                     int) override
    {
        // Segment bounds are sample indexes, cut to whole numbers. The end is limited to the
        // buffer: with 16000 samples, {4000, 20000} yields the 12000 samples from 4000 on. The
        // start is not limited, so a rule must return starts inside the buffer and not after the
        // end.
        std::vector<float> out;
        for (const auto& s : segments)
            out.insert(out.end(), samples.begin() + long(s.start),
                       samples.begin() + long(std::min<double>(s.end, double(samples.size()))));
        return out;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> failNext{false};

private:
    Rule m_rule;
};

class FakeVoiceActivityFactory final : public VoiceActivityFactory {
public:
    std::unique_ptr<VoiceActivityModel> create(const Parameters& parameters) override
    {
        // Failed creations are counted as well, and their parameters are kept.
        ++creations;
        lastParameters = parameters;
        if (fail)
            return nullptr;
        // Without a rule the whole input is one speech segment: 16000 samples give {0, 16000}. The
        // rule is copied into the model, so changing it later does not affect models already made.
        return std::make_unique<FakeVoiceActivity>(rule ? rule : [](const std::vector<float>& s) {
            return std::vector<VoiceActivityModel::Segment>{{0.0, double(s.size())}};
        });
    }
    std::atomic<int> creations{0};
    Parameters lastParameters;
    bool fail = false;
    FakeVoiceActivity::Rule rule;
};

class FakeStreams final : public DictationStreams {
public:
    QCoro::Task<void> start(const Model& model, QStringList words) override
    {
        log.push_back("streams.start " + model.id);
        keywords = words;
        ++starts;
        co_return;
    }
    // The id picks the behaviour: "rt-a" streams in real time, "rt-kwa" does so and also takes
    // keywords, and an id without the "rt-" prefix does neither.
    bool streamsRealtime(const Model& model) const override { return model.id.startsWith("rt-"); }
    bool usesKeywords(const Model& model) const override { return model.id.startsWith("rt-kw"); }
    void prepare(const Model& model) override { log.push_back("streams.prepare " + model.id); }
    // Counts samples, not calls, and stays out of the log, so feeding does not disturb checks on
    // the order of the logged calls.
    void feed(const std::vector<float>& samples) override { fed += samples.size(); }
    QCoro::Task<bool> finishSessions() override
    {
        log.push_back("streams.finish");
        co_return lost;
    }
    void closeSessions() override { log.push_back("streams.close"); }
    void beginRecording() override { ++begins; }
    void clearResults() override { log.push_back("streams.clearResults"); }
    void clearAccumulated() override { ++accumulatedClears; }
    QCoro::Task<void> cancelLocalStartup() override
    {
        log.push_back("streams.cancelLocal");
        co_return;
    }
    QCoro::Task<bool> stopLocalStream() override
    {
        log.push_back("streams.stopLocal");
        co_return localStream;
    }
    std::vector<QString> log;
    QStringList keywords;
    int starts = 0;
    std::size_t fed = 0;
    bool lost = false;
    bool localStream = false;
    int begins = 0;
    int accumulatedClears = 0;
};

/// Delivers "transcript" once its gate opens.
class FakeRun final : public DictationRun {
public:
    QCoro::Task<std::optional<QString>> run(std::vector<float> samples, std::optional<QString> fieldText, bool fromFile,
                                            std::stop_token) override
    {
        ++runs;
        // The arguments are saved before the gate, so a test can inspect them while the run is
        // still pending. The stop token is ignored: cancelling does not release a run held at the
        // gate.
        sampleCount = samples.size();
        lastFieldText = fieldText;
        lastFromFile = fromFile;
        if (onRun)
            onRun();
        if (gate)
            co_await gate->wait();
        co_return QStringLiteral("transcript");
    }
    DictationEngine* engine = nullptr;
    OneShotEvent* gate = nullptr;
    std::function<void()> onRun;
    int runs = 0;
    std::size_t sampleCount = 0;
    std::optional<QString> lastFieldText;
    // Starts as true, so that a false seen by a test must have been written by a run.
    bool lastFromFile = true;
};

} // namespace velm::test
