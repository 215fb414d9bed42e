// The final transcript at stop: drain, language sweep, stitching, timing
// repair and speakers, and the final save.
#include "meeting/MeetingTranscriber.h"

#include "diarization/TranscriptTimingRepair.h"
#include "history/RecordingSession.h"
#include "meeting/SpeakerAttribution.h"
#include "util/Logger.h"

#include <QSet>

#include <charconv>

namespace velm {
namespace {

// Writes the shortest digits that read back as the same float and keeps a decimal mark on whole
// numbers: 12 becomes "12.0", 0.1 stays "0.1". The letters tested leave exponents, nan and inf as
// they are.
QString shortestFloat(float value)
{
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(written.ptr - buffer));
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

// Absent word timings stay absent instead of becoming an empty list. The segment's language has no
// place in the repair type and is lost, so repairTimings sets it again afterwards.
std::vector<TranscriptTimingRepair::Segment> repairSegmentsOf(const std::vector<RecordingSegment>& segments)
{
    std::vector<TranscriptTimingRepair::Segment> converted;
    converted.reserve(segments.size());
    for (const RecordingSegment& segment : segments) {
        TranscriptTimingRepair::Segment repair{segment.text, segment.start, segment.end, std::nullopt};
        if (segment.words) {
            std::vector<TranscriptTimingRepair::Word> words;
            for (const RecordingWordTiming& word : *segment.words)
                words.push_back({word.text, word.start, word.end});
            repair.words = std::move(words);
        }
        converted.push_back(std::move(repair));
    }
    return converted;
}

RecordingSegment recordingSegmentOf(const TranscriptTimingRepair::Segment& segment)
{
    RecordingSegment converted;
    converted.text = segment.text;
    converted.start = segment.start;
    converted.end = segment.end;
    if (segment.words) {
        std::vector<RecordingWordTiming> words;
        for (const TranscriptTimingRepair::Word& word : *segment.words)
            words.push_back({word.text, word.start, word.end});
        converted.words = std::move(words);
    }
    return converted;
}

} // namespace

std::vector<RecordingSegment> MeetingTranscriber::attributeSpeakers(const std::vector<RecordingSegment>& segments,
                                                                    const std::vector<LabeledSegment>& turns,
                                                                    bool usesNativeSpeakerTurns)
{
    // The qualified name picks the free function; unqualified, the member would call itself.
    return velm::attributeSpeakers(segments, turns, usesNativeSpeakerTurns);
}

// Ends the meeting in a fixed order: transcribe what is left, revise languages, stitch, repair
// timings, attribute speakers, save. Each step reads what the one before it produced.
QCoro::Task<MeetingTranscriber::FinalTranscript>
MeetingTranscriber::finish(std::optional<std::vector<LabeledSegment>> speakerTurns, bool usesNativeSpeakerTurns,
                           std::optional<std::vector<LabeledSegment>> speakerTimeline)
{
    auto self = shared_from_this();
    // Set before the drain, which checks it to decide whether unfinished audio is kept for later
    // or given up.
    m_finishing = true;
    if (m_pollStopped)
        *m_pollStopped = true;
    // Started here so that one deadline covers the whole stop; drain keeps a deadline that is
    // already set.
    if (!m_stopDeadline)
        m_stopDeadline = m_clock.now() + kStopDeadlineSeconds;
    if (m_streaming) {
        auto flushing = flushStreamingWindow(false);
        co_await flushing;
    } else {
        // Does not wait for chunks that are queued but not running: the drain takes those over
        // itself as failed chunks.
        auto draining = drain(false);
        co_await draining;
    }
    if (m_languageTracker) {
        auto sweeping = reviseRemainingChunksAtStop(speakerTimeline.value_or(m_speakerTimeline));
        co_await sweeping;
    }
    // Stitched only after the drain and the sweep, so that results changed by either are included.
    // The text is fixed from here on; the steps below change only the segments.
    const StitchedTranscript stitched = MeetingChunkStitching::stitchedTranscript(m_results, tagger());
    std::vector<RecordingSegment> segments = stitched.segments;
    const bool repairableModel = m_mode.voiceModelID == u"kv-4" || m_mode.voiceModelID == u"cohere-transcribe-q4";
    // Repair runs before attribution because speakers are matched to segments afterwards, which
    // should see the corrected times.
    if (usesNativeSpeakerTurns && m_mode.diarize && repairableModel && !segments.empty()) {
        auto repairing = repairTimings(segments);
        segments = co_await repairing;
    }
    if (m_mode.diarize && !segments.empty()) {
        // No turns and an empty list are treated alike. Without a batch diarizer the segments then
        // stay without new speakers.
        if (!speakerTurns || speakerTurns->empty()) {
            logDebug("[DIAR] final attribution from batch Nemotron pass");
            if (m_batchDiarizer) {
                auto diarizing = m_batchDiarizer->diarize(m_session.loadSamples(), segments);
                segments = co_await diarizing;
            }
        } else {
            std::vector<RecordingSegment> attributed =
                attributeSpeakers(segments, *speakerTurns, usesNativeSpeakerTurns);
            // Attribution that finds no segment keeps the stitched segments
            // (without speakers) rather than saving text with no segments.
            if (!attributed.empty())
                segments = std::move(attributed);
            QSet<QString> labels;
            for (const LabeledSegment& turn : *speakerTurns)
                labels.insert(turn.speaker);
            logDebug(QStringLiteral("[DIAR] final attribution from streaming timeline: %1 speakers, %2 segments")
                         .arg(labels.size())
                         .arg(segments.size()));
        }
    }
    // An empty or cancelled transcript is not saved, yet it is still returned to the caller.
    if (!stitched.text.isEmpty() && !m_cancelled)
        m_session.saveResult(stitched.text, segments, {}, m_computeMs);
    co_return FinalTranscript{stitched.text, std::move(segments)};
}

// Re-aligns the stretches whose timings look wrong and replaces their segments when the repair is
// accepted. Every way a window can fail leaves its segments untouched, so the result is at worst
// the input.
QCoro::Task<std::vector<RecordingSegment>> MeetingTranscriber::repairTimings(std::vector<RecordingSegment> segments)
{
    const auto converted = repairSegmentsOf(segments);
    const auto windows =
        TranscriptTimingRepair::suspiciousWindows(converted, TranscriptTimingRepair::maximumWindowCount);
    const auto flagged = TranscriptTimingRepair::suspiciousSegmentIndices(converted);
    int skipped = 0;
    // Counts, for the log only, flagged segments that fall in no window. Windows are half-open: 3
    // to 5 covers indices 3 and 4.
    for (int index : flagged) {
        const bool covered = std::any_of(windows.begin(), windows.end(),
                                         [index](const auto& w) { return index >= w.lower && index < w.upper; });
        skipped += covered ? 0 : 1;
    }
    logDebug(QStringLiteral("[MeetingTimingRepair] flagged=%1 windows=%2 skipped=%3")
                 .arg(flagged.size())
                 .arg(windows.size())
                 .arg(skipped));
    // Leaves before the whole recording is loaded into memory.
    if (windows.empty())
        co_return segments;
    const std::vector<float> recording = m_session.loadSamples();
    if (recording.empty())
        co_return segments;
    const std::vector<LanguageSpan> spans = mergedLanguageSpans();
    // Goes from the last window to the first, because a replacement may hold a different number of
    // segments. With windows 2-4 and 7-9, replacing 7-9 by three segments leaves 2-4 valid;
    // replacing 2-4 first would shift the other one.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (m_cancelled)
            break;
        const float s = window->start;
        const float e = window->end;
        const QString range = shortestFloat(s) + u'-' + shortestFloat(e);
        // Written as a negation so that a NaN start is skipped as well as one past the end of the
        // recording.
        if (!(double(s) < double(recording.size()) / 16000.0))
            continue;
        qint64 startSample = qint64(double(s) * 16000.0);
        if (startSample < 1)
            startSample = 0;
        // Cut to the recording's length: with 160000 samples, a window of 9.5-11.0 s becomes
        // 152000 to 160000.
        const qint64 endSample = qint64(std::min(double(e) * 16000.0, double(recording.size())));
        if (startSample >= endSample)
            continue;
        QStringList languages;
        // A span that only touches the edge of the window does not count as overlapping.
        for (const LanguageSpan& span : spans) {
            if (span.start < e && span.end > s && !languages.contains(span.language))
                languages.append(span.language);
        }
        // The aligner takes a single language, so a window with two of them cannot be aligned as
        // one.
        if (languages.size() >= 2) {
            logDebug("[MeetingTimingRepair] skipped multilingual window " + range);
            continue;
        }
        // The order of choice is the one overlapping span, then the first segment in the window
        // that has a language, then the mode's setting, which may be "auto".
        QString language = m_mode.language;
        if (languages.size() == 1) {
            language = languages.front();
        } else {
            for (int i = window->lower; i < window->upper; ++i) {
                if (segments[std::size_t(i)].language) {
                    language = *segments[std::size_t(i)].language;
                    break;
                }
            }
        }
        QStringList texts;
        std::vector<RecordingSegment> existing(segments.begin() + window->lower, segments.begin() + window->upper);
        for (const RecordingSegment& segment : existing)
            texts << segment.text;
        std::optional<std::vector<RecordingSegment>> aligned;
        if (m_aligner) {
            auto aligning =
                m_aligner->align(std::vector<float>(recording.begin() + startSample, recording.begin() + endSample),
                                 texts.join(u' '), language);
            aligned = co_await aligning;
        }
        // Reached both when there is no aligner and when it returned nothing.
        if (!aligned) {
            logDebug("[MeetingTimingRepair] unavailable " + range);
            continue;
        }
        // Offset and length come from the sample positions actually cut, not from the window's own
        // times, so they agree with the audio the aligner heard even after clamping.
        const auto repaired = TranscriptTimingRepair::applyRepair(
            repairSegmentsOf(*aligned), repairSegmentsOf(existing), float(double(startSample) / 16000.0),
            float(double(endSample - startSample) / 16000.0));
        if (!repaired) {
            logDebug("[MeetingTimingRepair] rejected " + range + ": text/timing validation or no improvement");
            continue;
        }
        std::vector<RecordingSegment> replacement;
        for (const TranscriptTimingRepair::Segment& segment : *repaired) {
            RecordingSegment back = recordingSegmentOf(segment);
            // "auto" is a setting and not a language, so in that case the segment's language stays
            // unset.
            if (language != u"auto")
                back.language = language;
            replacement.push_back(std::move(back));
        }
        segments.erase(segments.begin() + window->lower, segments.begin() + window->upper);
        segments.insert(segments.begin() + window->lower, replacement.begin(), replacement.end());
        logDebug("[MeetingTimingRepair] accepted " + range);
    }
    co_return segments;
}

} // namespace velm
