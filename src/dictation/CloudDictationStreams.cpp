/*
 * Sends microphone samples to the cloud socket manager chosen by the model's id and turns the
 * managers' callbacks into published realtime text. prepare() picks the target, start() installs
 * callbacks and opens the sessions, and feed() goes by m_active alone, so prepare() has to run
 * before the first samples. Results are posted to the main thread, pass through m_results and
 * leave by m_deps.publish. Posted work and coroutines that can outlive the object hold a weak copy
 * of m_alive and test it before they touch members.
 */
#include "dictation/CloudDictationStreams.h"

#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "util/Logger.h"
#include "util/MainThread.h"

namespace velm {

namespace {
const QString kDeepgramPrefix = QStringLiteral("vl-deepgram-");
const QString kScribeID = QStringLiteral("vl-elevenlabs-scribe");
} // namespace

CloudDictationStreams::CloudDictationStreams(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

CloudDictationStreams::~CloudDictationStreams()
{
    *m_alive = false;
    // The managers are raw pointers used here, so they must still exist when this object goes.
    // Their callbacks capture `this` and are therefore removed.
    for (auto* manager : {m_deps.deepgram, m_deps.deepgramSystem}) {
        if (manager) {
            manager->updateHandler = nullptr;
            manager->onUnexpectedDisconnect = nullptr;
        }
    }
    if (m_deps.elevenLabs) {
        m_deps.elevenLabs->updateHandler = nullptr;
        m_deps.elevenLabs->onUnexpectedDisconnect = nullptr;
        m_deps.elevenLabs->onTerminalServerError = nullptr;
    }
}

// The id's prefix decides whether this is a Deepgram model; an explicit modelID then wins over the
// rest of the id. The prefix has 12 characters, so mid(12) keeps what follows it. An id equal to
// the bare prefix gives an empty name, yet the optional is set and the model still counts as
// Deepgram.
std::optional<QString> CloudDictationStreams::deepgramModel(const Model& model)
{
    if (!model.id.startsWith(kDeepgramPrefix))
        return std::nullopt;
    if (model.modelID && !model.modelID->isEmpty())
        return *model.modelID;
    return model.id.mid(kDeepgramPrefix.size());
}

// Unlike deepgramModel() this compares the whole id, so an id with anything added after it is no
// Scribe model. An entry without a modelID gets the default name below.
std::optional<QString> CloudDictationStreams::scribeModel(const Model& model)
{
    if (model.id != kScribeID)
        return std::nullopt;
    if (model.modelID && !model.modelID->isEmpty())
        return *model.modelID;
    return QStringLiteral("scribe_v2_realtime");
}

bool CloudDictationStreams::streamsRealtime(const Model& model) const
{
    return deepgramModel(model) || scribeModel(model);
}

bool CloudDictationStreams::usesKeywords(const Model& model) const
{
    return deepgramModel(model).has_value();
}

void CloudDictationStreams::prepare(const Model& model)
{
    // Both fields come from the same test but live differently: closing or finishing the sessions
    // resets m_active, while m_provider stays until the next prepare(). A model of neither
    // provider sets both to none, and feed() then drops its samples.
    m_active = deepgramModel(model) ? Active::deepgram : (scribeModel(model) ? Active::elevenLabs : Active::none);
    m_provider = m_active == Active::deepgram
                     ? Provider::deepgram
                     : (m_active == Active::elevenLabs ? Provider::elevenLabs : Provider::none);
}

void CloudDictationStreams::clearResults()
{
    // Publishes what m_results holds after the clearing instead of blank strings, so the shown
    // text keeps in step with it.
    m_results.clearResults();
    if (m_deps.publish)
        m_deps.publish(m_results.text().resultText, m_results.text().preresultText, false);
}

void CloudDictationStreams::clearAccumulated()
{
    // Tests m_provider, not m_active, which may already be none after a close. With an empty
    // hypothesis no commit is requested, so no ignore is armed that could swallow a later, real
    // commit. The ignore is armed before commit() so that the reply finds it set.
    if (m_provider == Provider::elevenLabs && !m_results.text().preresultText.isEmpty()) {
        // The server closes the pending hypothesis; that commit is then dropped.
        m_results.ignoreNextCommit();
        if (m_deps.elevenLabs)
            m_deps.elevenLabs->commit();
        logDebug("[WhisperState] clearRealtimeAccumulatedState \u2014 ElevenLabs commit sent");
    }
    std::weak_ptr<bool> alive = m_alive;
    // A later turn, so that results queued before the clear are cleared too.
    postToMain([this, alive] {
        if (!alive.lock())
            return;
        m_results.clearAccumulated();
        if (m_deps.publish)
            m_deps.publish({}, {}, false);
    });
}

// Only one manager gets the samples, and the system audio manager gets none from here.
void CloudDictationStreams::feed(const std::vector<float>& samples)
{
    // Before a session opens the managers buffer what they are given.
    if (m_active == Active::elevenLabs && m_deps.elevenLabs)
        m_deps.elevenLabs->sendAudio(samples);
    else if (m_active == Active::deepgram && m_deps.deepgram)
        m_deps.deepgram->sendAudio(samples);
}

// The keywords reach only the Deepgram road, which matches usesKeywords(). A failed connection
// does not reach the caller as an exception: both roads log it, close the sessions and return
// normally.
QCoro::Task<void> CloudDictationStreams::start(const Model& model, QStringList keywords)
{
    if (auto name = deepgramModel(model)) {
        auto starting = startDeepgram(*name, std::move(keywords));
        co_await std::move(starting);
    } else if (auto scribe = scribeModel(model)) {
        auto starting = startScribe(*scribe);
        co_await std::move(starting);
    }
}

// Opens the microphone session first and then, if wanted, the one for system audio; without a
// microphone manager the second part still runs. The parameters are taken by value because the
// coroutine uses them after it has been suspended.
QCoro::Task<void> CloudDictationStreams::startDeepgram(QString providerModel, QStringList keywords)
{
    std::weak_ptr<bool> alive = m_alive;
    DeepgramWebSocketManager* manager = m_deps.deepgram;
    if (manager) {
        // In place before the session opens, whereas updateHandler is set only once startSession()
        // has succeeded.
        manager->onUnexpectedDisconnect = [this, alive] {
            // Tested here and again in the posted call, because the object can be destroyed
            // between the two.
            if (alive.lock())
                postToMain([this, alive] {
                    if (alive.lock())
                        handleDisconnect(QStringLiteral("Deepgram"));
                });
        };
        auto fetchKey = m_deps.fetchKey;
        const QString language = m_deps.language ? m_deps.language() : QString();
        // Captures values and the manager but not `this`, and fetches a key each time it is
        // called. A coroutine lambda reads its captures from the closure, so the closure has to
        // live until the call has finished.
        BaseWebSocketManager::Opener opener = [fetchKey, manager, language, keywords,
                                               providerModel]() -> QCoro::Task<void> {
            auto fetching = fetchKey(QStringLiteral("deepgram/v1/key"));
            const QString key = co_await std::move(fetching);
            manager->openSession(key, language, keywords, false, 0, 1, providerModel);
        };
        try {
            auto starting = manager->startSession(opener);
            co_await std::move(starting);
        } catch (const std::exception& error) {
            // The object may have been destroyed during the wait, and closeSessions() uses its
            // members.
            if (!alive.lock())
                co_return;
            logErrorMessage(
                QStringLiteral("Could not connect websocket for deepgram %1").arg(QString::fromUtf8(error.what())));
            // Also resets m_active, so feed() passes on no more samples after a failed start.
            closeSessions();
            co_return;
        }
        if (!alive.lock())
            co_return;
        manager->updateHandler = [this, alive](const QString& text, const QList<RecordingSegment>& segments,
                                               bool isFinal) {
            postToMain([this, alive, text, segments, isFinal] {
                if (alive.lock())
                    handle(RealtimeResults::Source::deepgram, text, segments, isFinal);
            });
        };
    }
    // A missing useSystemAudio callback counts as no.
    if (!(m_deps.useSystemAudio && m_deps.useSystemAudio()) || !m_deps.deepgramSystem)
        co_return;
    QString key;
    // A failed key request here ends the microphone session opened above as well, since
    // closeSessions() closes every manager.
    try {
        auto fetching = m_deps.fetchKey(QStringLiteral("deepgram/v1/key"));
        key = co_await std::move(fetching);
    } catch (const std::exception& error) {
        if (!alive.lock())
            co_return;
        logErrorMessage(
            QStringLiteral("Could not connect websocket for deepgram %1").arg(QString::fromUtf8(error.what())));
        closeSessions();
        co_return;
    }
    if (!alive.lock())
        co_return;
    DeepgramWebSocketManager* system = m_deps.deepgramSystem;
    system->openSession(key, m_deps.language ? m_deps.language() : QString(), keywords, true, 1, 1, providerModel);
    // The source tag is what lets m_results tell this socket's text from the microphone's.
    system->updateHandler = [this, alive](const QString& text, const QList<RecordingSegment>& segments, bool isFinal) {
        postToMain([this, alive, text, segments, isFinal] {
            if (alive.lock())
                handle(RealtimeResults::Source::deepgramSystem, text, segments, isFinal);
        });
    };
}

QCoro::Task<void> CloudDictationStreams::startScribe(QString providerModel)
{
    std::weak_ptr<bool> alive = m_alive;
    ElevenLabsWebSocketManager* manager = m_deps.elevenLabs;
    if (!manager)
        co_return;
    manager->onUnexpectedDisconnect = [this, alive] {
        postToMain([this, alive] {
            if (alive.lock())
                handleDisconnect(QStringLiteral("ElevenLabs"));
        });
    };
    manager->onTerminalServerError = [this, alive](const QString& code, const QString& detail) {
        logErrorMessage(QStringLiteral("[ElevenLabs] Terminal server error '%1' \u2014 stopping recording. detail: %2")
                            .arg(code, detail));
        postToMain([this, alive] {
            if (!alive.lock())
                return;
            // The text so far is locked before the stop is requested, so the stop finds it already
            // settled.
            handleDisconnect(QStringLiteral("ElevenLabs"));
            // The recording is still transcribed, through the normal stop.
            if (m_deps.stopRecording)
                m_deps.stopRecording();
        });
    };
    auto fetchKey = m_deps.fetchKey;
    const QString language = m_deps.language ? m_deps.language() : QString();
    std::optional<QString> sessionLanguage;
    // Both "auto" and an empty setting leave sessionLanguage unset; "de" is passed on as "de".
    if (language != QStringLiteral("auto") && !language.isEmpty())
        sessionLanguage = language;
    // Without a manualCommits callback the inner test is false, so the server's voice activity
    // commits.
    const bool voiceActivityCommits = !(m_deps.manualCommits && m_deps.manualCommits());
    BaseWebSocketManager::Opener opener = [fetchKey, manager, sessionLanguage, providerModel,
                                           voiceActivityCommits]() -> QCoro::Task<void> {
        auto fetching = fetchKey(QStringLiteral("elevenlabs/v1/key"));
        const QString token = co_await std::move(fetching);
        manager->openSession(token, providerModel, sessionLanguage, voiceActivityCommits);
    };
    try {
        auto starting = manager->startSession(opener);
        co_await std::move(starting);
    } catch (const std::exception& error) {
        if (!alive.lock())
            co_return;
        logErrorMessage(
            QStringLiteral("Could not connect websocket for ElevenLabs %1").arg(QString::fromUtf8(error.what())));
        closeSessions();
        co_return;
    }
    if (!alive.lock())
        co_return;
    manager->updateHandler = [this, alive](const QString& text, const QList<RecordingSegment>& segments, bool isFinal) {
        postToMain([this, alive, text, segments, isFinal] {
            if (alive.lock())
                handle(RealtimeResults::Source::elevenLabs, text, segments, isFinal);
        });
    };
}

void CloudDictationStreams::handle(RealtimeResults::Source source, const QString& text,
                                   const QList<RecordingSegment>& segments, bool isFinal)
{
    // Asked again for each result, since the engine may have begun to stop since the last one;
    // apply() has to see the current state.
    m_results.setStopping(m_deps.isStopping && m_deps.isStopping());
    // Read before apply() so that publish gets true only for the result that changes the state.
    // The first final result goes from false to true and publishes true; a second finds wasFinal
    // already true and publishes false.
    const bool wasFinal = m_results.finalReceived();
    if (!m_results.apply(source, text, segments, isFinal))
        return;
    if (m_deps.publish)
        m_deps.publish(m_results.text().resultText, m_results.text().preresultText,
                       !wasFinal && m_results.finalReceived());
}

void CloudDictationStreams::handleDisconnect(const QString& provider)
{
    // Locks first and publishes after, so that the text shown is the locked one. The last argument
    // is false because a dropped connection is no final result.
    m_results.lockPreDropText(provider);
    if (m_deps.publish)
        m_deps.publish(m_results.text().resultText, m_results.text().preresultText, false);
}

QCoro::Task<bool> CloudDictationStreams::finishSessions()
{
    std::weak_ptr<bool> alive = m_alive;
    bool lost = false;
    // The casts give the three pointers one type, and a null pointer stays null. The managers are
    // awaited one after another, so the waits can add up. One that reports a loss does not cut
    // short the waits for the rest.
    for (BaseWebSocketManager* manager : {static_cast<BaseWebSocketManager*>(m_deps.deepgram),
                                          static_cast<BaseWebSocketManager*>(m_deps.deepgramSystem),
                                          static_cast<BaseWebSocketManager*>(m_deps.elevenLabs)}) {
        if (!manager)
            continue;
        auto waiting = manager->waitForReplay(3.0, 2.0);
        const bool managerLost = co_await std::move(waiting);
        // The pointers were copied into the list before the loop, so returning here touches no
        // member of a destroyed object.
        if (!alive.lock())
            co_return lost;
        lost = lost || managerLost;
    }
    // Reset only after the last wait, so feed() still forwards samples while the sessions finish.
    m_active = Active::none;
    co_return lost;
}

// Closes each manager present, whatever m_active says, since the microphone and system audio
// sessions can be open together. m_provider keeps its value for clearAccumulated().
void CloudDictationStreams::closeSessions()
{
    if (m_deps.deepgram)
        m_deps.deepgram->closeSession();
    if (m_deps.deepgramSystem)
        m_deps.deepgramSystem->closeSession();
    if (m_deps.elevenLabs)
        m_deps.elevenLabs->closeSession();
    m_active = Active::none;
}

} // namespace velm
