/*
 * Routes a dictation's recorded audio to an on-device stream and brings its live text back to the
 * main thread. prepare picks the route before audio arrives, feed buffers or forwards the samples,
 * and start opens the stream and hands it the buffer. The stream calls back to decode windows, to
 * check for speech and to report text, which applyUpdate stores and publishes. m_feedMutex covers
 * the route, buffer, stream and generation, while m_text is left to the main thread.
 * stopLocalStream detaches the stream first and then waits for it to end.
 */
#include "dictation/LocalDictationStreams.h"

#include "dictation/LiveSilenceDetector.h"
#include "util/Logger.h"
#include "util/MainThread.h"

#include <algorithm>

namespace velm {

namespace {
// isParakeet compares whole ids, case included, so a further model takes the Parakeet path only
// when its exact id is listed here.
const QStringList kParakeetModels = {QStringLiteral("nvidia_parakeet-v2_476MB"),
                                     QStringLiteral("nvidia_parakeet-v3_494MB"),
                                     QStringLiteral("nvidia_parakeet-ja_483MB")};
} // namespace

bool LocalDictationStreams::isParakeet(const QString& id)
{
    return kParakeetModels.contains(id);
}

LocalDictationStreams::LocalDictationStreams(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

LocalDictationStreams::~LocalDictationStreams()
{
    *m_alive = false;
    // feed holds this mutex while it yields, so the stream is not released here in the middle of a
    // yield.
    std::lock_guard lock(m_feedMutex);
    m_stream.reset();
}

bool LocalDictationStreams::streamsRealtime(const Model& model) const
{
    return model.id == QLatin1String(kCohereTranscribeModelID) || isParakeet(model.id);
}

bool LocalDictationStreams::hasStream() const
{
    std::lock_guard lock(m_feedMutex);
    return bool(m_stream);
}

// A cloud model counts as absent while cloud models are disabled, so callers need to test only for
// an empty result.
std::optional<Model> LocalDictationStreams::usableModel(const QString& id) const
{
    auto model = m_deps.modes->voiceModel(id);
    if (model && model->isCloud() && m_deps.modes->cloudModelsDisabled())
        return std::nullopt;
    return model;
}

// Has to run before the first feed: with Kind::none and no stream, feed drops the samples.
// Clearing the buffer keeps an earlier recording's audio out of the next stream. m_stream is left
// alone, so one that is still open goes on receiving audio.
void LocalDictationStreams::prepare(const Model& model)
{
    std::lock_guard lock(m_feedMutex);
    m_pending.clear();
    m_kind = model.id == QLatin1String(kCohereTranscribeModelID) ? Kind::conformer
                                                                 : (isParakeet(model.id) ? Kind::parakeet : Kind::none);
}

void LocalDictationStreams::feed(const std::vector<float>& samples)
{
    std::lock_guard lock(m_feedMutex);
    if (m_stream)
        m_stream->yield(samples);
    else if (m_kind == Kind::conformer)
        m_pending.insert(m_pending.end(), samples.begin(), samples.end());
    // A Parakeet recording takes no live audio: it is transcribed after the stop.
}

// The model passed in only selects the path; both starts read the voice model id again from the
// active mode. The keywords are not used.
QCoro::Task<void> LocalDictationStreams::start(const Model& model, QStringList)
{
    if (model.id == QLatin1String(kCohereTranscribeModelID))
        startConformerStream();
    else if (isParakeet(model.id))
        startParakeet();
    co_return;
}

ConformerStreamSettings LocalDictationStreams::streamSettings(const DictationModeInfo& mode,
                                                              const std::optional<Model>& model) const
{
    ConformerStreamSettings settings;
    settings.modelId = mode.voiceModelID;
    settings.language = providerLanguageCode(mode.language);
    // Without a usable model or a language lookup the list stays empty, and the decode callback
    // then passes on no candidates.
    if (model && m_deps.supportedLanguages) {
        QStringList languages = m_deps.supportedLanguages(*model);
        languages.removeAll(QStringLiteral("auto"));
        languages.sort();
        settings.languages = languages;
    }
    return settings;
}

void LocalDictationStreams::startConformerStream()
{
    const DictationModeInfo mode = m_deps.modes->activeMode();
    const std::optional<Model> model = usableModel(mode.voiceModelID);
    ConformerStreamSettings settings = streamSettings(mode, model);
    if (!m_deps.conformer) {
        logErrorMessage("Cohere realtime streaming is not available on this system");
        // Resetting the kind makes feed discard further audio; otherwise it would pile up for a
        // stream that never opens.
        std::lock_guard lock(m_feedMutex);
        m_pending.clear();
        m_kind = Kind::none;
        return;
    }

    std::weak_ptr<bool> alive = m_alive;
    auto transcribe = m_deps.transcribeWindow;
    auto snapshot = m_deps.vocabularySnapshot;
    const QStringList candidates = settings.languages;
    // The callback captures copies instead of this, so a pass that is still running does not touch
    // a destroyed object. Captures are read before the wait; after it only locals are used.
    settings.decode = [alive, transcribe, snapshot, mode, model,
                       candidates](std::vector<float> window, std::optional<QString> language,
                                   qint64 startSample) -> QCoro::Task<DecodedStreamWindow> {
        // Once the owner is gone, or when there is no stage to call, the window decodes to empty
        // text without an error.
        if (!alive.lock() || !transcribe)
            co_return DecodedStreamWindow{};
        LocalStreamWindow request;
        request.samples = std::move(window);
        request.startSample = startSample;
        request.voiceModelID = mode.voiceModelID;
        request.model = model;
        request.vocabulary = mode.vocabulary;
        // With no language requested, both fields stay unset, so the candidates never reach the
        // stage on their own.
        if (language) {
            request.language = language;
            request.candidateLanguages = candidates;
        }
        request.vocabularySnapshot = snapshot;
        auto transcribing = transcribe(std::move(request));
        const VoiceModelStageOutput output = co_await std::move(transcribing);
        DecodedStreamWindow decoded;
        decoded.text = output.text;
        for (const RecordingSegment& segment : output.segments) {
            auto words = timedWords(segment);
            decoded.words.insert(decoded.words.end(), words.begin(), words.end());
        }
        co_return decoded;
    };
    // One gate per stream: it makes its own voice-activity model on first use.
    auto gate = std::make_shared<SpeechGate>(m_deps.voiceActivity);
    settings.hasSpeech = [gate](const std::vector<float>& samples) { return gate->hasSpeech(samples); };

    quint64 generation = 0;
    {
        std::lock_guard lock(m_feedMutex);
        // Each stream gets its own number. If stream 3 is stopped and stream 4 opened, an update
        // from 3 that is still queued carries 3, fails the comparison in applyUpdate and cannot
        // overwrite the new text.
        generation = ++m_generation;
    }
    settings.onUpdate = [this, alive, generation](QString confirmed, QString hypothesis,
                                                  QList<RecordingSegment> segments) {
        // The update may come from another thread, so the lifetime check is made inside the posted
        // task. There it runs on the main thread, where this object is used and destroyed, and
        // nothing can come between the check and the call.
        postToMain([this, alive, generation, confirmed, hypothesis, segments] {
            if (alive.lock())
                applyUpdate(generation, confirmed, hypothesis, segments);
        });
    };

    std::shared_ptr<ConformerRealtimeStream> stream = m_deps.conformer->create(std::move(settings));
    if (!stream)
        return;
    stream->start();
    {
        // What was recorded before the stream opened goes in first, as one array.
        std::lock_guard lock(m_feedMutex);
        if (!m_pending.empty())
            stream->yield(std::exchange(m_pending, {}));
        // Set under the same lock that empties the buffer. A concurrent feed either added its
        // samples before the hand-over or waits and then yields to the stream, so no chunk is lost
        // or overtakes older audio.
        m_stream = stream;
    }
    logMessage("Cohere realtime streaming started with Recorder audio feed");
}

// Opens no stream: audio fed afterwards is neither buffered nor forwarded, and stopLocalStream has
// nothing to stop and returns false.
void LocalDictationStreams::startParakeet()
{
    const DictationModeInfo mode = m_deps.modes->activeMode();
    if (!usableModel(mode.voiceModelID)) {
        logErrorMessage("No voice model selected for nvidia realtime");
        return;
    }
    {
        std::lock_guard lock(m_feedMutex);
        m_pending.clear();
        m_kind = Kind::parakeet;
    }
    logMessage("Nvidia realtime streaming started with Recorder audio feed");
}

QCoro::Task<void> LocalDictationStreams::cancelLocalStartup()
{
    // The starts here never wait, so there is nothing in flight to cancel;
    // a start the engine had not yet run is dropped by the engine itself.
    co_return;
}

QCoro::Task<bool> LocalDictationStreams::stopLocalStream()
{
    std::shared_ptr<ConformerRealtimeStream> stream;
    {
        std::lock_guard lock(m_feedMutex);
        // Detaching under the lock cuts off feed and makes queued updates fail in applyUpdate. The
        // local pointer keeps the stream alive until its stop has finished. The lock is released
        // before the wait, since holding it would block the recorder's thread and main-thread
        // calls that need the same mutex.
        stream = std::move(m_stream);
        m_stream.reset();
        m_pending.clear();
        m_kind = Kind::none;
    }
    if (!stream)
        co_return false;
    auto stopping = stream->stop();
    co_await std::move(stopping);
    co_return true;
}

void LocalDictationStreams::applyUpdate(quint64 generation, QString confirmed, QString hypothesis,
                                        QList<RecordingSegment> segments)
{
    {
        std::lock_guard lock(m_feedMutex);
        // Both tests are needed: after a stop the generation is unchanged but the stream is null,
        // and after a restart there is a stream but the generation differs.
        if (!m_stream || generation != m_generation)
            return;
    }
    // Once the stop has begun the text stays as the run will find it.
    if (m_deps.isStopping && m_deps.isStopping())
        return;
    // An update replaces the confirmed text, its segments and the hypothesis; it does not add to
    // them. The fields are set before update() and publishing, so the receiver gets the text of
    // this update.
    m_text.resultText = std::move(confirmed);
    m_text.resultTextSegments = std::move(segments);
    m_text.preresultText = std::move(hypothesis);
    m_text.preresultTextSegments.clear();
    m_text.update();
    publishText();
}

void LocalDictationStreams::publishText()
{
    if (m_deps.publish)
        m_deps.publish(m_text.resultText, m_text.preresultText);
}

void LocalDictationStreams::beginRecording()
{
    m_text = RealtimeText();
    m_text.reset();
}

// Empties the stored text without publishing, so the receiver of live text is not told from here.
void LocalDictationStreams::clearResults()
{
    m_text.resultText.clear();
    m_text.resultTextSegments.clear();
    m_text.preresultText.clear();
    m_text.preresultTextSegments.clear();
    m_text.update();
}

void LocalDictationStreams::clearAccumulated()
{
    std::weak_ptr<bool> alive = m_alive;
    // The clear goes through the main thread because m_text has no lock. The task may run after
    // this object is gone, hence the check before m_text is touched.
    postToMain([this, alive] {
        if (!alive.lock())
            return;
        m_text.clearAccumulated();
    });
}

std::vector<TimedWord> LocalDictationStreams::timedWords(const RecordingSegment& segment)
{
    std::vector<TimedWord> words;
    if (segment.words && !segment.words->empty()) {
        for (const auto& word : *segment.words)
            words.push_back({word.text, word.start, word.end, 1.0f});
        return words;
    }
    // Without word timings, "hello" from 1.0 to 1.4 becomes one word with those times. "good
    // morning" gives none, because the segment does not tell where the first word ends.
    // Surrounding spaces do not affect the count but stay in the word's text, and a missing
    // confidence counts as 1.
    if (segment.end > segment.start && segment.text.simplified().split(QChar(u' '), Qt::SkipEmptyParts).size() == 1)
        words.push_back({segment.text, segment.start, segment.end, segment.confidence.value_or(1.0f)});
    return words;
}

} // namespace velm
