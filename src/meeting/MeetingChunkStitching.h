#pragma once

#include "meeting/MeetingChunkPlanning.h"
#include "transcription/RecordingSegment.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velm {

class NameTagger;

/// The running transcript of a meeting: the chunk texts joined in chunk order
/// and their segments on the meeting's clock.
struct MeetingStitchedTranscript {
    QString text;
    std::vector<RecordingSegment> segments;
    bool operator==(const MeetingStitchedTranscript&) const = default;
};

// Turning chunk transcriptions into one transcript. Pure; any thread.
namespace MeetingChunkStitching {

/// The voice model's raw output for a chunk (times relative to the first
/// sample given) as a result on the meeting's clock. Segments or words with
/// times outside the audio window (by more than 0.5 s), reversed or not
/// finite make the whole text one segment over the nominal range. Segments
/// in the pre-roll stay: whether the chunk before heard them is told at the
/// seam (withoutLeadInHeardBefore).
MeetingChunkResult makeChunkResult(const QString& text, const std::vector<RecordingSegment>& segments,
                                   SampleRange nominalRange, SampleRange audioRange,
                                   qint64 sampleRate = kMeetingSampleRate);

/// Two words that are the same at a seam: equal once lower-cased with only
/// letters and numbers kept and a number word read as its digits, or one a
/// prefix (4 characters or more) of the other.
bool seamWordsMatch(const QString& a, const QString& b);

/// `left` without the words at its end that `next` repeats at its start (at
/// most 10, or as many as left's last segments hold in the audio the two
/// share; one only when it is left's whole last segment lying in next's
/// nominal range). Times never change.
MeetingChunkResult trimmingSeamOverlap(const MeetingChunkResult& left, const MeetingChunkResult& next);

/// How many words at the end of `left` `next` repeats at its start, counted
/// as trimmingSeamOverlap counts them.
qsizetype seamOverlapWords(const MeetingChunkResult& left, const MeetingChunkResult& next);

/// `next` without its segments that lie before its nominal start (their
/// middle) and that `left` heard too: what `left` heard inside the audio the
/// two share, by word times where it has them, else its segments lying
/// there whole, covers most of their time and holds most of their words in
/// order, or most of their letters however it split, joined or misheard the
/// words (time first, words second); or the lead-in's last segments repeat the words `left` ends with,
/// where its last segment ends. A segment `left` did not hear there stays.
/// Times never change.
MeetingChunkResult withoutLeadInHeardBefore(const MeetingChunkResult& left, const MeetingChunkResult& next);

/// `next` without the words at its start that `left` ends with: the same seam
/// cut on the later side, where the earlier text is already kept as it is.
/// Times never change.
MeetingChunkResult trimmingRepeatedStart(const MeetingChunkResult& left, const MeetingChunkResult& next);

/// The result with its first letter fitted to the character before it (the
/// last character of the preceding chunk's text), capitalisation off.
MeetingChunkResult continuingCapitalization(const MeetingChunkResult& result, const QString& after,
                                            const NameTagger& tagger);

/// All results sorted by nominal start, the overlaps at their seams removed
/// and capitalisation continued across them where a sentence goes on (the
/// earlier text ends without a sentence mark, and with a comma or dash or
/// without a pause before the later). At a seam the later result's
/// lead-in segments go where the earlier one heard them
/// (withoutLeadInHeardBefore), and the earlier result's last segments that
/// the later one answers for (their middle in its nominal range) go where
/// the later one heard them again inside the audio both share, by the same
/// test, however each engine worded them. A sentence both heard across the
/// cut, each copy's middle on its own side, stays once: the copy further
/// inside its own chunk's range. A sentence only one of them heard
/// stays, as does one neither can place in the shared audio by its times.
MeetingStitchedTranscript stitchedTranscript(std::vector<MeetingChunkResult> results, const NameTagger& tagger);

/// stitchedTranscript's work kept between calls for results that come in
/// order of their nominal start: each is stitched to those before it once,
/// however often the whole transcript is asked for.
struct Fold {
    std::vector<MeetingChunkResult> stitched; ///< the last one still open to the next seam
};
/// Stitches the next result, whose nominal start is not before any so far.
void appendToFold(Fold& fold, MeetingChunkResult result, const NameTagger& tagger);
/// The transcript of stitched results: their texts joined, their segments.
MeetingStitchedTranscript transcriptOf(const std::vector<MeetingChunkResult>& stitched);

/// A segment for the live hypothesis: the trimmed text over the current
/// segment's times (or t to t); `current` unchanged for a blank text.
std::optional<RecordingSegment> liveTailSegment(const std::optional<RecordingSegment>& current, const QString& text,
                                                float at);

/// A roster or calendar name fit to bias recognition: control characters
/// removed, a trailing "(…)" dropped, 2 to 4 words, at most 40 characters, no
/// "@", starting with a capital letter. None otherwise.
std::optional<QString> cleanedPersonName(const QString& name);
QStringList cleanedPersonNames(const QStringList& names);
/// The vocabulary followed by the names it does not hold yet, compared
/// without case; the first spelling met wins.
QStringList mergedVocabulary(const QStringList& vocabulary, const QStringList& names);

/// Text pieces trimmed of white space other than line breaks, empty ones
/// dropped, joined with single spaces.
QString joinedTrimmedTexts(const std::vector<RecordingSegment>& segments);
/// The words of a text, split at white space.
QStringList wordsOf(const QString& text);

} // namespace MeetingChunkStitching
} // namespace velm
