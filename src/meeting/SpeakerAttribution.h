#pragma once

// The one entry point per attribution operation, settled for every caller:
//   attributeSpeakers                      final transcript and batch diarizer
//   SpeakerTranscriptBuilder::nativeTurnSegments   native-turn attribution
//   WordRunSmoothing::speakerRuns          per-word label smoothing
//   SpeakerTurnAttribution::overlapWeights / dominantSpeaker(…, minimumOverlap)
//   speakerCoversAnyWindow / Evidence::hasQualifyingWindow
// SpeakerTurnAttribution::nearestSpeaker (valid turns only) and
// SpeakerTranscriptBuilder::nearestSpeaker (any turn, optional maximum gap)
// only look alike and stay apart.

#include "diarization/DiarizationResult.h"
#include "meeting/WordRunSmoothing.h"
#include "transcription/RecordingSegment.h"

#include <optional>
#include <vector>

namespace velm {

/// A speaker label read as a number: an optional "+" or "-" and decimal
/// digits that fit in 64 bits ("+3" is 3, "-0" is 0); anything else is none.
std::optional<qint64> speakerNumber(const QString& label);

/// The source segment narrowed to one run: its words, their span and text,
/// the run's label as the speaker number.
RecordingSegment runSegment(const WordRunSmoothing::Run<std::optional<QString>>& run, const RecordingSegment& source);

/// The transcript labelled with the turns' speakers. With native turns, the
/// native-turn attribution regroups it; otherwise each word takes the turn it
/// overlaps most (or the nearest within 5 s), the labels are smoothed into
/// runs and every segment is cut at its runs. Segments without words only
/// get a speaker. Pure; any thread.
std::vector<RecordingSegment> attributeSpeakers(const std::vector<RecordingSegment>& segments,
                                                const std::vector<LabeledSegment>& turns, bool usesNativeSpeakerTurns);

} // namespace velm
