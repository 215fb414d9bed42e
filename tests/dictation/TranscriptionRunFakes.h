/*
 * Stands in for what surrounds a TranscriptionRun, so that tests can script what the run is told
 * and read back what it did. FakeRunHost answers the run from public fields and appends its model
 * loads, progress and failures to lists, while ScriptedTranscriber plays the speech engine and
 * numbers requests by arrival. Both wait on nextTurn() at scripted points, so a run suspends and
 * resumes through the event loop instead of finishing in one go. A test sets the fields before it
 * starts a run, and a Qt event loop must be turning for the waits to end.
 */
#pragma once

#include "dictation/TranscriptionRun.h"

#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoroTimer>
#include <QTimer>

#include <functional>
#include <map>

namespace velm::test {

// Gives the event loop one turn: a zero timer fires only once control is back in the loop, so the
// caller is really suspended and other coroutines can go on meanwhile. The timer is a local, which
// the coroutine frame keeps alive until it fires.
inline QCoro::Task<void> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

/// The engine and the application around the run, scripted.
class FakeRunHost final : public TranscriptionRunHost {
public:
    DictationModeInfo activeMode() const override { return mode; }
    std::optional<Model> voiceModel(const QString& id) const override
    {
        auto found = models.find(id);
        return found == models.end() ? std::nullopt : std::optional(found->second);
    }
    bool cloudModelsAllowed() const override { return cloudAllowed; }
    bool boolSetting(const QString& key) const override { return settings.value(key, false); }
    QString selectedDeviceID() const override { return QStringLiteral("usb-mic"); }
    QCoro::Task<QJsonObject> renderPromptContext(const DictationModeInfo& m) override
    {
        co_return QJsonObject{{QStringLiteral("mode"), m.name}};
    }
    QString realtimeTranscriptText() const override { return realtimeText; }
    bool realtimeTranscriptCoversRecording() const override { return realtimeCoversRecording; }
    QCoro::Task<std::optional<SpeechSegments>> shortClipSegments(std::vector<float>) override
    {
        // Counted before the wait and before a scripted failure, so a pass that throws counts as a
        // run too.
        ++shortClipRuns;
        co_await nextTurn();
        if (shortClipFails)
            throw std::runtime_error("model broke");
        std::optional<SpeechSegments> copy = shortClip;
        co_return copy;
    }
    QCoro::Task<std::optional<SpeechSegments>> speechSegments(const std::vector<float>&) override
    {
        co_await nextTurn();
        if (segmentationFails)
            throw std::runtime_error("segmentation broke");
        std::optional<SpeechSegments> copy = speech; // `co_return member;` would move it out
        co_return copy;
    }
    QCoro::Task<SilencePass> silenceRemovalSegments(const std::vector<float>&) override
    {
        // Called before the first suspension, while the run still holds just what it held when it
        // asked for the pass; the memory test measures here.
        if (onSilencePass)
            onSilencePass();
        co_await nextTurn();
        SilencePass copy = silencePass;
        co_return copy;
    }
    QStringList settingsVocabulary() const override { return {QStringLiteral("Velmo")}; }
    QCoro::Task<QStringList> interfaceTexts() override { co_return QStringList{QStringLiteral("Inbox")}; }
    void scheduleVoiceModelUnload() override { ++unloadsScheduled; }
    QCoro::Task<void> loadConformerModel(const QString& id) override
    {
        conformerLoads.push_back(id);
        co_await nextTurn();
        if (conformerLoadFails)
            throw std::runtime_error("no conformer");
    }
    QCoro::Task<std::vector<RecordingSegment>> diarize(std::vector<float>, std::vector<RecordingSegment> s) override
    {
        for (auto& segment : s)
            segment.speaker = 1;
        co_return s;
    }
    // Trimming makes the filter's work visible: the raw text keeps its outer blanks and the
    // delivered text does not.
    QCoro::Task<QString> postFilter(QString text) override { co_return text.trimmed(); }
    std::shared_ptr<RecordingSession> dictationSession() const override { return session; }
    void reportFailure(std::exception_ptr error) override { failures.push_back(describeFailure(error)); }
    void reportStreamedTextKept(std::exception_ptr error) override
    {
        streamedTextKept.push_back(describeFailure(error));
    }
    void postProgress(int percent) override { progress.push_back(percent); }
    qint64 nowMs() const override { return now; }

    DictationModeInfo mode;
    std::map<QString, Model> models;
    bool cloudAllowed = true;
    QHash<QString, bool> settings;
    QString realtimeText;
    bool realtimeCoversRecording = false;
    std::optional<SpeechSegments> shortClip;
    bool shortClipFails = false;
    int shortClipRuns = 0;
    std::optional<SpeechSegments> speech;
    bool segmentationFails = false;
    SilencePass silencePass;
    /// Called as the silence pass begins.
    std::function<void()> onSilencePass;
    std::shared_ptr<RecordingSession> session;
    int unloadsScheduled = 0;
    std::vector<QString> conformerLoads;
    bool conformerLoadFails = false;
    // Not filled by the host: the test fixture appends the text a run returns, so a run that
    // returns no value leaves no entry.
    std::vector<QString> delivered;
    std::vector<QString> failures;
    std::vector<QString> streamedTextKept;
    std::vector<int> progress;
    qint64 now = 1'700'000'000'000;
};

/// Answers each request from a script; keeps what it was asked.
class ScriptedTranscriber final : public VoiceModelTranscriber {
public:
    QCoro::Task<VoiceModelResult> transcribe(VoiceModelRequest request) override
    {
        // The index is the request's place in `requests`, so clearing that list between runs
        // starts the numbering at 0 again. Clear it only while nothing is in flight, since the
        // answer looks its request up by this index.
        const int index = int(requests.size());
        requests.push_back(std::move(request));
        if (onRequest)
            onRequest(requests.back());
        maxInFlight = std::max(maxInFlight, ++inFlight);
        const int turns = turnsToAnswer ? turnsToAnswer(index) : 1;
        for (int turn = 0; turn < turns; ++turn)
            co_await nextTurn();
        --inFlight;
        // Looked up afresh by index: a request that arrived during the waits may have made the
        // vector move its elements, and a reference taken before them would dangle.
        if (answer)
            co_return answer(requests[index], index);
        co_return VoiceModelResult{QStringLiteral("hello world"), {}, nullptr};
    }
    std::function<VoiceModelResult(const VoiceModelRequest&, int index)> answer;
    /// Called as each request arrives, before it is answered.
    std::function<void(const VoiceModelRequest&)> onRequest;
    /// Event-loop turns until request `index` is answered (1 when unset).
    std::function<int(int index)> turnsToAnswer;
    int inFlight = 0;
    int maxInFlight = 0;
    std::vector<VoiceModelRequest> requests;
};

inline Model makeModel(const QString& id, EngineType engine)
{
    Model model;
    model.id = id;
    model.engine = engine;
    return model;
}

} // namespace velm::test
