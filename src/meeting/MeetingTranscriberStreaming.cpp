// The streaming-window mode: the newest audio is decoded again and again,
// the words two passes agree on are committed, and the window moves on.
#include "meeting/MeetingTranscriber.h"

#include "audio/SileroVAD.h"
#include "transcription/SegmentText.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <charconv>
#include <cmath>

namespace velm {
namespace {

// Lifts quiet audio towards an RMS of 0.05 and never turns audio down. An RMS of 0.01 gives a gain
// of 5; an RMS of 0.0005 would need 100, so a maxGain of 50 holds it at 50. Empty and all-zero
// input comes back unchanged.
std::vector<float> streamingGainNormalized(std::vector<float> samples, float maxGain)
{
    if (samples.empty())
        return samples;
    double sum = 0;
    for (float v : samples)
        sum += double(v) * double(v);
    const double mean = sum / double(samples.size());
    // Written as a negated comparison so that a NaN mean also returns here, as well as the zero
    // that would divide by zero below.
    if (!(mean > 0))
        return samples;
    const double gain = std::min(0.05 / std::sqrt(mean), double(maxGain));
    if (!(gain > 1))
        return samples;
    // The gain follows the average level, so single peaks can pass full scale and are clipped.
    for (float& v : samples)
        v = std::clamp(float(double(v) * gain), -1.0f, 1.0f);
    return samples;
}

// Collects the word timings a pass delivered. A segment without word timings counts only if it
// holds exactly one word and has a positive length, because only then is the segment's span also
// the word's span.
QList<TimedWord> streamingTimings(const std::vector<RecordingSegment>& segments)
{
    QList<TimedWord> words;
    for (const RecordingSegment& segment : segments) {
        if (segment.words && !segment.words->empty()) {
            for (const RecordingWordTiming& word : *segment.words)
                words.append({word.text, word.start, word.end, 1.0f});
        } else if (segment.end > segment.start && MeetingChunkStitching::wordsOf(segment.text).size() == 1) {
            words.append({segment.text, segment.start, segment.end, segment.confidence.value_or(1.0f)});
        }
    }
    return words;
}

QString streamingText(const QList<TimedWord>& words)
{
    QStringList texts;
    for (const TimedWord& word : words)
        texts << word.text;
    return joinedSegmentText(texts);
}

// Without a precision, to_chars writes the shortest digits that read back as the same float, so
// 0.1f gives "0.1". It adds no terminating zero, hence the explicit length.
QString shortestSeconds(float value)
{
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(written.ptr - buffer));
}

// Carries either the spans or the exception out of an executor job, so the awaiting coroutine
// decides what a failure means.
struct StreamingScan {
    std::vector<SpeechSpan> spans;
    std::exception_ptr error;
};

} // namespace

// Takes one step of the live window: reads new audio, leaves if no pass is due, and then either
// queues the whole window from the cursor to the head or handles silence.
QCoro::Task<> MeetingTranscriber::advanceStreamingWindow()
{
    auto reading = readNewAudio();
    co_await reading;
    // Tested after the await, since a stop or a flush can begin while this coroutine is suspended.
    if (m_finishing || m_draining)
        co_return;
    if (m_backoffUntil && *m_backoffUntil > m_clock.now())
        co_return;
    // One window at a time: the next pass starts from the cursor that the running one may still
    // move.
    if (m_inFlightChunks != 0)
        co_return;
    if (!m_externallyTranscribed.empty()) {
        logErrorMessage("[MeetingStreaming] external transcription ranges are not supported while streaming; ignoring");
        m_externallyTranscribed.clear();
    }
    // A pass waits for at least as much new audio as the previous pass took to run. With a minimum
    // of 1 s and a last pass of 2.5 s, the next one waits for 2.5 s, so a slow model takes larger
    // steps instead of falling behind.
    const double fresh = double(m_head - m_windowHeadTranscribed) / 16000.0;
    if (fresh < double(std::max(m_streamingConfig.minChunkSeconds, m_lastWindowServiceSeconds)))
        co_return;
    // Only audio not yet examined is tested for speech; the older part of the window has had its
    // turn.
    const qint64 probe = std::max(m_transcribedCursor, m_windowHeadTranscribed);
    bool speech = true;
    if (probe < m_head) {
        auto gating = streamingWindowHasSpeech(samples(probe, m_head));
        speech = co_await gating;
        if (m_finishing || m_draining)
            co_return;
    }
    // The first silent sample is remembered across calls. Once 2 s of silence have built up, the
    // pending words are committed, because no further pass is queued during silence that could
    // confirm them.
    if (!speech) {
        if (!m_silentSince)
            m_silentSince = probe;
        // Silence counts as examined too, so the wait for fresh audio starts again from here.
        m_windowHeadTranscribed = m_head;
        if (double(m_head - *m_silentSince) / 16000.0 < 2.0)
            co_return;
        commitAllPending();
        const double c = double(m_transcribedCursor) / 16000.0;
        const double h = double(m_head) / 16000.0;
        const double k = m_streamingConfig.keepContextSeconds;
        // Trims only when more than a second beyond the kept context would go. With the cursor at
        // 10 s, the head at 20 s and 2 s of context, the target is 18 s. If the last pass ended at
        // 17 s, under 6 s ago, the target drops to 17 s so that recent undecoded audio stays.
        if (h - c > 1 + k && h - k > c) {
            double target = h - k;
            if (double(m_head - m_lastDecodedHead) / 16000.0 < 6.0)
                target = std::min(double(m_lastDecodedHead) / 16000.0, h - k);
            trimStreamingWindow(float(target));
        }
        co_return;
    }
    m_silentSince.reset();
    std::vector<float> window = samples(m_transcribedCursor, m_head);
    if (window.empty())
        co_return;
    // Both marks move when the window is queued, not when it succeeds. After a failure the audio
    // still lies behind the cursor, so a later pass decodes it again. Unlike the first mark,
    // m_lastDecodedHead does not move over silence.
    m_windowHeadTranscribed = m_head;
    m_lastDecodedHead = m_head;
    enqueueStreamingWindow(m_transcribedCursor, std::move(window));
}

// Leans towards speech: without a detector, or when the scan fails, it answers true, so audio is
// decoded needlessly rather than skipped.
QCoro::Task<bool> MeetingTranscriber::streamingWindowHasSpeech(std::vector<float> audio)
{
    if (audio.empty())
        co_return false;
    std::shared_ptr<SileroVAD> vad = loadVAD();
    if (!vad)
        co_return true;
    double sum = 0;
    for (float v : audio)
        sum += double(v) * double(v);
    // Near-silence is settled here without running the detector, before the gain below could raise
    // the noise up to fiftyfold.
    if (std::sqrt(sum / double(audio.size())) < 0.0005)
        co_return false;
    // The job owns its samples and shares the detector, so it needs nothing from this coroutine's
    // frame while running on the executor.
    auto scanning = m_executor->run([vad, normalized = streamingGainNormalized(std::move(audio), 50)]() {
        StreamingScan scan;
        try {
            scan.spans = vad->voiceActivitySegments(normalized);
        } catch (...) {
            scan.error = std::current_exception();
        }
        return scan;
    });
    const StreamingScan scan = co_await scanning;
    if (scan.error) {
        QString description = QStringLiteral("unknown error");
        try {
            std::rethrow_exception(scan.error);
        } catch (const std::exception& error) {
            description = localizedDescriptionOf(error);
        } catch (...) {
        }
        logErrorMessage("[MeetingStreaming] VAD failed: " + description);
        co_return true;
    }
    co_return !scan.spans.empty();
}

// Measures how much of the audio is speech, with a detector of its own that is created on first
// use and then kept. If none can be created, the full length counts as speech; if the scan fails,
// the answer is 0, which keeps the caller from identifying a language.
QCoro::Task<float> MeetingTranscriber::languageProbeSpeechSeconds(std::vector<float> audio)
{
    if (!m_probeVAD) {
        std::unique_ptr<SileroVAD> created = SileroVAD::create(m_vadModelPath, 16000, 32, 200, 60, 0.25f);
        if (!created)
            co_return float(double(audio.size()) / 16000.0);
        m_probeVAD = std::shared_ptr<SileroVAD>(created.release());
    }
    auto scanning = m_executor->run([vad = m_probeVAD, normalized = streamingGainNormalized(std::move(audio), 200)]() {
        StreamingScan scan;
        try {
            scan.spans = vad->voiceActivitySegments(normalized);
        } catch (...) {
            scan.error = std::current_exception();
        }
        return scan;
    });
    const StreamingScan scan = co_await scanning;
    if (scan.error)
        co_return 0.0f;
    // Spans are in samples: two spans of 16000 and 12000 samples make 1.75 s.
    double total = 0;
    for (const SpeechSpan& span : scan.spans)
        total += double(span.end - span.start);
    co_return float(total / 16000.0);
}

// Counts the window before queueing it, so advanceStreamingWindow holds back even while the job
// has not started. runStreamingJob takes the count down again.
void MeetingTranscriber::enqueueStreamingWindow(qint64 start, std::vector<float> audio)
{
    ++m_inFlightChunks;
    enqueueJob(QStringLiteral("meeting-stream"), [start, audio = std::move(audio)](MeetingTranscriber& self) {
        return self.runStreamingJob(start, audio);
    });
}

QCoro::Task<> MeetingTranscriber::runStreamingJob(qint64 start, std::vector<float> audio)
{
    // A job overtaken by a stop only gives back its place; it has not been counted as running yet.
    if (m_cancelled || m_finishing) {
        --m_inFlightChunks;
        co_return;
    }
    ++m_runningChunks;
    try {
        auto passing = transcribeStreamingWindow(start, std::move(audio));
        co_await passing;
        // One success clears the failure count, so the next failure starts again at the shortest
        // delay.
        m_consecutiveFailures = 0;
        m_backoffUntil.reset();
    } catch (const std::exception& error) {
        const double delay = applyStreamingBackoff();
        logErrorMessage(QString::asprintf("[MeetingStreaming] window at %.1fs failed (backoff %.0fs): %s",
                                          double(start) / 16000.0, delay,
                                          qUtf8Printable(localizedDescriptionOf(error))));
    }
    // Runs before the counts drop, so this job still counts as in flight during the tick.
    if (!m_finishing) {
        auto ticking = tick();
        co_await ticking;
    }
    --m_runningChunks;
    --m_inFlightChunks;
}

// Doubles the pause with each failure in a row: 15, 30, 60 and then 120 s, where it stays.
double MeetingTranscriber::applyStreamingBackoff()
{
    ++m_consecutiveFailures;
    const double delay = std::min(120.0, 15.0 * std::pow(2.0, double(m_consecutiveFailures - 1)));
    m_backoffUntil = m_clock.now() + delay;
    return delay;
}

// Runs one pass: settles the language, decodes, commits what is agreed or forced, publishes the
// rest as hypothesis and moves the window. Errors from the voice model pass through to the caller,
// which chooses between backoff and retry.
QCoro::Task<> MeetingTranscriber::transcribeStreamingWindow(qint64 start, std::vector<float> audio)
{
    // Keeps the transcriber alive across the suspensions below.
    auto self = shared_from_this();
    const float windowStart = float(double(start) / 16000.0);
    const qint64 count = qint64(audio.size());
    const float windowEnd = windowStart + float(double(count) / 16000.0);
    float decodeStart = windowStart;
    std::vector<float> decoded = audio;
    std::optional<QString> language;
    std::optional<MeetingLanguageHint> hint;
    std::optional<LanguageEvidence> passEvidence;
    if (m_languageTracker) {
        hint = m_languageTracker->languageHint(m_speakerTimeline, windowStart, windowEnd);
        const float committed = m_agreement.lastCommittedTime();
        // The probe starts at the last committed time or 2 s before the window's end, whichever is
        // later. For a window from 10 to 18 s with words committed up to 15 s, it starts at 16 s,
        // an offset of 96000 samples. The lower bound of 0 covers windows shorter than 2 s.
        const qint64 probeOffset =
            std::max<qint64>(0, std::llround(double(std::max(committed, windowEnd - 2.0f) - windowStart) * 16000.0));
        bool identified = false;
        // Under a second of audio is not worth scanning, and the test also rules out an offset
        // past the end of the window.
        if (count - probeOffset >= 16000) {
            std::vector<float> probe(audio.begin() + probeOffset, audio.end());
            auto measuring = languageProbeSpeechSeconds(probe);
            const float speech = co_await measuring;
            if (speech >= 1.5f) {
                // Set before the result is known: if identification fails or stays undecided, the
                // language is left open for this pass rather than taken from the current one.
                identified = true;
                std::optional<MeetingLanguageIdentifier::Identification> identification;
                if (m_languageIdentifier) {
                    QMap<QString, float> prior;
                    // Quartering log values flattens the prior, so -2 becomes -0.5 and earlier
                    // languages only nudge the result.
                    for (auto it = hint->logPrior.cbegin(); it != hint->logPrior.cend(); ++it)
                        prior.insert(it.key(), it.value() * 0.25f);
                    try {
                        auto identifying = m_languageIdentifier->identify(
                            m_mode.voiceModelID, probe, QSet<QString>(hint->candidates.begin(), hint->candidates.end()),
                            prior);
                        identification = co_await identifying;
                    } catch (const std::exception&) {
                        identification.reset();
                    }
                }
                if (identification && identification->language) {
                    const auto decision =
                        m_languageSwitch.observe(*identification->language, identification->probability);
                    using Kind = StreamingLanguageSwitch::Decision::Kind;
                    if (decision.kind != Kind::undecided) {
                        language = decision.language;
                        if (decision.kind == Kind::switched && decision.from) {
                            // On a switch the old language's words are committed and only the
                            // audio after the cut is decoded. If a window starting at 10 s is cut
                            // at 14 s, the first 64000 samples are left out. An offset at or past
                            // the end leaves nothing to decode.
                            const float newStart = commitBeforeLanguageSwitch(std::max(committed, windowEnd - 2.0f));
                            const qint64 offset = std::llround(double(newStart - windowStart) * 16000.0);
                            if (offset >= count)
                                co_return;
                            if (offset >= 1) {
                                decoded.assign(audio.begin() + offset, audio.end());
                                decodeStart = newStart;
                            }
                        }
                        LanguageEvidence evidence{identification->logProbs, *language, identification->probability};
                        // The probability came with the identified language, while the language
                        // here is the decision's, so the latter's own log value is preferred when
                        // present.
                        if (auto own = identification->logProbs.constFind(*language);
                            own != identification->logProbs.constEnd())
                            evidence.chosenProbability = std::exp(*own);
                        passEvidence = evidence;
                    }
                }
            }
        }
        // Too little speech to judge, so the language settled by earlier passes is used.
        if (!identified)
            language = m_languageSwitch.current();
    }

    // The time spent waiting for the model is included, and it sets how much fresh audio the next
    // pass waits for.
    const double startedAt = m_clock.now();
    MeetingTranscriptionRequest request{
        decoded, m_mode, m_model, chunkVocabulary(), language, hint, QStringLiteral("meeting-stream"), {}};
    auto calling = callVoiceModel(std::move(request));
    const VoiceModelStageOutput output = co_await calling;
    if (m_cancelled)
        co_return;
    m_computeMs += output.processingTime;
    const double elapsed = m_clock.now() - startedAt;
    m_lastWindowServiceSeconds = float(elapsed);
    recordChunkService(elapsed, double(decoded.size()) / 16000.0);
    const float duration = windowEnd - decodeStart;
    const QList<TimedWord> words =
        timedWords(output.text, streamingTimings({output.segments.begin(), output.segments.end()}), duration);

    // More than six words a second is taken for a model repeating itself; for 10 s of audio the
    // limit is 60 words. The pass is dropped before ingest, so its words cannot take part in any
    // agreement.
    if (double(words.size()) > 6.0 * double(duration)) {
        logErrorMessage(QStringLiteral("[MeetingStreaming] dropped a looping pass: %1 words in %2s")
                            .arg(words.size())
                            .arg(shortestSeconds(duration)));
        trimStreamingWindow(windowEnd - m_streamingConfig.keepContextSeconds);
        co_return;
    }
    m_agreement.ingest(words, decodeStart);
    QList<TimedWord> agreed = m_agreement.confirmAgreedWords();
    qsizetype forcedCount = 0;
    const float keep = m_streamingConfig.keepContextSeconds;
    // Half a sample of slack: a window of exactly the maximum, measured in
    // samples, must count as reaching it.
    const bool atMaximumWindow = duration + 1.0f / 32000.0f >= m_streamingConfig.maxWindowSeconds;
    // Forces words out only if the committed time is too close to the window's start for the trim
    // below to move it. With 2 s kept and a window from 10 to 25 s, a last commit at 11 s forces
    // words up to 23 s, while one at 14 s leaves it to the trim.
    if (atMaximumWindow && decodeStart >= m_agreement.lastCommittedTime() - keep) {
        const QList<TimedWord> forced = m_agreement.commit(windowEnd - keep);
        forcedCount = forced.size();
        agreed += forced;
    }
    // The order matters: the commit opens the result that the language is recorded on, and the
    // trim further down closes it. Evidence from the model itself goes before the probe's.
    if (!agreed.isEmpty()) {
        commitStreamingWords(agreed);
        recordStreamingLanguage(output.languageEvidence ? *output.languageEvidence
                                                        : passEvidence.value_or(LanguageEvidence{}));
    }
    publishHypothesis(m_agreement.pendingWords(), !agreed.isEmpty());
    std::optional<float> trimmedTo;
    // Leaves some committed audio in front as context: with the last commit at 9 s and 2 s kept,
    // the window then starts at 7 s.
    if (duration > m_streamingConfig.trimAtSeconds && m_agreement.lastCommittedTime() - keep > decodeStart) {
        trimmedTo = m_agreement.lastCommittedTime() - keep;
        trimStreamingWindow(*trimmedTo);
    }
    // A window in which nothing was ever committed must not grow towards the
    // backlog limit: past the maximum window its start moves on, so a pass
    // decodes at most the window plus the audio that arrived since.
    if (!trimmedTo && atMaximumWindow && agreed.isEmpty()) {
        const float target = windowEnd - keep;
        // Pending words are committed before the audio under them is dropped, since no later pass
        // would hear it.
        const QList<TimedWord> stranded = m_agreement.commit(target);
        if (!stranded.isEmpty()) {
            commitStreamingWords(stranded);
            publishHypothesis(m_agreement.pendingWords(), true);
        } else {
            logMessage(
                QString::asprintf("[MeetingStreaming] %.1f-%.1fs transcribed without words; moving the window on",
                                  double(decodeStart), double(target)));
        }
        trimmedTo = target;
        trimStreamingWindow(target);
    }
    logDebug(QString::asprintf("[MeetingStreaming] window %.1f-%.1fs (%.1fs) %.0fms (RTF %.2f) words=%d commit=%d "
                               "forced=%d pending=%d trim=%s",
                               double(decodeStart), double(windowEnd), double(duration), elapsed * 1000.0,
                               elapsed / std::max(double(duration), 0.001), int(words.size()), int(agreed.size()),
                               int(forcedCount), int(m_agreement.pendingWords().size()),
                               trimmedTo ? qUtf8Printable(QString::asprintf("%.1fs", double(*trimmedTo))) : "none"));
}

// Closes the old language's part of the transcript and returns the new window start in seconds.
// That is read from the cursor because the trim may leave it where it was.
float MeetingTranscriber::commitBeforeLanguageSwitch(float time)
{
    const QList<TimedWord> words = m_agreement.commit(time);
    if (!words.isEmpty()) {
        commitStreamingWords(words);
        publishHypothesis({}, true);
    }
    const float committed = m_agreement.lastCommittedTime();
    // What is still unconfirmed is thrown away, as the audio after the cut is decoded afresh in
    // the new language.
    m_agreement.clearUncommitted();
    trimStreamingWindow(committed);
    // Needed in addition to the trim, which returns early without closing the result when the
    // cursor is already there.
    m_openStreamingResult.reset();
    return float(double(m_transcribedCursor) / 16000.0);
}

// Moves the window's start forward, never back and never past the head. A real move also closes
// the open result, so the next commit starts a new one.
void MeetingTranscriber::trimStreamingWindow(float time)
{
    const qint64 target = std::llround(double(time) * 16000.0);
    if (m_transcribedCursor >= target)
        return;
    m_transcribedCursor = std::min(m_head, target);
    trimBuffer();
    m_openStreamingResult.reset();
}

// Sends the unconfirmed words to the listener, with the transcript attached after a commit.
// Without a commit, unchanged text is not sent again.
void MeetingTranscriber::publishHypothesis(const QList<TimedWord>& words, bool committed)
{
    const QString text = streamingText(words);
    std::optional<StitchedTranscript> transcript;
    if (committed)
        transcript = publishTranscript();
    else if (text == m_lastHypothesisText)
        return;
    m_lastHypothesisText = text;
    if (m_onHypothesisUpdate)
        m_onHypothesisUpdate(text, words.isEmpty() ? 0.0f : words.first().start,
                             words.isEmpty() ? 0.0f : words.last().end, transcript);
}

// Ties the evidence to the open result's range. The key is the range's start, which stays the same
// while the result grows, so later commits update the same entry.
void MeetingTranscriber::recordStreamingLanguage(const LanguageEvidence& evidence)
{
    if (!m_languageTracker || evidence.logProbs.isEmpty() || !m_openStreamingResult ||
        *m_openStreamingResult >= int(m_results.size()))
        return;
    const SampleRange range = m_results[std::size_t(*m_openStreamingResult)].nominalRange;
    m_chunkNominalRanges[range.lower] = range;
    m_languageTracker->record(range.lower, float(double(range.lower) / 16000.0), float(double(range.upper) / 16000.0),
                              evidence);
    deliverLanguageSpans();
}

// Turns words into results with sample ranges, 1.5 s becoming 24000. While a result is open the
// words extend it; otherwise a new one is inserted by start time and becomes the open one.
void MeetingTranscriber::commitStreamingWords(const QList<TimedWord>& words)
{
    if (words.isEmpty())
        return;
    const qint64 lower = std::llround(double(words.first().start) * 16000.0);
    // Keeps the range from turning negative if the last word's end lies before the first word's
    // start.
    const qint64 upper = std::max(lower, qint64(std::llround(double(words.last().end) * 16000.0)));
    MeetingChunkResult result{{lower, upper}, {lower, upper}, streamingText(words), {}};
    for (const TimedWord& word : words) {
        RecordingSegment segment;
        segment.text = word.text;
        segment.start = word.start;
        segment.end = word.end;
        segment.words = std::vector<RecordingWordTiming>{{word.text, word.start, word.end}};
        result.segments.push_back(std::move(segment));
    }
    if (m_openStreamingResult && *m_openStreamingResult < int(m_results.size())) {
        // The open result grows in place.
        resultsRearranged();
        MeetingChunkResult& open = m_results[std::size_t(*m_openStreamingResult)];
        // Only the upper ends grow, so the results stay sorted by their start.
        open.nominalRange.upper = std::max(open.nominalRange.upper, upper);
        open.audioRange.upper = std::max(open.audioRange.upper, upper);
        open.text = joinedSegmentText({open.text, result.text});
        open.segments.insert(open.segments.end(), result.segments.begin(), result.segments.end());
        return;
    }
    // Goes before the first result that starts later, so equal starts keep their order of arrival:
    // a new 16000 among 0, 16000 and 48000 lands at index 2.
    auto position = std::find_if(m_results.begin(), m_results.end(),
                                 [lower](const MeetingChunkResult& r) { return r.nominalRange.lower > lower; });
    // Taken before the insertion, which invalidates the iterator.
    const int index = int(position - m_results.begin());
    if (position != m_results.end())
        resultsRearranged();
    m_results.insert(position, std::move(result));
    m_openStreamingResult = index;
}

// Commits the pending words without waiting for agreement. The return value says whether a
// hypothesis update went out, so the caller knows if it still has to clear the display.
bool MeetingTranscriber::commitAllPending()
{
    // Read before the clearing, which empties the pending list.
    const QList<TimedWord> pending = m_agreement.pendingWords();
    m_agreement.clearUncommitted();
    if (pending.isEmpty())
        return false;
    m_agreement.recordCommitted(pending);
    commitStreamingWords(pending);
    publishHypothesis({}, true);
    return true;
}

// Starts afresh at the cursor after it was moved elsewhere. Both marks are raised to it at least,
// so audio before it does not count as new.
void MeetingTranscriber::resetStreamingAfterBacklog()
{
    m_agreement.restartAt(float(double(m_transcribedCursor) / 16000.0));
    m_windowHeadTranscribed = std::max(m_windowHeadTranscribed, m_transcribedCursor);
    m_lastDecodedHead = std::max(m_lastDecodedHead, m_transcribedCursor);
    m_silentSince.reset();
    m_openStreamingResult.reset();
    publishHypothesis({}, false);
}

// Decodes whatever is left in the window and closes it. At a stop it tries up to three times;
// during a recording a single failure leaves the window in place for later.
QCoro::Task<> MeetingTranscriber::flushStreamingWindow(bool waitForQueued)
{
    auto self = shared_from_this();
    auto quiet = waitForQuiet(waitForQueued);
    co_await quiet;
    // Another flush may have begun during the wait. From here the flag also keeps
    // advanceStreamingWindow from queueing a pass.
    if (m_draining)
        co_return;
    m_draining = true;
    auto reading = readNewAudio();
    co_await reading;
    const std::vector<float> window = samples(m_transcribedCursor, m_head);
    bool flushed = true;
    if (!window.empty() && !m_cancelled) {
        const qint64 rememberedHead = m_windowHeadTranscribed;
        const qint64 rememberedDecoded = m_lastDecodedHead;
        m_windowHeadTranscribed = m_head;
        m_lastDecodedHead = m_head;
        for (int attempt = 1;; ++attempt) {
            try {
                auto passing = transcribeStreamingWindow(m_transcribedCursor, window);
                co_await passing;
                break;
            } catch (const std::exception& error) {
                logErrorMessage(QStringLiteral("[MeetingStreaming] final window attempt %1 failed: %2")
                                    .arg(attempt)
                                    .arg(localizedDescriptionOf(error)));
                if (m_finishing && !m_cancelled && attempt < 3)
                    continue;
                if (m_finishing) {
                    // Pending words are saved first, which moves the committed time and so lowers
                    // the loss. With the head at 30 s, the cursor at 20 s and words up to 24 s, 6
                    // s are reported, or 96000 samples.
                    commitAllPending();
                    const qint64 committedSample = qint64(double(m_agreement.lastCommittedTime()) * 16000.0);
                    const qint64 lost = m_head - std::max(m_transcribedCursor, committedSample);
                    if (lost > 0)
                        reportLostAtStop(lost);
                } else {
                    // Putting the marks back makes the undecoded audio count as fresh again once
                    // the backoff has passed.
                    m_windowHeadTranscribed = rememberedHead;
                    m_lastDecodedHead = rememberedDecoded;
                    applyStreamingBackoff();
                    flushed = false;
                }
                break;
            }
        }
    }
    // Also reached after the last failed attempt at a stop: the loss is reported by then, and the
    // window is closed all the same.
    if (flushed) {
        if (!commitAllPending())
            publishHypothesis({}, false);
        m_transcribedCursor = std::max(m_transcribedCursor, m_head);
        trimBuffer();
        m_openStreamingResult.reset();
    }
    m_draining = false;
}

} // namespace velm
