// One chunk's transcription and what follows it: the result on the
// meeting's clock, the language record, the stitched transcript and its
// throttled save.
#include "meeting/MeetingTranscriber.h"

#include "history/RecordingSession.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/OneShotEvent.h"

#include <algorithm>
#include <iterator>

namespace velm {
namespace {

// Shared by a model call and its time limit; whichever sets ended first decides the outcome. It is
// held by shared_ptr because the loser may still write to it after callVoiceModel has returned.
struct MeetingStageRace {
    std::optional<VoiceModelStageOutput> value;
    std::exception_ptr error;
    OneShotEvent ended;
    bool timedOut = false;
};

// Started without being awaited, so an exception is stored in the race for callVoiceModel to
// rethrow. After a timeout it runs on, and its late value is dropped with the race.
QCoro::Task<> runMeetingStage(std::shared_ptr<MeetingStageRace> race, MeetingVoiceModel* voiceModel,
                              MeetingTranscriptionRequest request)
{
    try {
        auto transcribing = voiceModel->transcribe(std::move(request));
        race->value.emplace(co_await transcribing);
    } catch (...) {
        race->error = std::current_exception();
    }
    // Set after success and failure alike; otherwise the waiter would sleep on.
    race->ended.set();
}

QCoro::Task<> endMeetingStageAt(std::shared_ptr<MeetingStageRace> race, MeetingClock* clock, double seconds)
{
    auto sleeping = clock->sleep(seconds);
    co_await sleeping;
    // The sleep is not cancelled when the model answers first, so it must check before calling the
    // stage timed out.
    if (!race->ended.isSet()) {
        race->timedOut = true;
        race->ended.set();
    }
}

} // namespace

// Without a name source the user's own vocabulary is merged with an empty list.
QStringList MeetingTranscriber::chunkVocabulary() const
{
    const QStringList names = m_names ? m_names->nameCandidates() : QStringList();
    return MeetingChunkStitching::mergedVocabulary(m_userVocabulary, MeetingChunkStitching::cleanedPersonNames(names));
}

// Turns the race into an ordinary awaitable call that returns the output or throws. The model call
// begins running at once, so it may already have ended before the time limit is considered, and
// then no timer is started.
QCoro::Task<VoiceModelStageOutput> MeetingTranscriber::callVoiceModel(MeetingTranscriptionRequest request)
{
    auto race = std::make_shared<MeetingStageRace>();
    runMeetingStage(race, &m_voiceModel, std::move(request));
    // At stop a transcription that never returns must not hold the meeting
    // open: one still running a grace period past the stop deadline counts
    // as failed. (One that ends within it is kept, as the drain expects.)
    if (m_stopDeadline && !race->ended.isSet())
        endMeetingStageAt(race, &m_clock, std::max(0.0, *m_stopDeadline + kStopGraceSeconds - m_clock.now()));
    auto ending = race->ended.wait();
    co_await ending;
    // Checked first: after a timeout there may be neither a value nor an error, and an answer that
    // slips in before this resumes no longer counts.
    if (race->timedOut)
        throw DomainError(QStringLiteral("MeetingTranscriber"), 4,
                          QStringLiteral("the voice model did not answer before the stop ran out of time"));
    if (race->error)
        std::rethrow_exception(race->error);
    // With no timeout and no error, the stage can only have ended by storing a value.
    co_return std::move(*race->value);
}

// Transcribes one chunk, from the samples handed in or else from the meeting's buffer. All changes
// to the transcript and the language record come after the model has answered, so a call that
// throws leaves them as they were.
QCoro::Task<> MeetingTranscriber::transcribeChunk(MeetingChunkPlan plan, std::optional<std::vector<float>> given,
                                                  std::stop_token stop)
{
    auto self = shared_from_this();
    std::vector<float> audio = given ? std::move(*given) : samples(plan.audioRange.lower, plan.audioRange.upper);
    std::optional<MeetingLanguageHint> hint;
    // Sample positions become seconds at 16 kHz: 160000 is 10 s.
    if (m_languageTracker)
        hint = m_languageTracker->languageHint(m_speakerTimeline, float(double(plan.nominalRange.lower) / 16000.0),
                                               float(double(plan.nominalRange.upper) / 16000.0));
    const double startedAt = m_clock.now();
    // Counted now because the swap below may empty audio, and the log at the end still needs the
    // number.
    const int sampleCount = int(audio.size());
    // Only the language tracker reads the chunk's audio again: without one
    // the upload takes it, not a copy.
    const bool keepsAudio = m_languageTracker.has_value();
    std::vector<float> upload;
    if (keepsAudio)
        upload = audio;
    else
        upload.swap(audio);
    MeetingTranscriptionRequest request{std::move(upload), m_mode, m_model, chunkVocabulary(), std::nullopt, hint,
                                        QStringLiteral("meeting-chunk"), stop};
    auto calling = callVoiceModel(std::move(request));
    const VoiceModelStageOutput output = co_await calling;
    // The meeting may have been cancelled during the wait; its late answer is then dropped before
    // it changes anything.
    if (m_cancelled)
        co_return;

    m_computeMs += output.processingTime;
    const double elapsed = m_clock.now() - startedAt;
    // Measures the audio sent, overlap included, not the nominal range. A 30 s chunk answered in 3
    // s is logged with an RTF of 0.1.
    const double audioSeconds = double(plan.audioRange.length()) / 16000.0;
    recordChunkService(elapsed, audioSeconds);
    MeetingChunkResult result = MeetingChunkStitching::makeChunkResult(
        output.text, {output.segments.begin(), output.segments.end()}, plan.nominalRange, plan.audioRange);
    const qint64 nominalStart = plan.nominalRange.lower;
    if (keepsAudio) {
        // The nominal start is the chunk's id in both maps and in the tracker. Pruning removes
        // only the audio; the range stays, which lets the stop sweep find the chunk in the
        // recording again.
        m_chunkAudio[nominalStart] = {plan, std::move(audio)};
        m_chunkNominalRanges[nominalStart] = plan.nominalRange;
        pruneChunkAudio();
    }
    if (output.languageEvidence) {
        if (m_languageTracker)
            m_languageTracker->record(nominalStart, float(double(nominalStart) / 16000.0),
                                      float(double(plan.nominalRange.upper) / 16000.0), *output.languageEvidence);
        MeetingLanguageTracker::logLanguageChoice(plan.nominalRange, *output.languageEvidence, hint);
        if (m_languageTracker)
            deliverLanguageSpans();
    }
    logDebug(QStringLiteral("[MeetingTranscriber][seam] backend=%1 nominal=%2..<%3 preRoll=%4 postRoll=%5 samples "
                            "segments=%6->%7 characters=%8->%9")
                 .arg(m_mode.voiceModelID)
                 .arg(nominalStart)
                 .arg(plan.nominalRange.upper)
                 .arg(nominalStart - plan.audioRange.lower)
                 .arg(plan.audioRange.upper - plan.nominalRange.upper)
                 .arg(output.segments.size())
                 .arg(result.segments.size())
                 .arg(output.text.size())
                 .arg(result.text.size()));
    logDebug(QString::asprintf("[MeetingTranscriber] chunk %.1f-%.1fs (audio %.1f-%.1fs, %d samples) %.0fms (RTF %.3f, "
                               "mean RTF %.3f) -> %d characters",
                               double(nominalStart) / 16000.0, double(plan.nominalRange.upper) / 16000.0,
                               double(plan.audioRange.lower) / 16000.0, double(plan.audioRange.upper) / 16000.0,
                               sampleCount, elapsed * 1000.0, audioSeconds > 0 ? elapsed / audioSeconds : 0.0,
                               m_meanChunkRTF, int(result.text.size())));
    // Chunks can finish out of order, so a late early chunk must not move the cursor back. A chunk
    // without text advances it too.
    m_transcribedCursor = std::max(m_transcribedCursor, plan.nominalRange.upper);
    trimBuffer();
    if (result.text.isEmpty())
        co_return;
    // Its text is here: from now on a checkpoint may store it.
    settleChunkAt(plan.nominalRange.lower);
    // Comes after settling and before publishing: publishTranscript may save at once, and what it
    // stores is cut at the first untranscribed sample.
    insertResult(std::move(result));
    deliverTranscript(publishTranscript());
}

// Keeps m_results ordered by nominal start; one with an equal start goes after those already
// there. Appending lets the stitching continue, whereas a result at 160000 that arrives after one
// at 320000 goes in before it and forces a fresh start.
void MeetingTranscriber::insertResult(MeetingChunkResult result)
{
    const qint64 start = result.nominalRange.lower;
    auto position = std::find_if(m_results.begin(), m_results.end(),
                                 [start](const MeetingChunkResult& r) { return r.nominalRange.lower > start; });
    if (position != m_results.end())
        resultsRearranged();
    m_results.insert(position, std::move(result));
}

// Stitches only what is new. The newest stitched result stays open, since the next one may still
// change it, and those before it are closed. Once A and B are stitched, A is closed; when C
// arrives, B's old segments are removed, B is added again as the fold now has it, and C becomes
// the open end. This holds only while m_results grows at its end.
const MeetingTranscriber::StitchedTranscript& MeetingTranscriber::stitchedResults()
{
    // Unchanged since the last call. With nothing stitched, size() - 1 wraps to the largest value,
    // so this shortcut is not taken and the empty case below answers.
    if (m_stitchedResults == m_results.size() && m_stitchedClosed == m_stitchFold.stitched.size() - 1)
        return m_stitched;
    for (; m_stitchedResults < m_results.size(); ++m_stitchedResults)
        MeetingChunkStitching::appendToFold(m_stitchFold, m_results[m_stitchedResults], tagger());
    const std::vector<MeetingChunkResult>& stitched = m_stitchFold.stitched;
    // One space between two texts, and none when either is empty.
    const auto joined = [](const QString& before, const QString& text) {
        return before.isEmpty() ? text : text.isEmpty() ? before : before + u' ' + text;
    };
    // The last result's part goes; the results a newer one now follows are final.
    m_stitched.segments.erase(m_stitched.segments.begin() + std::ptrdiff_t(m_stitchedClosedSegments),
                              m_stitched.segments.end());
    for (; m_stitchedClosed + 1 < stitched.size(); ++m_stitchedClosed) {
        const MeetingChunkResult& closed = stitched[m_stitchedClosed];
        m_stitched.segments.insert(m_stitched.segments.end(), closed.segments.begin(), closed.segments.end());
        m_stitchedClosedSegments += closed.segments.size();
        m_stitchedClosedText = joined(m_stitchedClosedText, closed.text);
    }
    if (stitched.empty()) {
        m_stitched.text = m_stitchedClosedText;
        return m_stitched;
    }
    m_stitched.segments.insert(m_stitched.segments.end(), stitched.back().segments.begin(),
                               stitched.back().segments.end());
    m_stitched.text = joined(m_stitchedClosedText, stitched.back().text);
    return m_stitched;
}

// Must follow each change to m_results other than an append. The fold, the counts and the closed
// text describe one another, so they are reset together and the next stitchedResults starts from
// the first result.
void MeetingTranscriber::resultsRearranged()
{
    m_stitchFold = {};
    m_stitchedResults = 0;
    m_stitched = {};
    m_stitchedClosed = 0;
    m_stitchedClosedSegments = 0;
    m_stitchedClosedText.clear();
}

// Returns the whole transcript for display, while the saved one may stop earlier. The reference is
// to m_stitched, so it changes with the next stitching.
const MeetingTranscriber::StitchedTranscript& MeetingTranscriber::publishTranscript()
{
    const StitchedTranscript& transcript = stitchedResults();
    if (!m_cancelled) {
        const double now = m_clock.now();
        // While finishing or draining each result is saved at once, because saveCheckpointLater
        // does nothing in those states.
        if (m_finishing || m_draining || now - m_lastPersistedAt >= kSaveIntervalSeconds) {
            m_lastPersistedAt = now;
            m_resultsUnsaved = false;
            const StitchedTranscript stored = storedTranscript(transcript);
            m_session.saveResult(stored.text, stored.segments, {}, m_computeMs);
        } else {
            m_resultsUnsaved = true;
            scheduleCheckpoint();
        }
    }
    return transcript;
}

void MeetingTranscriber::scheduleCheckpoint()
{
    // Saved when the interval is up even if no further result comes
    // (silence, a slow engine): a crash loses at most one interval.
    if (m_checkpointPending)
        return;
    m_checkpointPending = true;
    // Either kind of save restarts the wait. If the interval is already over, the delay becomes
    // zero.
    const double last = std::max(m_lastPersistedAt, m_lastCheckpointAt);
    saveCheckpointLater(weak_from_this(), &m_clock, std::max(0.0, last + kSaveIntervalSeconds - m_clock.now()));
}

// Holds only a weak pointer during the sleep, so a waiting checkpoint does not keep a finished
// meeting's transcriber alive.
QCoro::Task<> MeetingTranscriber::saveCheckpointLater(std::weak_ptr<MeetingTranscriber> weak, MeetingClock* clock,
                                                      double delaySeconds)
{
    // The clock outlives every transcriber (it belongs to the composition root).
    auto sleeping = clock->sleep(delaySeconds);
    co_await sleeping;
    auto self = weak.lock();
    if (!self)
        co_return;
    // Cleared ahead of every return below; left set, it would make the scheduleCheckpoint call
    // further down, and all later ones, return without doing anything.
    self->m_checkpointPending = false;
    if (self->m_cancelled || self->m_finishing || self->m_draining)
        co_return;
    if (!self->m_resultsUnsaved)
        co_return; // a result saved them meanwhile
    const double now = self->m_clock.now();
    // A save took place during the sleep and newer results came after it, so this waits out the
    // rest of the interval counted from that save.
    if (now - std::max(self->m_lastPersistedAt, self->m_lastCheckpointAt) < kSaveIntervalSeconds) {
        self->scheduleCheckpoint();
        co_return;
    }
    const StitchedTranscript transcript = self->storedTranscript(self->stitchedResults());
    // Its own mark: the next result is saved on the usual interval.
    self->m_lastCheckpointAt = now;
    self->m_resultsUnsaved = false;
    self->m_session.saveResult(transcript.text, transcript.segments, {}, self->m_computeMs);
}

MeetingTranscriber::StitchedTranscript MeetingTranscriber::storedTranscript(const StitchedTranscript& whole) const
{
    // A later chunk's text stored before an earlier one's would hide the
    // earlier audio from a recovery, which goes on from the stored end.
    const std::optional<qint64> until = firstUntranscribedSample();
    if (!until)
        return whole;
    // Counted first: a copy of every result on each save only to find that
    // all of them come before the gap would cost as much as the save.
    const auto isBefore = [&](const MeetingChunkResult& result) { return result.nominalRange.lower < *until; };
    if (std::all_of(m_results.begin(), m_results.end(), isBefore))
        return whole;
    // The running fold already contains the later results, so the earlier ones are stitched anew.
    // With results at 0, 160000 and 480000 and the first gap at 320000, only the first two are
    // stored.
    std::vector<MeetingChunkResult> before;
    std::copy_if(m_results.begin(), m_results.end(), std::back_inserter(before), isBefore);
    return MeetingChunkStitching::stitchedTranscript(std::move(before), tagger());
}

void MeetingTranscriber::deliverTranscript(const StitchedTranscript& transcript)
{
    if (m_onTranscriptUpdate)
        m_onTranscriptUpdate(transcript.text, transcript.segments);
}

void MeetingTranscriber::deliverLanguageSpans()
{
    if (m_languageTracker && m_languageSpanHandler)
        m_languageSpanHandler(m_languageTracker->mergedLanguageSpans());
}

// Age is counted from the chunk's nominal end to m_head. With the head at 300 s, chunks ending
// before 180 s lose their audio and one ending exactly there keeps it.
void MeetingTranscriber::pruneChunkAudio()
{
    const double headSeconds = double(m_head) / 16000.0;
    for (auto it = m_chunkAudio.begin(); it != m_chunkAudio.end();) {
        if (headSeconds - double(it->second.first.nominalRange.upper) / 16000.0 > 120)
            it = m_chunkAudio.erase(it);
        else
            ++it;
    }
}

// Collects word timings per chunk for chunks ending after the first bound and up to the second. A
// chunk ending exactly at 85 s belongs to the window 70 to 85 and not to the one that starts at
// 85, so adjoining windows do not share it.
MeetingLanguageTracker::ChunkWords MeetingTranscriber::chunkWords(float after, float through) const
{
    MeetingLanguageTracker::ChunkWords words;
    for (const auto& [key, range] : m_chunkNominalRanges) {
        const float end = float(double(range.upper) / 16000.0);
        if (!(after < end && end <= through))
            continue;
        // Creates the entry before looking for results, so a chunk without text appears with an
        // empty list.
        std::vector<RecordingWordTiming>& list = words[key];
        for (const MeetingChunkResult& result : m_results) {
            // Results are matched by where they start, so the pieces of a split chunk all count
            // towards the original chunk's key.
            if (!range.contains(result.nominalRange.lower))
                continue;
            for (const RecordingSegment& segment : result.segments) {
                if (segment.words)
                    list.insert(list.end(), segment.words->begin(), segment.words->end());
            }
        }
    }
    return words;
}

} // namespace velm
