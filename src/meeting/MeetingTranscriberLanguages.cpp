// Language revisions: chunks the speaker timeline contradicts are
// transcribed again with a forced language, live within a budget and once
// more at stop.
#include "meeting/MeetingTranscriber.h"

#include "history/RecordingSession.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QElapsedTimer>

#include <limits>

namespace velm {

// Nothing in here suspends, so by the time the call returns the new timeline has replaced the old
// one whole and the live revisions it calls for are already launched.
QCoro::Task<> MeetingTranscriber::setSpeakerTimeline(std::vector<LabeledSegment> timeline, float settleSeconds)
{
    m_speakerTimeline = std::move(timeline);
    m_speakerTimelineSettleSeconds = settleSeconds;
    if (m_languageTracker)
        reviseSettledChunks();
    co_return;
}

// Live pass over the chunks that settled since the last call. With a newest segment end of 95 s
// and a settle time of 10 s, settled is 85; if the previous call stopped at 70, only words of
// chunks ending after 70 s and up to 85 s are gathered.
void MeetingTranscriber::reviseSettledChunks()
{
    if (!m_languageTracker || m_finishing || m_cancelled)
        return;
    float newestEnd = 0;
    bool any = false;
    for (const LabeledSegment& segment : m_speakerTimeline) {
        // The first segment sets the value instead of competing with 0, and the maximum is taken
        // over all segments, so their order does not matter.
        newestEnd = any ? std::max(newestEnd, segment.end) : segment.end;
        any = true;
    }
    const float settled = (any ? newestEnd : 0.0f) - m_speakerTimelineSettleSeconds;
    const float previous = m_previousSettledBefore;
    // The mark moves before the early return and the budget check. The next call's words therefore
    // start where this window ended, even if nothing was launched from it.
    m_previousSettledBefore = settled;
    const auto words = chunkWords(previous, settled);
    const auto revisions = m_languageTracker->revisions(m_speakerTimeline, words, settled, previous);
    if (revisions.empty())
        return;
    // Six revisions per minute of m_head, counted over every live launch so far and never fewer
    // than six in total. At 30 s the budget is still 6; at 2,400,000 samples (2.5 minutes) it is
    // 15.
    const int budget = int(6.0 * std::max(1.0, double(m_head) / 16000.0 / 60.0));
    for (const MeetingLanguageTracker::Revision& revision : revisions) {
        if (m_revisionsLaunched >= budget)
            break;
        // pruneChunkAudio may have dropped this chunk's samples already. Such a revision is passed
        // over without using up budget; the sweep at stop can still read the audio from the
        // recording.
        const auto audio = m_chunkAudio.find(revision.id);
        if (audio == m_chunkAudio.end())
            continue;
        ++m_revisionsLaunched;
        launchRevision(revision, audio->second.first, audio->second.second);
    }
}

// Takes the samples by value because the m_chunkAudio entry they come from can be pruned before
// the revision gets its turn. The in-flight count rises here, at launch, and runRevision lowers it
// on each of its ways out.
void MeetingTranscriber::launchRevision(MeetingLanguageTracker::Revision revision, MeetingChunkPlan plan,
                                        std::vector<float> samples)
{
    ++m_inFlightChunks;
    // The lambda is no coroutine itself: it only passes copies to runRevision, whose own frame
    // then holds them. The task stays valid after the lambda is gone.
    auto work = [revision, plan, samples](MeetingTranscriber& self) {
        return self.runRevision(revision, plan, samples);
    };
    // A local backend takes revisions through the job queue; a cloud backend starts each one as a
    // chunk task of its own, under a fresh ticket.
    if (!usesCloudBackend()) {
        enqueueJob(QStringLiteral("meeting-chunk-revision"), work);
        return;
    }
    startChunkTask(m_nextChunkTicket++, [work](MeetingTranscriber& self, std::stop_token) { return work(self); });
}

QCoro::Task<> MeetingTranscriber::runRevision(MeetingLanguageTracker::Revision revision, MeetingChunkPlan plan,
                                              std::vector<float> samples)
{
    // The revision may have waited in the queue until the meeting was cancelled or began to
    // finish. Only the in-flight count is given back, since the running count has not been raised
    // yet.
    if (m_cancelled || m_finishing) {
        --m_inFlightChunks;
        co_return;
    }
    ++m_runningChunks;
    // A failed transcription ends here, so both counters below still drop. The chunk keeps its
    // earlier text, because revise touches m_results only after all its transcriptions have
    // returned.
    try {
        auto revising = revise(revision, plan, std::move(samples));
        co_await revising;
    } catch (const std::exception& error) {
        logErrorMessage("[MeetingLanguage] revision failed: " + localizedDescriptionOf(error));
    }
    --m_runningChunks;
    --m_inFlightChunks;
}

// Differs from transcribeChunk in forcing the language. It shares callVoiceModel, and with it the
// limit on how long a call may run at stop, and adds its time to the meeting's compute total.
QCoro::Task<MeetingChunkResult> MeetingTranscriber::transcribeForRevision(std::vector<float> samples,
                                                                          MeetingChunkPlan plan, QString language)
{
    MeetingTranscriptionRequest request{std::move(samples),
                                        m_mode,
                                        m_model,
                                        chunkVocabulary(),
                                        language,
                                        MeetingLanguageHint{},
                                        QStringLiteral("meeting-chunk-revision"),
                                        {}};
    auto calling = callVoiceModel(std::move(request));
    const VoiceModelStageOutput output = co_await calling;
    m_computeMs += output.processingTime;
    co_return MeetingChunkStitching::makeChunkResult(output.text, {output.segments.begin(), output.segments.end()},
                                                     plan.nominalRange, plan.audioRange);
}

// Cuts a chunk at the ends of its language pieces, given in seconds on the meeting's clock. For a
// nominal range of 160000..<480000 and a first piece ending at 20 s, the plans are 160000..<320000
// and 320000..<480000. The last piece's own end is ignored: the chunk's end takes its place, so
// the plans cover the chunk without a gap.
std::vector<MeetingChunkPlan> MeetingTranscriber::piecePlans(const std::vector<LanguageSpan>& pieces,
                                                             const MeetingChunkPlan& plan)
{
    if (pieces.size() < 2)
        return {plan};
    const SampleRange nominal = plan.nominalRange;
    std::vector<qint64> bounds{nominal.lower};
    // The clamp keeps a cut inside the chunk: an end at 35 s would be sample 560000 and becomes
    // 480000 in the example above.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        bounds.push_back(std::clamp<qint64>(qint64(double(pieces[i].end) * 16000.0), nominal.lower, nominal.upper));
    bounds.push_back(nominal.upper);
    std::vector<MeetingChunkPlan> plans;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        MeetingChunkPlan piece{{bounds[k], bounds[k + 1]}, {bounds[k], bounds[k + 1]}};
        // Only the outer edges get the chunk's overlap audio. At an inner cut neither piece
        // reaches into the other, whose speech is in another language.
        if (k == 0)
            piece.audioRange.lower = plan.audioRange.lower;
        if (k + 2 == bounds.size())
            piece.audioRange.upper = plan.audioRange.upper;
        plans.push_back(piece);
    }
    return plans;
}

QCoro::Task<> MeetingTranscriber::revise(MeetingLanguageTracker::Revision revision, MeetingChunkPlan plan,
                                         std::vector<float> samples)
{
    // Holds the transcriber alive across the waits below.
    auto self = shared_from_this();
    const std::vector<LanguageSpan> spans = revision.spans(plan.nominalRange);
    std::vector<MeetingChunkResult> fresh;
    if (revision.kind == MeetingLanguageTracker::Revision::Kind::force) {
        auto transcribing = transcribeForRevision(samples, plan, revision.language);
        fresh.push_back(co_await transcribing);
    } else {
        const auto plans = piecePlans(revision.pieces, plan);
        // Plans and pieces are matched by index. A single piece gets the whole chunk's plan; with
        // no pieces nothing is transcribed, and the chunk ends up in the branch that keeps its
        // text.
        for (std::size_t i = 0; i < plans.size() && i < revision.pieces.size(); ++i) {
            // samples starts at plan.audioRange.lower, so meeting positions are shifted by it:
            // with a lower bound of 144000, a piece from 320000 starts at index 176000. The upper
            // limit matters when the audio is shorter than its plan, as at the end of a recording.
            const qint64 from = std::max<qint64>(0, plans[i].audioRange.lower - plan.audioRange.lower);
            const qint64 to =
                std::min<qint64>(qint64(samples.size()), plans[i].audioRange.upper - plan.audioRange.lower);
            if (from >= to)
                continue;
            auto transcribing = transcribeForRevision(std::vector<float>(samples.begin() + from, samples.begin() + to),
                                                      plans[i], revision.pieces[i].language);
            fresh.push_back(co_await transcribing);
        }
    }
    const bool hasText = std::any_of(fresh.begin(), fresh.end(), [](const auto& r) { return !r.text.isEmpty(); });
    // A re-transcription that heard nothing must not delete what the first
    // transcription heard: the old text stays, and the chunk counts as revised.
    if (hasText) {
        // Matches by start position within the chunk, so it removes the original result as well as
        // several pieces left by an earlier split.
        std::erase_if(m_results,
                      [&](const MeetingChunkResult& r) { return plan.nominalRange.contains(r.nominalRange.lower); });
        for (MeetingChunkResult& result : fresh) {
            if (!result.text.isEmpty())
                m_results.push_back(std::move(result));
        }
        sortByStartSample(m_results, [](const MeetingChunkResult& r) { return r.nominalRange.lower; });
        // Needed even when one result replaces one: stitchedResults compares counts, would find
        // them unchanged and return the old text.
        resultsRearranged();
    } else {
        logMessage(
            QStringLiteral("[MeetingLanguage] revision of id=%1 heard nothing; keeping its text").arg(revision.id));
    }
    if (m_languageTracker) {
        const auto& chunks = m_languageTracker->chunks();
        const auto record = chunks.find(revision.id);
        // A copy, since markRevised is about to change the record it comes from. When nothing was
        // heard, the chunk keeps these spans, matching the text that stayed.
        std::vector<LanguageSpan> kept = record == chunks.end() ? spans : record->second.spans;
        m_languageTracker->markRevised(revision.id, hasText ? spans : std::move(kept));
        deliverLanguageSpans();
    }
    deliverTranscript(publishTranscript());
    QStringList written;
    for (const LanguageSpan& span : spans)
        written << QString::asprintf("\"%s@%.1f\"", qUtf8Printable(span.language), double(span.start));
    logMessage(QStringLiteral("[MeetingLanguage] revise id=%1 spans=[%2]").arg(revision.id).arg(written.join(", ")));
}

// Passes the widest float range, so each recorded chunk counts as settled, and leaves the live
// budget aside. It calls revise directly because runRevision would return at once while the
// meeting is finishing.
QCoro::Task<> MeetingTranscriber::reviseRemainingChunksAtStop(std::vector<LabeledSegment> timeline)
{
    if (!m_languageTracker)
        co_return;
    QElapsedTimer elapsed;
    elapsed.start();
    // The negated maximum is the lowest float; min() would be the smallest positive normal value
    // and would leave out a chunk ending at 0.
    const float lowest = -std::numeric_limits<float>::max();
    const float highest = std::numeric_limits<float>::max();
    const auto revisions = m_languageTracker->revisions(timeline, chunkWords(lowest, highest), highest, lowest);
    if (revisions.empty())
        co_return;
    int forced = 0;
    int split = 0;
    // Loaded on the first chunk whose audio is no longer in memory, then reused for the rest of
    // the sweep.
    std::optional<std::vector<float>> recording;
    for (const MeetingLanguageTracker::Revision& revision : revisions) {
        MeetingChunkPlan plan;
        std::vector<float> audio;
        if (auto kept = m_chunkAudio.find(revision.id); kept != m_chunkAudio.end()) {
            plan = kept->second.first;
            audio = kept->second.second;
        } else if (auto range = m_chunkNominalRanges.find(revision.id); range != m_chunkNominalRanges.end()) {
            // Rebuilds the overlap on both sides of the nominal range. The plan's upper end may
            // lie past the recording; only the copied audio is cut to what exists.
            const qint64 from = std::max<qint64>(0, range->second.lower - m_config.overlapSamples);
            const qint64 to = range->second.upper + m_config.overlapSamples;
            plan = {range->second, {from, to}};
            if (!recording)
                recording = m_session.loadSamples();
            const qint64 end = std::min<qint64>(qint64(recording->size()), to);
            if (from < end)
                audio.assign(recording->begin() + from, recording->begin() + end);
        }
        // Reached with no audio when the chunk is unknown here or begins past the end of the
        // recording.
        if (audio.empty())
            continue;
        // The stop deadline bounds the sweep as it bounds the drain.
        if (deadlinePassed()) {
            logErrorMessage("[MeetingLanguage] stop sweep ran out of time; chunk kept as transcribed");
            continue;
        }
        // One failed chunk does not end the sweep, and the counts below take in only revisions
        // that completed.
        try {
            auto revising = revise(revision, plan, std::move(audio));
            co_await revising;
            (revision.kind == MeetingLanguageTracker::Revision::Kind::force ? forced : split) += 1;
        } catch (const std::exception& error) {
            logErrorMessage("[MeetingLanguage] stop sweep revision failed: " + localizedDescriptionOf(error));
        }
    }
    logMessage(QStringLiteral("[MeetingLanguage] stop sweep forced=%1 split=%2 elapsedMs=%3")
                   .arg(forced)
                   .arg(split)
                   .arg(elapsed.elapsed()));
}

} // namespace velm
