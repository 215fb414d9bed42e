#pragma once

// Parts for driving a meeting transcriber in tests: a clock whose time the
// test moves, a scripted voice model, a crash reporter that keeps what it is
// given, and a real recording session whose output.ogg grows as the test
// writes audio through the project's own encoder.

#include "meeting/MeetingTranscriber.h"

#include "audio/OggOpusReader.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "processing/ProcessingQueue.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/MainThread.h"
#include "util/NameTagger.h"
#include "util/OneShotEvent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

namespace velm::test {

/// Time moves only when the test says so; sleepers wake on the event loop.
class ManualMeetingClock final : public MeetingClock {
public:
    double now() const override { return m_now; }
    QCoro::Task<> sleep(double seconds) override
    {
        auto event = std::make_shared<OneShotEvent>();
        m_sleepers.push_back({m_now + std::max(0.0, seconds), event});
        auto waiting = event->wait();
        co_await waiting;
    }
    /// Moves time on and wakes every sleeper whose time has come.
    void advance(double seconds)
    {
        m_now += seconds;
        std::vector<std::shared_ptr<OneShotEvent>> due;
        for (auto it = m_sleepers.begin(); it != m_sleepers.end();) {
            if (it->first <= m_now) {
                due.push_back(it->second);
                it = m_sleepers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& event : due)
            postToMain([event] { event->set(); });
    }
    /// Runs the event loop until the condition holds; whenever nothing
    /// happens for a moment and someone sleeps on this clock, time jumps to
    /// the earliest wake-up (never further than `step`). False when
    /// `maxSeconds` of fake time pass first.
    bool runUntil(const std::function<bool()>& condition, double maxSeconds, double step = 0.05)
    {
        const double limit = m_now + maxSeconds;
        QElapsedTimer idle;
        idle.start();
        while (m_now <= limit) {
            QCoreApplication::processEvents(); // wake-ups posted by the last jump
            if (condition())
                return true;
            if (m_sleepers.empty() || nextWakeUpIn() >= 1.0) {
                // Work on the strands takes real time: give it some before
                // a long jump (the drain's short polls may pass at once).
                if (waitUntil(condition, 20))
                    return true;
                if (m_sleepers.empty()) {
                    if (idle.elapsed() > 20000)
                        return false;
                    continue;
                }
            }
            advance(std::clamp(nextWakeUpIn(), 0.0, std::max(step, 0.0)));
            idle.restart();
        }
        return waitUntil(condition, 200);
    }

private:
    double nextWakeUpIn() const
    {
        double earliest = 1e18;
        for (const auto& sleeper : m_sleepers)
            earliest = std::min(earliest, sleeper.first);
        return earliest - m_now;
    }

    double m_now = 1.9e9;
    std::vector<std::pair<double, std::shared_ptr<OneShotEvent>>> m_sleepers;
};

/// One scripted answer of the voice model.
struct ScriptedAnswer {
    VoiceModelStageOutput output;
    std::optional<QString> error; ///< throw this instead
    double delaySeconds = 0;      ///< fake-clock time the answer takes
    bool never = false;           ///< never answer
};

/// The voice model, answering from a function of the request.
class ScriptedMeetingVoiceModel final : public MeetingVoiceModel {
public:
    using Script = std::function<ScriptedAnswer(const MeetingTranscriptionRequest&, int call)>;
    ScriptedMeetingVoiceModel(MeetingClock& clock, Script script) : m_clock(clock), m_script(std::move(script)) {}

    QCoro::Task<VoiceModelStageOutput> transcribe(MeetingTranscriptionRequest request) override
    {
        const int call = int(requests.size());
        requests.push_back(request);
        ++running;
        maxRunning = std::max(maxRunning, running);
        ScriptedAnswer answer = m_script(request, call);
        if (answer.never) {
            auto event = std::make_shared<OneShotEvent>();
            m_never.push_back(event);
            auto waiting = event->wait();
            co_await waiting;
        }
        if (answer.delaySeconds > 0) {
            auto sleeping = m_clock.sleep(answer.delaySeconds);
            co_await sleeping;
        }
        --running;
        if (answer.error)
            throw DomainError(QStringLiteral("ScriptedVoiceModel"), 7, *answer.error);
        co_return answer.output;
    }

    std::vector<MeetingTranscriptionRequest> requests;
    int running = 0;
    int maxRunning = 0;

private:
    MeetingClock& m_clock;
    Script m_script;
    std::vector<std::shared_ptr<OneShotEvent>> m_never;
};

/// Keeps every captured error's domain, code and description.
class RecordingCrashReporter final : public CrashReporter {
public:
    struct Captured {
        QString domain;
        int code = 0;
        QString description;
    };
    void start(const CrashReporterOptions&) override {}
    bool isStarted() const override { return true; }
    void captureError(const std::exception& error) override
    {
        std::lock_guard lock(m_mutex);
        if (const auto* e = dynamic_cast<const Error*>(&error))
            m_captured.push_back({e->domain(), e->code(), e->localizedDescription()});
        else
            m_captured.push_back({QStringLiteral("std"), 0, QString::fromUtf8(error.what())});
    }
    void addBreadcrumb(const QString&, const QString&) override {}
    void bindSpanToScope(std::shared_ptr<Span>) override {}
    void unbindSpanFromScope(const std::shared_ptr<Span>&) override {}
    std::shared_ptr<Span> scopeSpan() const override { return nullptr; }
    std::vector<Captured> captured() const
    {
        std::lock_guard lock(m_mutex);
        return m_captured;
    }
    std::vector<Captured> ofDomain(const QString& domain) const
    {
        std::vector<Captured> found;
        for (const auto& c : captured())
            if (c.domain == domain)
                found.push_back(c);
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Captured> m_captured;
};

class NoNameTagger final : public NameTagger {
public:
    bool containsName(const QString&) const override { return false; }
};

class FixedNames final : public MeetingNameSource {
public:
    QStringList names;
    int calls = 0;
    QStringList nameCandidates() override
    {
        ++calls;
        EXPECT_TRUE(isMainThread());
        return names;
    }
};

inline bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline QString sileroWeights()
{
    const QString path = QStringLiteral(VELMODIARIZE_TEST_DATA "/engines/for-tests-silero-v6.2.0-ggml.bin");
    return QFile::exists(path) ? path : QString();
}

/// A meeting recording on a temporary folder, written through the session's
/// own Ogg Opus stream, and a transcriber reading it.
class MeetingTranscriberTestBase : public ::testing::Test {
protected:
    std::shared_ptr<RecordingSession> makeSession()
    {
        RecordingSession::Options options;
        options.kind = RecordingSession::Kind::meeting;
        options.baseDirectory = dir.filePath("recordings");
        options.audioFormat = RecordingAudioFormat::ogg;
        options.initialMetadata.modeName = "Meeting";
        return std::make_shared<RecordingSession>(std::move(options), writer, nullptr, nullptr);
    }

    MeetingTranscriber::Config config(const QString& voiceModelID = QStringLiteral("whisper-small"))
    {
        MeetingTranscriber::Config c;
        c.mode.voiceModelID = voiceModelID;
        c.mode.language = QStringLiteral("en");
        c.vadModelPath = sileroWeights();
        return c;
    }

    std::shared_ptr<MeetingTranscriber> makeTranscriber(MeetingTranscriber::Config c, MeetingVoiceModel& model)
    {
        MeetingTranscriber::Dependencies deps{*session, model, queue, clock};
        deps.names = &names;
        deps.crashReporter = &reporter;
        deps.nameTagger = &tagger;
        deps.batchDiarizer = batchDiarizer;
        deps.aligner = aligner;
        deps.languageIdentifier = identifier;
        return MeetingTranscriber::create(std::move(c), deps);
    }

    /// Writes audio into the session in steps of 0.5 s; `afterStep` runs
    /// after each step has reached the file.
    void writeAudio(const std::vector<float>& audio, const std::function<void()>& afterStep = {})
    {
        for (std::size_t at = 0; at < audio.size(); at += 8000) {
            const std::size_t end = std::min(audio.size(), at + 8000);
            session->writeMeetingChunk(std::vector<float>(audio.begin() + long(at), audio.begin() + long(end)));
            session->waitForWrites();
            if (afterStep)
                afterStep();
        }
    }
    void finishFile()
    {
        bool done = false;
        session->finishOpusStream([&done] { done = true; });
        session->waitForWrites();
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    QString oggPath() const { return QDir(*session->folderPath()).filePath("output.ogg"); }

    TempDir dir;
    RecordingMetadataWriter writer;
    std::shared_ptr<RecordingSession> session = makeSession();
    ProcessingQueue queue;
    ManualMeetingClock clock;
    FixedNames names;
    RecordingCrashReporter reporter;
    NoNameTagger tagger;
    MeetingBatchDiarizer* batchDiarizer = nullptr;
    MeetingForcedAligner* aligner = nullptr;
    MeetingLanguageIdentifier* identifier = nullptr;
};

/// Runs a task to its end while moving the fake clock.
template <typename T> T finishWithClock(ManualMeetingClock& clock, QCoro::Task<T> task, double maxSeconds = 600)
{
    std::optional<T> value;
    [](QCoro::Task<T> task, std::optional<T>& value) -> QCoro::Task<> { value.emplace(co_await task); }(std::move(task),
                                                                                                        value);
    EXPECT_TRUE(clock.runUntil([&] { return value.has_value(); }, maxSeconds, 0.5));
    return value ? std::move(*value) : T{};
}

inline void finishWithClock(ManualMeetingClock& clock, QCoro::Task<> task, double maxSeconds = 600)
{
    bool done = false;
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await task;
        done = true;
    }(std::move(task), done);
    EXPECT_TRUE(clock.runUntil([&] { return done; }, maxSeconds, 0.5));
}

} // namespace velm::test
