/*
 * Holds the state of a dictation that other parts observe: recording state, result texts,
 * transcription progress and the loaded model. State changes, final text and clearing are posted
 * to a later main-loop turn, while realtime text and the preresult change in the caller's turn.
 * Streams feed text through publishRealtimeText() until a final result during the stop latches it,
 * and deliverResult() hands over the finished text unless its stop token was triggered.
 * resetForNewRecording() reopens that latch and withdraws a pending model unload, so it belongs
 * before the next recording's text arrives.
 */
#include "dictation/DictationEngine.h"

#include "history/RecordingSessionRegistry.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <algorithm>

namespace velm {

const char* DictationModelError::what() const noexcept
{
    return m_kind == Kind::couldNotLocateModel ? "couldNotLocateModel" : "couldNotLoadModel";
}

DictationEngine::DictationEngine(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_vadQueue(std::make_unique<SerialExecutor>(QStringLiteral("com.quennaford.velmorandine.sileroVADQueue"))),
      m_preprocessingQueue(
          std::make_unique<SerialExecutor>(QStringLiteral("com.quennaford.velmorandine.preprocessing")))
{
    m_deps.defaults->registerDefaults({
        {QString::fromLatin1(kEnableSilenceRemoval), true},
        {QString::fromLatin1(kEnableShortClipSilenceGate), true},
        {QString::fromLatin1(kEnableDynamicNormalization), false},
        {QString::fromLatin1(kVoiceModelActiveDelay), 60.0},
    });
    m_unloadTimer.setSingleShot(true);
    connect(&m_unloadTimer, &QTimer::timeout, this, [this] {
        // The engine goes in as a parameter, not a capture: a coroutine copies its parameters into
        // its own frame, while captures would die with this temporary lambda. The QPointer reads
        // null if the engine is already gone.
        [](QPointer<DictationEngine> engine) -> QCoro::Task<void> {
            if (engine)
                co_await engine->unloadVoiceModel();
        }(this);
    });
    // Takes effect only once the event loop runs; until then currentState() still returns
    // initializing.
    setState(RecordingState::ready);
    if (m_deps.notifications)
        m_deps.notifications->addObserver(notifications::activeTranscribeProgressUpdate, this,
                                          [this](const Notification& note) { onProgressNotification(note.object); });
}

// Shuts down from the sources inwards: stop tokens, recorder callbacks and streams first, the
// strands last, so that late audio finds no destroyed strand. The strands are reset by hand
// because the live detector and decoders are declared after them and would otherwise be destroyed
// before them.
DictationEngine::~DictationEngine()
{
    m_unloadStop.request_stop();
    m_streamStartup.request_stop();
    m_deps.recorder->setMicrophoneBufferCallback({});
    m_deps.recorder->setSystemBufferCallback({});
    m_deps.recorder->setMixedBufferCallback({});
    // The recorder outlives the engine and its capture thread may still
    // deliver (a quit as a dictation starts): the silence detector's sink
    // posts to the strand destroyed below. Clearing waits for a delivery
    // under way.
    m_deps.recorder->setLiveSampleSink({});
    m_deps.recorder->setLiveVocabSink({});
    m_deps.recorder->setLiveLongFormSink({});
    if (m_deps.streams)
        m_deps.streams->closeSessions();
    // The strands finish their queued work before the models go.
    m_vadQueue.reset();
    m_preprocessingQueue.reset();
}

void DictationEngine::setState(RecordingState state)
{
    // Always a later turn, also on the main thread: a caller that sets and
    // reads in one turn still sees the previous state.
    postTo(this, [this, state] {
        // Set before the signal and the notification, so a listener that calls currentState()
        // reads the new value.
        m_currentState = state;
        emit currentStateChanged(state);
        if (m_deps.notifications)
            m_deps.notifications->post(notifications::whisperStateChange, QVariant::fromValue(int(state)));
    });
}

void DictationEngine::setResultText(const QString& text)
{
    postTo(this, [this, text] {
        m_resultText = text;
        emit resultTextChanged(text);
    });
}

// Applies at once, unlike setResultText(). A preresult set in the same turn after clearResults()
// is therefore wiped when the posted clearing runs.
void DictationEngine::setPreresultText(const QString& text)
{
    m_preresultText = text;
    emit preresultTextChanged(text);
}

void DictationEngine::clearResults()
{
    postTo(this, [this] {
        m_resultText.clear();
        m_preresultText.clear();
        // Without this, publishRealtimeText() would go on dropping everything after an earlier
        // final result.
        m_realtimeFinalReceived = false;
        emit resultTextChanged({});
        emit preresultTextChanged({});
    });
}

void DictationEngine::resetForNewRecording()
{
    postTo(this, [this] {
        m_resultText.clear();
        m_preresultText.clear();
        m_isStoppingRealtimeRecording = false;
        m_realtimeFinalReceived = false;
        m_realtimeAudioLost = false;
        m_unloadTimer.stop();
        // A stop source cannot be rearmed. The old one is triggered first, which reaches tokens
        // already handed out, then replaced so that the next unload starts with an untriggered
        // one.
        m_unloadStop.request_stop();
        m_unloadStop = {};
        m_targetTranscribeProgress = 0;
        m_activeTranscribeProgress = 0;
        emit resultTextChanged({});
        emit preresultTextChanged({});
        emit activeTranscribeProgressChanged(0);
    });
}

// True means only that no cancel had come by the time of the call; the posted turn checks again
// and may still drop the text.
bool DictationEngine::deliverResult(const QString& text, std::stop_token cancelled)
{
    if (cancelled.stop_requested()) {
        logDebug("[WhisperState] Dictation cancelled; result dropped");
        return false;
    }
    emit resultReady(text);
    postTo(this, [this, text, cancelled] {
        // A cancel may come between the early paste and this turn.
        if (cancelled.stop_requested())
            return;
        m_resultText = text;
        emit resultTextChanged(text);
        emit resultDelivered(text);
    });
    return true;
}

void DictationEngine::markRealtimeFinalReceived()
{
    if (m_isStoppingRealtimeRecording)
        m_realtimeFinalReceived = true;
}

void DictationEngine::publishRealtimeText(const QString& confirmed, const QString& hypothesis, bool finalResult)
{
    // Once the final result of the stop is in, later results change nothing.
    if (m_realtimeFinalReceived)
        return;
    // Latched after the check above, so the final text itself still gets shown. A final result
    // outside the stop does not latch, and streaming continues.
    if (finalResult && m_isStoppingRealtimeRecording)
        m_realtimeFinalReceived = true;
    if (m_resultText != confirmed) {
        m_resultText = confirmed;
        emit resultTextChanged(m_resultText);
    }
    if (m_preresultText != hypothesis) {
        m_preresultText = hypothesis;
        emit preresultTextChanged(m_preresultText);
    }
}

void DictationEngine::shutdown()
{
    m_unloadTimer.stop();
    m_unloadStop.request_stop();
    if (m_loadTask)
        m_loadTask.reset();
    m_loadedModel.reset();
    // Gives up only the engine's share; a holder from loadedVoiceModel() keeps the model alive.
    m_whisperContext.reset();
}

void DictationEngine::onProgressNotification(const QVariant& object)
{
    bool isInt = object.typeId() == QMetaType::Int || object.typeId() == QMetaType::LongLong;
    // Anything but an integer counts as 0. A target below the current progress never moves it
    // back, since the timer stops on its first tick.
    int target = isInt ? object.toInt() : 0;
    m_targetTranscribeProgress = std::min(target, 100);
    logMessage("Progress value updated:", object.toString());
    postTo(this, [this] {
        auto timer = std::make_unique<QTimer>();
        QTimer* raw = timer.get();
        connect(raw, &QTimer::timeout, this, [this, raw] {
            if (m_activeTranscribeProgress < m_targetTranscribeProgress) {
                stepTranscribeProgress();
                return;
            }
            raw->stop();
            // Deleted later: this lambda belongs to the timer.
            QMetaObject::invokeMethod(
                this, [this, raw] { std::erase_if(m_progressTimers, [raw](const auto& t) { return t.get() == raw; }); },
                Qt::QueuedConnection);
        });
        raw->start(100);
        m_progressTimers.push_back(std::move(timer));
    });
}

void DictationEngine::stepTranscribeProgress()
{
    // Steps shrink as the target nears: from 0 towards 100 the gap of 100 gives 5, then 95 / 20
    // gives 4, and below 20 it is 1. The caller ensures a positive gap, so the step never
    // overshoots.
    int gap = m_targetTranscribeProgress - m_activeTranscribeProgress;
    int step = gap < 20 ? 1 : (gap < 100 ? gap / 20 : 5);
    m_activeTranscribeProgress += step;
    emit activeTranscribeProgressChanged(m_activeTranscribeProgress);
}

bool DictationEngine::isLongRunningDictation() const
{
    auto session = m_deps.sessions->dictation();
    if (!session || m_currentState != RecordingState::recording)
        return false;
    // A session without a start time counts as 0 ms elapsed, hence not long-running; exactly 30000
    // ms is not enough either.
    qint64 started = session->startedAt().value_or(0);
    qint64 elapsed = started ? m_deps.clock->nowMs() - started : 0;
    return elapsed > 30000;
}

} // namespace velm
