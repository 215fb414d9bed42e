#pragma once

#include "history/HistorySegment.h"
#include "meeting/MeetingLanguageTracker.h"
#include "meeting/SpeakerTranscriptRecords.h"
#include "transcription/MeetingTranscriptBlockPolicy.h"
#include "transcription/RecordingSegment.h"

#include <QHash>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velm {

/// One speaker-labelled block of the live meeting transcript as the meeting
/// window shows it.
struct WindowTranscriptSegment {
    std::optional<qint64> speakerRank;
    std::optional<qint64> speakerMint;
    QString speakerName;
    QString text;
    float start = 0;
    float end = 0;
    std::vector<RecordingWordTiming> words;
    std::optional<QString> language;
    bool operator==(const WindowTranscriptSegment&) const = default;
};

/// Builds the window's speaker-labelled blocks from the controller's
/// transcript state and keeps them until an input changes. Main thread.
class MeetingWindowTranscript {
public:
    static constexpr MeetingTranscriptBlockPolicy::Configuration kWindowConfiguration = kMeetingBlockConfiguration;

    struct Inputs {
        const std::vector<RecordingSegment>& transcript;
        const std::vector<LiveSpeakerSegment>& speakerTurns; ///< labels are decimal ranks
        const std::vector<LanguageSpan>& languageSpans;
        const std::map<qint64, qint64>& rankIdentities; ///< rank to mint
        const std::map<qint64, QString>& nameOverrides; ///< mint to name
        bool isFinal = false;
        bool capturesSystemAudio = true;
        bool preservesAcousticWordBoundaries = true;
        bool usesNativeSpeakerTurns = true;
        /// The transcript's rows by the call's sides (MeetingCallSides'
        /// labels), used as they are while `speakerTurns` is empty: the two
        /// sides' rows may overlap in time. Null: none.
        const std::vector<AttributedTranscriptSegment>* callSideRows = nullptr;
    };

    /// The blocks in display order; built again only when the inputs changed
    /// since the last build or `invalidate` ran.
    const std::vector<WindowTranscriptSegment>& segments(const Inputs& inputs);
    /// The speaker-labelled rows of the last build, before they were cut into blocks.
    const std::vector<AttributedTranscriptSegment>& sourceRows() const { return m_sourceRows; }
    void invalidate() { m_signature.reset(); }

    /// One speaker-labelled row as a stored transcript segment: its speaker
    /// is the row's rank, its language the span overlapping it most.
    static RecordingSegment recordingSegment(const AttributedTranscriptSegment& row,
                                             const std::vector<LanguageSpan>& languageSpans);
    /// The language of the span overlapping [start, end] most; the earliest wins a tie.
    static std::optional<QString> dominantLanguage(const std::vector<LanguageSpan>& spans, float start, float end);
    /// A decimal label, with an optional sign; none for anything else.
    static std::optional<qint64> rankOf(const QString& label);

private:
    struct Signature {
        std::size_t transcriptCount = 0;
        float lastTranscriptEnd = 0;
        std::size_t turnsCount = 0;
        float lastTurnEnd = 0;
        bool isFinal = false;
        bool capturesSystemAudio = true;
        bool bySides = false;
        std::size_t sideRowsCount = 0;
        std::size_t languageSpansCount = 0;
        float lastLanguageSpanEnd = 0;
        std::optional<QString> lastLanguageSpanLanguage;
        bool operator==(const Signature&) const = default;
    };
    static Signature signatureOf(const Inputs& inputs);

    std::optional<Signature> m_signature;
    std::vector<WindowTranscriptSegment> m_segments;
    std::vector<AttributedTranscriptSegment> m_sourceRows;
};

} // namespace velm
