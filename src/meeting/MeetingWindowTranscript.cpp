/*
 * Builds the named, language-tagged segments shown for a meeting from its transcript, speaker
 * turns or call-side rows, and language spans. A small signature of the inputs is compared first,
 * and the cached segments are returned while it matches. Otherwise the rows are built, grouped
 * into blocks and given speaker names, and the signature is stored for the next call. Converting a
 * single row for a recording uses the same rank and language helpers but leaves the cache alone.
 */
#include "meeting/MeetingWindowTranscript.h"

#include "meeting/MeetingCallSides.h"
#include "meeting/SpeakerTranscriptBuilder.h"

#include <QCoreApplication>

#include <algorithm>

namespace velm {

namespace {

// Speaker turns take precedence: the call-side rows count only while there are no turns.
bool splitsBySides(const MeetingWindowTranscript::Inputs& inputs)
{
    return inputs.speakerTurns.empty() && inputs.callSideRows && !inputs.callSideRows->empty();
}

} // namespace

// Holds counts, last ends and flags instead of contents, so comparing costs the same however long
// the meeting is.
MeetingWindowTranscript::Signature MeetingWindowTranscript::signatureOf(const Inputs& inputs)
{
    Signature signature;
    signature.transcriptCount = inputs.transcript.size();
    signature.lastTranscriptEnd = inputs.transcript.empty() ? 0 : inputs.transcript.back().end;
    const std::vector<LiveSpeakerSegment>& turns = inputs.speakerTurns;
    signature.bySides = splitsBySides(inputs);
    if (signature.bySides)
        signature.sideRowsCount = inputs.callSideRows->size();
    signature.turnsCount = turns.size();
    signature.lastTurnEnd = turns.empty() ? 0 : turns.back().end;
    signature.isFinal = inputs.isFinal;
    // The "You" rule depends on it, so a switch mid-meeting rebuilds.
    signature.capturesSystemAudio = inputs.capturesSystemAudio;
    signature.languageSpansCount = inputs.languageSpans.size();
    if (!inputs.languageSpans.empty()) {
        signature.lastLanguageSpanEnd = inputs.languageSpans.back().end;
        signature.lastLanguageSpanLanguage = inputs.languageSpans.back().language;
    }
    return signature;
}

// The whole label must be a number: "3" gives 3, while "Speaker 3" and an empty label give none.
std::optional<qint64> MeetingWindowTranscript::rankOf(const QString& label)
{
    if (label.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = label.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Picks the span with the largest single overlap; overlaps of several spans in one language are
// not added up. For a segment from 3 to 6 s, "en" until 4 s overlaps by 1 and "de" from 4 s by 2,
// so "de" wins. Ties keep the earlier span, and spans that merely touch do not count.
std::optional<QString> MeetingWindowTranscript::dominantLanguage(const std::vector<LanguageSpan>& spans, float start,
                                                                 float end)
{
    std::optional<QString> best;
    float bestOverlap = 0;
    for (const LanguageSpan& span : spans) {
        const float overlap = std::min(span.end, end) - std::max(span.start, start);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = span.language;
        }
    }
    return best;
}

// The returned reference points into the cache, so its contents change with the next rebuild.
const std::vector<WindowTranscriptSegment>& MeetingWindowTranscript::segments(const Inputs& inputs)
{
    const Signature signature = signatureOf(inputs);
    const bool bySides = splitsBySides(inputs);
    // A side decided again for earlier words changes no count.
    if (m_signature && *m_signature == signature && (!bySides || *inputs.callSideRows == m_sourceRows))
        return m_segments;

    // The rows are kept as a member because the next call compares the call-side rows against
    // them.
    m_sourceRows = bySides ? *inputs.callSideRows
                           : SpeakerTranscriptBuilder::build(inputs.transcript, inputs.speakerTurns, inputs.isFinal,
                                                             inputs.preservesAcousticWordBoundaries,
                                                             inputs.usesNativeSpeakerTurns);
    const std::vector<AttributedTranscriptSegment> blocks =
        SpeakerTranscriptBuilder::blocks(m_sourceRows, kWindowConfiguration);

    // Display numbers in order of first appearance.
    std::map<qint64, int> displayNumbers;
    // Blocks ranked 7, 2, 7 number speaker 7 as 1 and speaker 2 as 2, whatever their ranks are.
    for (const AttributedTranscriptSegment& block : blocks)
        if (const auto rank = rankOf(block.speaker); rank && !displayNumbers.contains(*rank))
            displayNumbers.emplace(*rank, int(displayNumbers.size()) + 1);
    // At most one ranked speaker and no system audio means only the user is being recorded.
    const bool onlyYou = displayNumbers.size() < 2 && !inputs.capturesSystemAudio;

    m_segments.clear();
    for (const AttributedTranscriptSegment& block : blocks) {
        if (block.text.trimmed().isEmpty())
            continue;
        WindowTranscriptSegment segment;
        segment.speakerRank = rankOf(block.speaker);
        // Names are found in two steps, from rank to identity and from identity to the chosen
        // name, so a name belongs to the identity and not to the rank.
        if (segment.speakerRank)
            if (const auto mint = inputs.rankIdentities.find(*segment.speakerRank); mint != inputs.rankIdentities.end())
                segment.speakerMint = mint->second;
        if (onlyYou) {
            segment.speakerName = QCoreApplication::translate("MeetingManager", "You");
        } else if (bySides && segment.speakerRank) {
            // The microphone's side is the user; the call's side are the others.
            const auto name =
                segment.speakerMint ? inputs.nameOverrides.find(*segment.speakerMint) : inputs.nameOverrides.end();
            if (name != inputs.nameOverrides.end() && !name->second.isEmpty())
                segment.speakerName = name->second;
            else if (block.speaker == MeetingCallSides::kMicrophoneLabel)
                segment.speakerName = QCoreApplication::translate("MeetingManager", "You");
            else
                segment.speakerName = QCoreApplication::translate("MeetingManager", "Speaker");
        } else if (segment.speakerRank && *segment.speakerRank >= 0) {
            const auto name =
                segment.speakerMint ? inputs.nameOverrides.find(*segment.speakerMint) : inputs.nameOverrides.end();
            // An empty chosen name counts as none. The number is sure to be found, since each
            // ranked block was entered in the map above.
            if (name != inputs.nameOverrides.end() && !name->second.isEmpty())
                segment.speakerName = name->second;
            else
                segment.speakerName = QCoreApplication::translate("MeetingManager", "Speaker %1")
                                          .arg(displayNumbers.at(*segment.speakerRank));
        } else {
            // Labels that are no number, and negative ranks outside the call-side case, are shown
            // as they are.
            segment.speakerName = block.speaker;
        }
        segment.text = block.text;
        segment.start = block.start;
        segment.end = block.end;
        segment.words = block.words;
        segment.language = dominantLanguage(inputs.languageSpans, block.start, block.end);
        m_segments.push_back(std::move(segment));
    }
    m_signature = signature;
    return m_segments;
}

RecordingSegment MeetingWindowTranscript::recordingSegment(const AttributedTranscriptSegment& row,
                                                           const std::vector<LanguageSpan>& languageSpans)
{
    RecordingSegment segment;
    segment.text = row.text;
    segment.start = row.start;
    segment.end = row.end;
    // An empty list leaves the field unset, so a reader can tell that there are no word timings.
    if (!row.words.empty())
        segment.words = row.words;
    segment.speaker = rankOf(row.speaker);
    segment.language = dominantLanguage(languageSpans, row.start, row.end);
    return segment;
}

} // namespace velm
