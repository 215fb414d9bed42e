#pragma once

#include "diarization/SpeakerTurnAttribution.h"
#include "meeting/SpeakerTranscriptRecords.h"
#include "meeting/WordRunSmoothing.h"
#include "transcription/MeetingTranscriptBlockPolicy.h"

#include <QHash>

#include <optional>
#include <utility>
#include <vector>

namespace velm {

/// Gives every stretch of a meeting transcript a speaker: cuts paragraphs
/// where the turns change speaker, picks a speaker per piece, smooths short
/// flickers, and cuts the result into display blocks. Pure; called on the
/// main thread by the meeting controller, and by the transcriber for its
/// final attribution.
class SpeakerTranscriptBuilder {
public:
    /// Segments in time order with their speakers. With `usesNativeSpeakerTurns`
    /// the result is exactly nativeTurnSegments.
    static std::vector<AttributedTranscriptSegment> build(const std::vector<RecordingSegment>& paragraphs,
                                                          const std::vector<LiveSpeakerSegment>& turns, bool isFinal,
                                                          bool preservesAcousticWordBoundaries,
                                                          bool usesNativeSpeakerTurns);
    /// The display blocks; a block never mixes speakers.
    static std::vector<AttributedTranscriptSegment>
    blocks(const std::vector<AttributedTranscriptSegment>& segments,
           const MeetingTranscriptBlockPolicy::Configuration& configuration);
    /// One paragraph's attributed pieces, smoothed and merged.
    static std::vector<AttributedTranscriptSegment>
    smoothedPieces(const std::vector<AttributedTranscriptSegment>& pieces,
                   const std::vector<LiveSpeakerSegment>& turns);
    /// A label seen for the first time gets the number of labels seen before it.
    static RecordingSegment numberedSegment(const AttributedTranscriptSegment& segment,
                                            QHash<QString, qint64>& speakerNumbers);
    /// Consecutive segments with equal speakers.
    static std::vector<std::vector<AttributedTranscriptSegment>>
    groupedBySpeaker(const std::vector<AttributedTranscriptSegment>& segments);

    // Turn queries.
    /// Merges same-speaker neighbours up to `mergeGap` apart (in the given
    /// order), then drops turns shorter than `minimumDuration`.
    static std::vector<LiveSpeakerSegment> normalizedTurns(const std::vector<LiveSpeakerSegment>& turns, float mergeGap,
                                                           float minimumDuration);
    static std::vector<LiveSpeakerSegment> sortedByStart(const std::vector<LiveSpeakerSegment>& turns);
    /// The segment's span widened to its words; none unless finite and increasing.
    static std::optional<std::pair<float, float>> timeRange(const RecordingSegment& segment);
    /// The turns that are not placeholders, for the overlap queries.
    static std::vector<SpeakerTurnAttribution::Turn> attributionTurns(const std::vector<LiveSpeakerSegment>& turns);
    /// The nearest turn's speaker within `maximumGap`; earlier side wins ties.
    /// Unlike SpeakerTurnAttribution::nearestSpeaker, turns are not checked for
    /// validity and placeholder turns count.
    static std::optional<QString> nearestSpeaker(float start, float end, const std::vector<LiveSpeakerSegment>& turns,
                                                 std::optional<float> maximumGap);
    /// The group's speaker covers at least 60% of its span with turns of at
    /// least `minimumTurnDuration`.
    static bool isSpeakerSupported(const std::vector<AttributedTranscriptSegment>& group,
                                   const std::vector<LiveSpeakerSegment>& turns, float minimumTurnDuration);

    // Splitting at speaker changes.
    static std::vector<RecordingSegment> splitAtSpeakerChanges(const RecordingSegment& segment,
                                                               const std::vector<LiveSpeakerSegment>& turns);
    static std::vector<RecordingSegment> splitAtFirstSpeakerChange(const RecordingSegment& segment,
                                                                   const std::vector<LiveSpeakerSegment>& turns);
    static std::optional<std::vector<RecordingSegment>> splitWords(const RecordingSegment& segment,
                                                                   const std::vector<RecordingWordTiming>& words,
                                                                   const LiveSpeakerSegment& first,
                                                                   const LiveSpeakerSegment& second, float boundary);
    /// UTF-16 offset of the white space nearest `fraction` of the text's
    /// user-perceived characters; none for a text without such a place.
    static std::optional<qsizetype> textSplitIndex(const QString& text, double fraction);
    static RecordingSegment segment(const SpeakerWordRun& run, const RecordingSegment& templateSegment);

    // Native-turn attribution and acoustic word boundaries.
    struct Unit {
        std::size_t phraseIndex = 0;
        QString text;
        float start = 0;
        float end = 0;
        std::vector<RecordingWordTiming> words; ///< one word, or empty for a whole segment
    };
    static std::vector<AttributedTranscriptSegment> nativeTurnSegments(const std::vector<RecordingSegment>& segments,
                                                                       const std::vector<LiveSpeakerSegment>& turns);
    static std::vector<AttributedTranscriptSegment>
    refineAcousticWordBoundaries(const std::vector<AttributedTranscriptSegment>& segments,
                                 const std::vector<LiveSpeakerSegment>& turns);
    static std::vector<AttributedTranscriptSegment>
    refineAcousticWordBoundaries(const AttributedTranscriptSegment& segment,
                                 const std::vector<LiveSpeakerSegment>& turns);
};

} // namespace velm
