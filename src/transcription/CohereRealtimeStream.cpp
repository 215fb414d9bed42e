/*
 * Turns audio chunks into a growing committed transcript by decoding an overlapping window again
 * and again. Chunks pass from any thread through a locked intake; a queued call on the stream's
 * thread moves them into the buffer and asks whether a pass is due. A pass is a coroutine that may
 * identify the language, decodes, commits agreed words, trims the buffer, publishes and asks
 * again. While m_pass is set no second pass starts, though chunks keep arriving. Only the intake
 * is locked; the other state belongs to the stream's thread.
 */
#include "transcription/CohereRealtimeStream.h"

#include "transcription/CohereTranscribeManager.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/OneShotEvent.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

namespace velm {
namespace {

// Nearest whole sample: a product such as 15999.9998 becomes 16000, where a plain cast would lose
// a sample.
qint64 rounded(double value)
{
    return qint64(std::llround(value));
}

} // namespace

// The unbounded queue between `append` (any thread) and the stream's thread.
struct CohereRealtimeStream::Intake {
    std::mutex mutex;
    std::deque<std::vector<float>> chunks;
    bool finished = false;
    // True from posting a drain until that drain finds the intake empty, so a burst of chunks
    // shares one queued call.
    bool drainPosted = false;
    QPointer<QObject> context;
    std::function<void()> drain;

    // Called with the mutex held. The connection must stay queued: a direct call would run
    // drainIntake here, which locks the same mutex.
    void postDrain()
    {
        QMetaObject::invokeMethod(
            context.data(), [drain = drain] { drain(); }, Qt::QueuedConnection);
    }
};

CohereRealtimeStream::CohereRealtimeStream(Settings settings, Operations operations)
    : m_settings(std::move(settings)), m_operations(std::move(operations)),
      m_agreement(LocalAgreementTuning{2, 0.1f, 12, 1.0f}), m_languageSwitch(LanguageSwitchThresholds{0.8f, 0.6f}),
      m_alive(std::make_shared<bool>(true)), m_intake(std::make_shared<Intake>()),
      m_context(std::make_unique<QObject>())
{
    m_intake->context = m_context.get();
    // The plain pointer is good enough because Qt discards calls still queued for m_context once
    // that object is destroyed with the stream.
    m_intake->drain = [this] { drainIntake(); };
}

// Clearing the flag makes a pass that resumes later return before it touches a member.
CohereRealtimeStream::~CohereRealtimeStream()
{
    *m_alive = false;
    std::lock_guard lock(m_intake->mutex);
    m_intake->finished = true;
    m_intake->chunks.clear();
}

std::function<QCoro::Task<std::optional<CohereRealtimeStream::Identification>>(QString, std::vector<float>,
                                                                               QSet<QString>)>
CohereRealtimeStream::identifierOf(CohereTranscribeManager& manager)
{
    // Holds the manager by reference, so the manager must outlive the returned function and its
    // running tasks.
    return [&manager](QString modelId, std::vector<float> samples,
                      QSet<QString> candidates) -> QCoro::Task<std::optional<Identification>> {
        auto identifying = manager.identifyLanguage(std::move(modelId), std::move(samples), std::move(candidates), {});
        const auto result = co_await identifying;
        std::optional<Identification> identification;
        if (result)
            identification = Identification{result->language, result->probability};
        co_return identification;
    };
}

double CohereRealtimeStream::now() const
{
    // Only differences between two readings are used, so the clock's origin does not matter.
    if (m_operations.now)
        return m_operations.now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CohereRealtimeStream::start()
{
    m_started = true;
    std::lock_guard lock(m_intake->mutex);
    // Chunks may be appended before the start. If their drain already ran, it left them in place
    // and cleared the flag, so a new one is needed; if it is still queued, it will find m_started
    // set.
    if (!m_intake->chunks.empty() && !m_intake->drainPosted) {
        m_intake->drainPosted = true;
        m_intake->postDrain();
    }
}

void CohereRealtimeStream::append(std::vector<float> samples)
{
    std::lock_guard lock(m_intake->mutex);
    if (m_intake->finished)
        return;
    m_intake->chunks.push_back(std::move(samples));
    if (!m_intake->drainPosted) {
        m_intake->drainPosted = true;
        m_intake->postDrain();
    }
}

void CohereRealtimeStream::drainIntake()
{
    if (!m_started) {
        std::lock_guard lock(m_intake->mutex);
        m_intake->drainPosted = false; // start() posts again
        return;
    }
    for (;;) {
        std::vector<float> chunk;
        {
            // Locked for one chunk at a time, so append does not wait while schedulePass checks
            // for speech.
            std::lock_guard lock(m_intake->mutex);
            if (m_intake->chunks.empty()) {
                // Cleared under the same lock as the emptiness check. Otherwise a chunk appended
                // in between would see a drain as posted and stay untaken.
                m_intake->drainPosted = false;
                return;
            }
            chunk = std::move(m_intake->chunks.front());
            m_intake->chunks.pop_front();
        }
        if (m_stopped)
            continue;
        m_buffer.insert(m_buffer.end(), chunk.begin(), chunk.end());
        schedulePass();
    }
}

// Starts a pass, or commits the tail on a pause, once enough new audio is there. With a minimum of
// 1 s and a last decode of 2.5 s, it waits for 40000 new samples.
void CohereRealtimeStream::schedulePass()
{
    if (m_pass || m_stopped)
        return;
    const qint64 end = m_bufferStart + qint64(m_buffer.size());
    // The pace follows the decoder: the next pass waits for at least as much
    // new audio as the last decode took.
    if (float(end - m_transcribedHead) / kSampleRate <
        std::max(m_settings.config.minChunkSeconds, m_lastServiceSeconds))
        return;
    // Stream position turned into a buffer index: head 48000 with the buffer starting at 32000
    // gives 16000. Clamped because trimming can move the start past the head.
    const qint64 from = std::max<qint64>(0, m_transcribedHead - m_bufferStart);
    const std::vector<float> fresh(m_buffer.begin() + std::min<qint64>(from, qint64(m_buffer.size())), m_buffer.end());
    // Advanced before the speech check, so the same stretch is not judged twice. The audio itself
    // stays in the buffer for later windows.
    m_transcribedHead = end;
    if (!fresh.empty() && m_operations.hasSpeech(fresh)) {
        // Set before the call because runPass picks up this event as its own. The window is handed
        // over as a copy, since the buffer grows during the pass.
        m_pass = std::make_shared<OneShotEvent>();
        runPass(m_buffer, m_bufferStart);
        return;
    }
    // A pause: the tail is committed without waiting for agreement.
    const QList<TimedWord> pending = m_agreement.pendingWords();
    m_agreement.clearUncommitted();
    if (!pending.isEmpty()) {
        m_agreement.recordCommitted(pending);
        m_committed.append(pending);
    }
    // With 5 s of context to keep, a buffer from 0 to 8 s is cut at 3 s, while one of 5.5 s is
    // left alone until it exceeds 6 s.
    const float start = float(m_bufferStart) / kSampleRate;
    const float stop = float(end) / kSampleRate;
    const float keep = m_settings.config.keepContextSeconds;
    if (stop - start > 1 + keep && stop - keep > start)
        trimBuffer(stop - keep);
    if (!pending.isEmpty())
        publish();
}

QCoro::Task<void> CohereRealtimeStream::runPass(std::vector<float> window, qint64 windowStart)
{
    // Held locally because the members may be gone, or m_pass replaced, after an await.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<OneShotEvent> done = m_pass;
    const qint64 count = qint64(window.size());
    const float windowSeconds = float(windowStart) / kSampleRate;
    const float windowEnd = windowSeconds + float(count) / kSampleRate;
    float decodeStart = windowSeconds;
    qint64 decodeFrom = 0;
    std::optional<QString> language;
    bool decodes = true;
    const auto& config = m_settings.config;

    if (m_settings.language == u"auto" && !m_settings.languages.isEmpty()) {
        // Identification hears only the uncommitted audio, at most the last 2 s. For a window of 0
        // to 10 s committed up to 6 s it starts at 8 s; committed up to 9.5 s, the remaining 8000
        // samples are too few and it is skipped.
        const float switchTime = std::max(m_agreement.lastCommittedTime(), windowEnd - 2.0f);
        const qint64 skip = std::max<qint64>(0, rounded((switchTime - windowSeconds) * kSampleRate));
        if (count - skip >= 16000) {
            std::optional<Identification> identified;
            try {
                const std::vector<float> recent(window.begin() + skip, window.end());
                const QSet<QString> candidates(m_settings.languages.begin(), m_settings.languages.end());
                auto identifying = m_operations.identifyLanguage(m_settings.modelId, recent, candidates);
                identified = co_await identifying;
            } catch (const std::exception&) {
                identified.reset(); // decoded without a language
            }
            if (!*alive)
                co_return;
            if (identified && !identified->language.isEmpty()) {
                using Kind = StreamingLanguageSwitch::Decision::Kind;
                const auto decision = m_languageSwitch.observe(identified->language, identified->probability);
                if (decision.kind == Kind::keep || (decision.kind == Kind::switched && !decision.from)) {
                    language = decision.language;
                } else if (decision.kind == Kind::switched) {
                    // A real change of language: the old words are committed up to the switch
                    // point and only the rest of this window is decoded in the new one. A first
                    // detection has no old language and takes the branch above.
                    decodeStart = commitOnLanguageSwitch(switchTime);
                    const qint64 cut = rounded((decodeStart - windowSeconds) * kSampleRate);
                    if (cut >= count)
                        decodes = false;
                    else
                        decodeFrom = std::max<qint64>(0, cut);
                    language = decision.language;
                }
            }
        }
    }

    if (decodes && !m_stopped) {
        const double started = now();
        std::optional<Decoded> result;
        try {
            const std::vector<float> samples(window.begin() + decodeFrom, window.end());
            auto decoding = m_operations.decode(samples, language, rounded(decodeStart * kSampleRate));
            result = co_await decoding;
        } catch (const std::exception& error) {
            if (*alive)
                logErrorMessage("[CohereRealtime] pass failed: " + localizedDescriptionOf(error));
        }
        if (!*alive)
            co_return;
        if (result) {
            // Measured only for a decode that succeeded; a failure keeps the previous pace.
            m_lastServiceSeconds = float(now() - started);
            if (!m_stopped) {
                const float decoded = windowEnd - decodeStart;
                m_agreement.ingest(timedWords(result->text, result->wordTimings, decoded), decodeStart);
                QList<TimedWord> confirmed = m_agreement.confirmAgreedWords();
                // The window is full and the committed words reach too little beyond its start to
                // allow a trim. Words up to the kept context are then committed without agreement,
                // which lets the window move on.
                if (decoded >= config.maxWindowSeconds &&
                    decodeStart >= m_agreement.lastCommittedTime() - config.keepContextSeconds)
                    confirmed.append(m_agreement.commit(windowEnd - config.keepContextSeconds));
                m_committed.append(confirmed);
                // Read after the forced commit above, so that its words count for the trim.
                const float keepFrom = m_agreement.lastCommittedTime() - config.keepContextSeconds;
                if (decoded > config.trimAtSeconds && keepFrom > decodeStart)
                    trimBuffer(keepFrom);
                // Published even when nothing was committed: the tail may have changed.
                publish();
            }
        }
    }
    // Reset first, as schedulePass does nothing while a pass is set. It then picks up audio that
    // came in during this one.
    m_pass.reset();
    schedulePass();
    // Last: a waiting stop() resumes here, and its owner may then drop the stream.
    done->set();
}

float CohereRealtimeStream::commitOnLanguageSwitch(float switchTime)
{
    m_committed.append(m_agreement.commit(switchTime));
    const float committedUpTo = m_agreement.lastCommittedTime();
    // The words after the switch point were decoded in the old language.
    m_agreement.clearUncommitted();
    trimBuffer(committedUpTo);
    // The buffer's real start is returned, since the trim is clamped and rounded to whole samples.
    return float(m_bufferStart) / kSampleRate;
}

// Drops audio before a stream time and never moves the start back. Start and size change by the
// same count, so the end position stays put: start 32000 and 3 s drop 16000 samples.
void CohereRealtimeStream::trimBuffer(float seconds)
{
    const qint64 count =
        std::min<qint64>(rounded(double(seconds) * kSampleRate) - m_bufferStart, qint64(m_buffer.size()));
    if (count <= 0)
        return;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + count);
    m_bufferStart += count;
}

void CohereRealtimeStream::publish()
{
    // Rebuilt from all committed words each time, so the receiver replaces its segments instead of
    // adding to them.
    QList<RecordingSegment> segments;
    segments.reserve(m_committed.size());
    for (const TimedWord& word : std::as_const(m_committed)) {
        RecordingSegment segment;
        segment.text = word.text;
        segment.start = word.start;
        segment.end = word.end;
        segments.append(segment);
    }
    m_operations.onUpdate(joinedWords(m_committed), joinedWords(m_agreement.pendingWords()), segments);
}

QCoro::Task<void> CohereRealtimeStream::stop()
{
    // Set before waiting, so the running pass publishes nothing more and its closing schedulePass
    // starts no other.
    m_stopped = true;
    {
        std::lock_guard lock(m_intake->mutex);
        m_intake->finished = true;
        m_intake->chunks.clear();
    }
    // Keeps the event alive while waiting, because the pass resets m_pass before it sets the
    // event.
    const std::shared_ptr<OneShotEvent> pass = m_pass;
    if (pass)
        co_await pass->wait();
}

QString CohereRealtimeStream::joinedWords(const QList<TimedWord>& words)
{
    QStringList texts;
    for (const TimedWord& word : words) {
        const QString trimmed = word.text.trimmed();
        if (!trimmed.isEmpty())
            texts.append(trimmed);
    }
    return texts.join(u' ');
}

} // namespace velm
