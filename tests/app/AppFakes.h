/*
 * Stands in for the recording engine and the two environments around it, so tests need no
 * microphone, model or window. A test sets public fields as the answers it wants and afterwards
 * reads the logs and counters the fakes filled. Gates suspend the engine's start, load and stream
 * restart, so a test can act while one is under way. The engine's loadModel and the readiness
 * environment's default share the id "voice", which is how a load comes to satisfy the readiness
 * check.
 */
#pragma once

#include "app/ModelReadiness.h"
#include "app/RecordingEngine.h"
#include "app/RecordingEnvironment.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <stdexcept>

namespace velm::test {

/// Lets a test hold a fake operation until it says so.
class Gate : public QObject {
    Q_OBJECT
public:
    bool held = false;
    // Clears held before the signal, so a coroutine that resumes and passes again is not stopped a
    // second time.
    void open()
    {
        held = false;
        emit opened();
    }
    // Goes straight through unless held. A waiter looks at held just once and then resumes only on
    // the signal, so a test must call open() and not merely reset the field.
    QCoro::Task<void> pass()
    {
        if (held)
            co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();
};

class FakeDictationEngine : public RecordingEngine {
public:
    RecordingState state = RecordingState::ready;
    bool starting = false;
    bool stopRequested = false;
    bool longRecording = false;
    bool failStart = false;
    std::optional<QString> loaded;
    Gate startGate;
    Gate loadGate;
    Gate restartGate;
    QStringList calls;
    int loads = 0;

    RecordingState currentState() const override { return state; }
    // The other methods assign state directly, so a "setState" entry in the log comes from the
    // code under test.
    void setState(RecordingState newState) override
    {
        calls << QStringLiteral("setState");
        state = newState;
    }
    bool isStartingRecording() const override { return starting; }
    bool isStopRequestedDuringStart() const override { return stopRequested; }
    void setStopRequestedDuringStart(bool requested) override { stopRequested = requested; }
    bool isLongRecording() const override { return longRecording; }
    int progress() const override { return 0; }
    QCoro::Task<void> startRecording() override
    {
        calls << QStringLiteral("start");
        starting = true;
        // Forgets an earlier request, so a stop meant for this start has to be requested while it
        // waits at the gate.
        stopRequested = false;
        co_await startGate.pass();
        // Cleared before the failure is thrown, so a failed start does not look as if it were
        // still running. The state then keeps its old value.
        starting = false;
        if (failStart)
            throw std::runtime_error("microphone busy");
        state = RecordingState::recording;
    }
    QCoro::Task<void> stopRecording(const QString&) override
    {
        calls << QStringLiteral("stop");
        // Stays at processing; a test that needs a later state has to set it.
        state = RecordingState::processing;
        co_return;
    }
    QCoro::Task<void> cancelRecording() override
    {
        calls << QStringLiteral("cancel");
        state = RecordingState::ready;
        co_return;
    }
    QCoro::Task<void> restartRealtimeStreaming() override
    {
        // Logged before the gate and with the model loaded at that moment, so the entry shows
        // whether the load came first. With no model it is "restartStreams " and nothing after it.
        calls << QStringLiteral("restartStreams ") + loaded.value_or(QString());
        co_await restartGate.pass();
    }
    std::optional<QString> loadedModel() const override { return loaded; }
    QCoro::Task<void> loadModel() override
    {
        // Counts loads begun, including one still held at the gate; the old model stays in place
        // until the gate opens.
        ++loads;
        co_await loadGate.pass();
        loaded = QStringLiteral("voice");
    }
};

class FakeRecordingEnvironment : public RecordingEnvironment {
public:
    QStringList calls;
    // Keeps just the latest setting for each name, not the history.
    QMap<QString, bool> shortcuts;
    bool microphoneAuthorized = true;
    int authorizationQueries = 0;
    std::optional<FrontmostContext> frontmost;
    Mode active;
    QMap<QString, Mode> urlModes;
    QMap<QString, Mode> appModes;
    QString lastSelected = QStringLiteral("default");
    bool viewEnabled = true;
    bool agentSessions = false;
    std::optional<QString> selection;
    QString clipboard;
    QStringList alerts;

    bool isMicrophoneAuthorized() override
    {
        ++authorizationQueries;
        return microphoneAuthorized;
    }
    void startMicrophone(bool claim) override { calls << (claim ? "mic claim" : "mic prewarm"); }
    QCoro::Task<std::optional<FrontmostContext>> frontmostApplication() override { co_return frontmost; }
    QCoro::Task<std::optional<QString>> selectedText() override { co_return selection; }
    Mode activeMode() override { return active; }
    std::optional<Mode> modeForURL(const QString& url) override
    {
        // Checks first because operator[] on a QMap that is not const would insert a default mode
        // for an unknown address.
        return urlModes.contains(url) ? std::optional(urlModes[url]) : std::nullopt;
    }
    std::optional<Mode> modeForApplication(const QString& name) override
    {
        return appModes.contains(name) ? std::optional(appModes[name]) : std::nullopt;
    }
    QString lastSelectedModeKey() override { return lastSelected; }
    void activateMode(const QString& key, bool) override
    {
        calls << "activate " + key;
        // Changes only the key; the other fields of the active mode stay as the test set them.
        active.key = key;
    }
    void setShortcutActive(const QString& name, bool on) override { shortcuts[name] = on; }
    bool recordingViewEnabled() override { return viewEnabled; }
    void presentRecordingView() override { calls << QStringLiteral("window"); }
    void showRecorderPill() override { calls << QStringLiteral("pill"); }
    void closeRecordingWindow() override { calls << QStringLiteral("close"); }
    void setModeChangeShown(bool shown) override { calls << (shown ? "switcher on" : "switcher off"); }
    bool hasActiveAgentSessions() override { return agentSessions; }
    void setWasAgentModeAtRecordingStart(bool) override {}
    void focusAgentReply() override { calls << QStringLiteral("agent focus"); }
    void cancelAgentSend() override { calls << QStringLiteral("agent cancel"); }
    void prefetchPasteContext() override { calls << QStringLiteral("prefetch"); }
    QString recentClipboardText(double) override { return clipboard; }
    void endVocabularySession(const QString&) override {}
    void preloadRealtimeConnection(const Mode& mode, bool) override { calls << "preload " + mode.voiceModelID; }
    void showCriticalAlert(const QString& message, const QString& text) override { alerts << message + ": " + text; }
};

class FakeReadinessEnvironment : public ModelReadinessEnvironment {
public:
    ActiveVoiceModel voice{QStringLiteral("voice"), false, true};
    bool needsLanguageModel = false;
    // Null means the load succeeds.
    std::exception_ptr languageModelError;
    QStringList downloads;
    QStringList alerts;
    int languageLoads = 0;

    ActiveVoiceModel activeVoiceModel() override { return voice; }
    void showModelDownloadWindow(const QString& id) override { downloads << id; }
    bool needsLocalLanguageModel() override { return needsLanguageModel; }
    QCoro::Task<void> loadLanguageModelForDictation() override
    {
        // Counted before the error is raised, so failed attempts count too. The exception is
        // thrown inside the coroutine and reaches the caller when it awaits the task.
        ++languageLoads;
        if (languageModelError)
            std::rethrow_exception(languageModelError);
        co_return;
    }
    void showCriticalAlert(const QString& message, const QString& text) override { alerts << message + ": " + text; }
};

} // namespace velm::test
