/*
 * Keeps the language evidence of each transcribed chunk and weighs it per speaker and over the
 * whole meeting. The result is used twice: as a prior that steers the language choice of a chunk,
 * and as revisions of chunks whose language disagrees with their speaker's other chunks. Speakers
 * are looked up in the timeline passed with each call, so a corrected timeline changes the outcome
 * without new records. Computing revisions changes nothing here; the caller reports an applied one
 * through markRevised, which keeps the chunk from being picked again. The merged spans then give
 * the languages over time.
 */
#include "meeting/MeetingLanguageTracker.h"

#include "transcription/CohereTranscribeManager.h"
#include "util/Logger.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

std::vector<LanguageSpan> MeetingLanguageTracker::Revision::spans(SampleRange nominalRange) const
{
    // Split pieces carry their own times. Otherwise the one language covers the nominal range,
    // converted from samples at 16 kHz: 48000 to 96000 becomes 3.0 to 6.0 s.
    if (kind == Kind::split)
        return pieces;
    return {{float(double(nominalRange.lower) / 16000.0), float(double(nominalRange.upper) / 16000.0), language}};
}

QStringList MeetingLanguageTracker::defaultCandidates()
{
    // A set, because several ids can share one provider code. It has no fixed order, so the codes
    // are sorted below; that order later decides ties between equally probable languages.
    QSet<QString> codes;
    for (const QString& id : CohereTranscribeManager::languageIds()) {
        const QString code = providerLanguageCode(id);
        if (code != u"auto")
            codes.insert(code);
    }
    QStringList ordered(codes.begin(), codes.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

MeetingLanguageTracker::MeetingLanguageTracker(QStringList candidates) : m_candidates(std::move(candidates)) {}

void MeetingLanguageTracker::record(qint64 id, float start, float end, const LanguageEvidence& evidence)
{
    Chunk chunk{id, start, end, evidence, {}, false};
    // An unknown language gives no span, but the chunk's evidence still counts in the
    // distributions.
    if (evidence.chosen != QLatin1String(kUnknownLanguage))
        chunk.spans.push_back({start, end, evidence.chosen});
    // Recording an id again replaces the whole chunk, including its revised spans and mark.
    m_chunks[id] = std::move(chunk);
}

void MeetingLanguageTracker::markRevised(qint64 id, std::vector<LanguageSpan> spans)
{
    auto found = m_chunks.find(id);
    if (found == m_chunks.end())
        return;
    // Only the spans change. The evidence stays as recorded, so a revision does not feed back into
    // later distributions.
    found->second.spans = std::move(spans);
    found->second.revised = true;
}

void MeetingLanguageTracker::logLanguageChoice(SampleRange nominalRange, const LanguageEvidence& evidence,
                                               const std::optional<MeetingLanguageHint>& hint)
{
    std::vector<std::pair<QString, float>> ordered(evidence.logProbs.keyValueBegin(), evidence.logProbs.keyValueEnd());
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList top;
    // These are log values, so the best is nearest to 0: a probability of 0.90 prints as -0.11.
    for (std::size_t i = 0; i < ordered.size() && i < 3; ++i)
        top << QString::asprintf("%s=%.2f", qUtf8Printable(ordered[i].first), double(ordered[i].second));
    double prior = 0;
    if (hint && !hint->logPrior.isEmpty())
        prior = double(hint->logPrior.value(evidence.chosen, 0.0f));
    logDebug(QString::asprintf("[MeetingLanguage] chunk %.1f-%.1fs chose %s (p=%.2f) top3=[%s] prior=%.2f",
                               double(nominalRange.lower) / 16000.0, double(nominalRange.upper) / 16000.0,
                               qUtf8Printable(evidence.chosen), double(evidence.chosenProbability),
                               qUtf8Printable(top.join(QStringLiteral(", "))), prior));
}

std::optional<QString> MeetingLanguageTracker::speakerAt(const std::vector<LabeledSegment>& timeline, float start,
                                                         float end)
{
    const LabeledSegment* best = nullptr;
    float bestOverlap = 0;
    for (const LabeledSegment& segment : timeline) {
        const float overlap = std::min(segment.end, end) - std::max(segment.start, start);
        // Strictly greater, so a segment that only touches the range does not count and the
        // earlier one in the timeline wins a tie. For 10 to 12 s, a segment from 8 to 10.5
        // overlaps 0.5 s and one from 10.4 to 13 overlaps 1.6 s, so the second speaker is taken.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &segment;
        }
    }
    if (best)
        return best->speaker;
    // With no overlap, the speaker who stopped last is taken if that was at most 1.5 s earlier.
    // For a start at 10 s, an end at 8.6 s qualifies and one at 8.4 s does not. Segments that
    // begin later are not considered.
    for (const LabeledSegment& segment : timeline) {
        if (segment.end <= start && start - segment.end <= 1.5f && (!best || segment.end > best->end))
            best = &segment;
    }
    if (best)
        return best->speaker;
    return std::nullopt;
}

MeetingLanguageTracker::ChunkSpeakers
MeetingLanguageTracker::chunkSpeakers(const std::vector<LabeledSegment>& timeline) const
{
    ChunkSpeakers speakers;
    for (const auto& [id, chunk] : m_chunks) {
        // A chunk with no speaker gets no entry, so it counts for the meeting but for no speaker.
        if (auto speaker = speakerAt(timeline, chunk.start, chunk.end))
            speakers[id] = *speaker;
    }
    return speakers;
}

MeetingLanguageTracker::Distribution
MeetingLanguageTracker::evidenceDistribution(const std::vector<const Chunk*>& records) const
{
    float totalWeight = 0;
    float seconds = 0;
    QMap<QString, float> accumulated;
    // Each candidate starts at 0, so one that no chunk mentions still appears in the result.
    for (const QString& code : m_candidates)
        accumulated.insert(code, 0.0f);
    for (const Chunk* record : records) {
        const float duration = record->end - record->start;
        if (duration < 1.0f)
            continue;
        // Short chunks are weak evidence: the weight rises from 0 at 1 s through 0.5 at 2 s to 1
        // at 3 s and beyond. A 2 s chunk thus adds 1.0 to `seconds` and a 3 s chunk adds 3.0, so
        // the thresholds on `seconds` elsewhere are in weighted time.
        const float weight = duration >= 3.0f ? 1.0f : (duration - 1.0f) * 0.5f;
        if (weight <= 0)
            continue;
        totalWeight += weight;
        seconds += duration * weight;
        for (const QString& code : m_candidates) {
            const auto found = record->evidence.logProbs.constFind(code);
            // A candidate missing from a chunk adds nothing while the chunk's weight still counts,
            // which lowers its average.
            if (found != record->evidence.logProbs.constEnd())
                accumulated[code] += std::exp(*found) * weight;
        }
    }
    Distribution distribution;
    distribution.seconds = seconds;
    // Without a usable chunk the probabilities stay empty, which also avoids a division by zero.
    // Readers therefore look codes up with a default.
    if (totalWeight > 0) {
        for (auto it = accumulated.cbegin(); it != accumulated.cend(); ++it)
            distribution.probabilities.insert(it.key(), it.value() / totalWeight);
    }
    return distribution;
}

MeetingLanguageTracker::Distribution MeetingLanguageTracker::speakerDistribution(const QString& speaker,
                                                                                 const ChunkSpeakers& speakers,
                                                                                 std::optional<qint64> excluding) const
{
    std::vector<const Chunk*> records;
    for (const auto& [id, chunk] : m_chunks) {
        const auto found = speakers.find(id);
        // `excluding` leaves out the chunk being judged, so that its own evidence cannot confirm
        // or outvote the speaker's other chunks.
        if (found != speakers.end() && found->second == speaker && (!excluding || *excluding != id))
            records.push_back(&chunk);
    }
    return evidenceDistribution(records);
}

MeetingLanguageTracker::Distribution MeetingLanguageTracker::meetingDistribution() const
{
    std::vector<const Chunk*> records;
    for (const auto& [id, chunk] : m_chunks)
        records.push_back(&chunk);
    return evidenceDistribution(records);
}

QSet<QString> MeetingLanguageTracker::ruledOutLanguages() const
{
    const Distribution meeting = meetingDistribution();
    QSet<QString> ruled;
    // Under 30 weighted seconds there is too little evidence to rule anything out.
    if (meeting.seconds < 30.0f)
        return ruled;
    QStringList ordered = m_candidates;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
        return meeting.probabilities.value(a, 0.0f) > meeting.probabilities.value(b, 0.0f);
    });
    // The two most probable languages are kept however low they are. With en 0.90, fr 0.03 and de
    // 0.02, only de is ruled out.
    for (qsizetype i = 2; i < ordered.size(); ++i) {
        if (meeting.probabilities.value(ordered[i], 0.0f) < 0.05f)
            ruled.insert(ordered[i]);
    }
    return ruled;
}

MeetingLanguageHint MeetingLanguageTracker::languageHint(const std::vector<LabeledSegment>& timeline, float start,
                                                         float end) const
{
    // A chunk under 2 s says little by itself, so the prior gets its full weight there and half of
    // it on longer chunks.
    const float weight = end - start < 2.0f ? 1.0f : 0.5f;
    std::optional<QMap<QString, float>> reference;
    if (auto speaker = speakerAt(timeline, start, end)) {
        const Distribution distribution = speakerDistribution(*speaker, chunkSpeakers(timeline), std::nullopt);
        // The speaker's own history comes first. Below 6 weighted seconds the whole meeting stands
        // in, and if that is too short as well, the priors stay 0.
        if (distribution.seconds >= 6.0f)
            reference = distribution.probabilities;
    }
    if (!reference) {
        const Distribution distribution = meetingDistribution();
        if (distribution.seconds >= 6.0f)
            reference = distribution.probabilities;
    }
    const QSet<QString> ruled = ruledOutLanguages();
    MeetingLanguageHint hint{m_candidates, {}};
    for (const QString& code : m_candidates) {
        // The floor of 0.05 limits the penalty to about -3.0 and keeps the logarithm finite for a
        // probability of 0. For a 1.5 s chunk, 0.90 gives -0.11 and 0.02 gives -3.0; a longer
        // chunk gets half of each.
        float prior = reference ? weight * std::log(std::max(0.05f, reference->value(code, 0.05f))) : 0.0f;
        // A ruled-out language stays a candidate with a lower prior, so strong evidence can still
        // win. At the floor it comes to about -6.0 for a short chunk and -4.5 for a longer one.
        if (ruled.contains(code))
            prior -= 3.0f;
        hint.logPrior.insert(code, prior);
    }
    return hint;
}

std::vector<SpeakerWordRun> MeetingLanguageTracker::speakerRuns(const std::vector<RecordingWordTiming>& words,
                                                                const std::vector<LabeledSegment>& timeline)
{
    // Parallel lists: a label and its word are added together, so the same index belongs to both.
    std::vector<QString> labels;
    std::vector<RecordingWordTiming> kept;
    for (const RecordingWordTiming& word : words) {
        const float mid = (word.start + word.end) / 2;
        const LabeledSegment* chosen = nullptr;
        float chosenOverlap = 0;
        for (const LabeledSegment& segment : timeline) {
            // The word's midpoint decides, and the segment's end is exclusive, so a midpoint on
            // the border of two adjoining segments belongs to the later one.
            if (!(segment.start <= mid && mid < segment.end))
                continue;
            const float overlap = std::min(segment.end, word.end) - std::max(segment.start, word.start);
            // Where speakers overlap, the segment covering more of the word wins, then the longer
            // segment. The test for no choice yet is needed for a word of zero length, whose
            // overlap is 0.
            if (!chosen || overlap > chosenOverlap ||
                (overlap == chosenOverlap && segment.end - segment.start > chosen->end - chosen->start)) {
                chosen = &segment;
                chosenOverlap = overlap;
            }
        }
        // A word whose midpoint lies in no segment is dropped, so the runs may hold fewer words
        // than were passed in.
        if (chosen) {
            labels.push_back(chosen->speaker);
            kept.push_back(word);
        }
    }
    return WordRunSmoothing::speakerRuns(labels, kept);
}

std::optional<QString> MeetingLanguageTracker::confidentLanguage(const QString& speaker, const ChunkSpeakers& speakers,
                                                                 qint64 excluding) const
{
    const Distribution distribution = speakerDistribution(speaker, speakers, excluding);
    // Without 6 weighted seconds from the speaker's other chunks, no revision can rest on this
    // speaker.
    if (distribution.seconds < 6.0f)
        return std::nullopt;
    std::optional<QString> best;
    // Below any probability, so the first candidate is taken even at 0; `best` stays empty only
    // without candidates.
    float bestProbability = -1;
    for (const QString& code : m_candidates) {
        const float probability = distribution.probabilities.value(code, 0.0f);
        if (probability > bestProbability) {
            bestProbability = probability;
            best = code;
        }
    }
    // A clear majority is required: 0.65 for the best language still gives no answer.
    if (!best || bestProbability < 0.7f)
        return std::nullopt;
    return best;
}

std::optional<MeetingLanguageTracker::Revision>
MeetingLanguageTracker::splitRevision(const Chunk& chunk, const std::vector<SpeakerWordRun>& runs,
                                      const ChunkSpeakers& speakers) const
{
    // Only a single change between two speakers is split. Three runs, or one speaker throughout,
    // are left to forceRevision.
    if (runs.size() != 2 || runs[0].speaker == runs[1].speaker)
        return std::nullopt;
    for (const SpeakerWordRun& run : runs) {
        // Each run must span at least 1 s from its first word to its last, so a brief interjection
        // does not cut the chunk.
        if (run.words.empty() || run.words.back().end - run.words.front().start < 1.0f)
            return std::nullopt;
    }
    const float gapStart = runs[0].words.back().end;
    const float gapEnd = runs[1].words.front().start;
    const auto first = confidentLanguage(runs[0].speaker, speakers, chunk.id);
    if (!first)
        return std::nullopt;
    const auto second = confidentLanguage(runs[1].speaker, speakers, chunk.id);
    // Both speakers need a confident language, and the two must differ; otherwise a cut would gain
    // nothing.
    if (!second || *first == *second)
        return std::nullopt;
    // The cut lies halfway between the runs, and the outer edges stay the chunk's own. For a chunk
    // from 10 to 20 s whose first run ends at 14.0 and second starts at 14.6, the pieces are 10 to
    // 14.3 and 14.3 to 20.
    const float middle = (gapStart + gapEnd) / 2;
    return Revision::split(chunk.id, {{chunk.start, middle, *first}, {middle, chunk.end, *second}});
}

std::optional<MeetingLanguageTracker::Revision>
MeetingLanguageTracker::forceRevision(const Chunk& chunk, const std::vector<SpeakerWordRun>& runs,
                                      const std::vector<LabeledSegment>& timeline, const ChunkSpeakers& speakers) const
{
    std::optional<QString> speaker;
    if (!runs.empty()) {
        // A list instead of a map, because it keeps the order in which the speakers were first
        // heard, which settles ties.
        std::vector<std::pair<QString, float>> totals;
        for (const SpeakerWordRun& run : runs) {
            float time = 0;
            // Adds up the words' durations, so pauses inside a run do not count as speech.
            for (const RecordingWordTiming& word : run.words)
                time += word.end - word.start;
            auto found =
                std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == run.speaker; });
            if (found == totals.end())
                totals.push_back({run.speaker, time});
            else
                found->second += time;
        }
        // Equal totals: the speaker heard first keeps it.
        auto best = totals.begin();
        for (auto it = totals.begin(); it != totals.end(); ++it) {
            if (it->second > best->second)
                best = it;
        }
        speaker = best->first;
    } else {
        // Without attributed words, the timeline alone names the speaker.
        speaker = speakerAt(timeline, chunk.start, chunk.end);
    }
    if (!speaker)
        return std::nullopt;
    const auto language = confidentLanguage(*speaker, speakers, chunk.id);
    if (!language || *language == chunk.evidence.chosen)
        return std::nullopt;
    // A chunk under 3 s, or one with no known language, yields to the speaker's language without a
    // look at its own probability.
    if (chunk.end - chunk.start < 3.0f || chunk.evidence.chosen == QLatin1String(kUnknownLanguage))
        return Revision::force(chunk.id, *language);
    const auto own = chunk.evidence.logProbs.constFind(chunk.evidence.chosen);
    // A longer chunk keeps its choice from 0.9 up. A log value of -0.36 is about 0.70 and is
    // overruled, while -0.05 is about 0.95 and stays. A choice without a recorded value counts as
    // 0.
    const float ownProbability = own == chunk.evidence.logProbs.constEnd() ? 0.0f : std::exp(*own);
    if (ownProbability < 0.9f)
        return Revision::force(chunk.id, *language);
    return std::nullopt;
}

std::vector<MeetingLanguageTracker::Revision>
MeetingLanguageTracker::revisions(const std::vector<LabeledSegment>& timeline, const ChunkWords& chunkWords,
                                  float settledThrough, float after) const
{
    std::vector<const Chunk*> selected;
    for (const auto& [id, chunk] : m_chunks) {
        // The window excludes `after` and includes `settledThrough`. With 30 and 60, a chunk
        // ending at 30 s is left out and one ending at 60 s is taken, so consecutive windows
        // neither overlap nor leave a gap.
        if (!chunk.revised && after < chunk.end && chunk.end <= settledThrough)
            selected.push_back(&chunk);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const Chunk* a, const Chunk* b) { return a->start < b->start; });
    std::vector<Revision> result;
    if (selected.empty())
        return result;
    // Worked out once from all chunks, not just the selected ones, because older chunks supply the
    // speakers' evidence.
    const ChunkSpeakers speakers = chunkSpeakers(timeline);
    for (const Chunk* chunk : selected) {
        const auto words = chunkWords.find(chunk->id);
        // A chunk without words gets no runs: the split then fails and forceRevision falls back on
        // the timeline.
        const auto runs =
            speakerRuns(words == chunkWords.end() ? std::vector<RecordingWordTiming>() : words->second, timeline);
        // The split is tried first, since forcing would put one language over both speakers.
        auto revision = splitRevision(*chunk, runs, speakers);
        if (!revision)
            revision = forceRevision(*chunk, runs, timeline, speakers);
        if (revision)
            result.push_back(std::move(*revision));
    }
    return result;
}

std::vector<LanguageSpan> MeetingLanguageTracker::mergedLanguageSpans() const
{
    std::vector<LanguageSpan> spans;
    for (const auto& [id, chunk] : m_chunks)
        spans.insert(spans.end(), chunk.spans.begin(), chunk.spans.end());
    // The qualifier is needed: inside the class, the member's name hides the free function.
    return velm::mergedLanguageSpans(std::move(spans));
}

std::vector<LanguageSpan> mergedLanguageSpans(std::vector<LanguageSpan> spans)
{
    // Each span is compared only with the last merged one, so they must be in order of start.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const LanguageSpan& a, const LanguageSpan& b) { return a.start < b.start; });
    std::vector<LanguageSpan> merged;
    for (const LanguageSpan& span : spans) {
        // Spans of one language join across a gap of up to 1 s: 0 to 5 and 5.8 to 9 become 0 to 9,
        // while a span from 10.5 starts anew. Another language between them keeps them apart.
        if (!merged.empty() && merged.back().language == span.language && span.start <= merged.back().end + 1.0f)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    }
    return merged;
}

} // namespace velm
