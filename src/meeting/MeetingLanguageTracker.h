#pragma once

#include "diarization/DiarizationResult.h"
#include "meeting/MeetingChunkPlanning.h"
#include "meeting/WordRunSmoothing.h"
#include "transcription/VoiceModelStageOutput.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace velm {

/// A stretch of a meeting spoken in one language (seconds).
struct LanguageSpan {
    float start = 0;
    float end = 0;
    QString language;
    bool operator==(const LanguageSpan&) const = default;
};

/// The languages a chunk is decoded among and a log prior per code, in the
/// recogniser's natural-log domain.
struct MeetingLanguageHint {
    QStringList candidates;
    QMap<QString, float> logPrior;
    bool operator==(const MeetingLanguageHint&) const = default;
};

/// Per-chunk language evidence of a meeting in automatic-language mode: turns
/// what a speaker (or the meeting) has spoken so far into a hint for the next
/// chunk, and decides which chunks the speaker timeline says must be
/// transcribed again in another language (whole, or split at a change of
/// speaker). Pure bookkeeping over values; owned by the meeting transcriber.
class MeetingLanguageTracker {
public:
    struct Chunk {
        qint64 id = 0; ///< The chunk's nominal start sample.
        float start = 0;
        float end = 0;
        LanguageEvidence evidence;
        std::vector<LanguageSpan> spans;
        bool revised = false;
        bool operator==(const Chunk&) const = default;
    };
    struct Revision {
        enum class Kind { force, split };
        Kind kind = Kind::force;
        qint64 id = 0;
        QString language;                 ///< force
        std::vector<LanguageSpan> pieces; ///< split
        static Revision force(qint64 id, QString language) { return {Kind::force, id, std::move(language), {}}; }
        static Revision split(qint64 id, std::vector<LanguageSpan> pieces) { return {Kind::split, id, {}, pieces}; }
        /// The spans the chunk has once revised.
        std::vector<LanguageSpan> spans(SampleRange nominalRange) const;
        bool operator==(const Revision&) const = default;
    };
    struct Distribution {
        QMap<QString, float> probabilities; ///< empty without evidence
        float seconds = 0;                  ///< weighted evidence duration
    };
    using ChunkSpeakers = std::map<qint64, QString>;
    using ChunkWords = std::map<qint64, std::vector<RecordingWordTiming>>;

    static constexpr auto kUnknownLanguage = "unklang";

    /// The conformer's language codes, folded, without "auto", ascending.
    static QStringList defaultCandidates();
    explicit MeetingLanguageTracker(QStringList candidates = defaultCandidates());

    void record(qint64 id, float start, float end, const LanguageEvidence& evidence);
    void markRevised(qint64 id, std::vector<LanguageSpan> spans);
    /// One debug line about the language a chunk chose.
    static void logLanguageChoice(SampleRange nominalRange, const LanguageEvidence& evidence,
                                  const std::optional<MeetingLanguageHint>& hint);

    MeetingLanguageHint languageHint(const std::vector<LabeledSegment>& timeline, float start, float end) const;
    /// Unrevised chunks ending in (after, settledThrough], in start order, with
    /// at most one revision each.
    std::vector<Revision> revisions(const std::vector<LabeledSegment>& timeline, const ChunkWords& chunkWords,
                                    float settledThrough, float after) const;

    static std::optional<QString> speakerAt(const std::vector<LabeledSegment>& timeline, float start, float end);
    ChunkSpeakers chunkSpeakers(const std::vector<LabeledSegment>& timeline) const;
    Distribution evidenceDistribution(const std::vector<const Chunk*>& records) const;
    Distribution speakerDistribution(const QString& speaker, const ChunkSpeakers& speakers,
                                     std::optional<qint64> excluding) const;
    Distribution meetingDistribution() const;
    QSet<QString> ruledOutLanguages() const;
    static std::vector<SpeakerWordRun> speakerRuns(const std::vector<RecordingWordTiming>& words,
                                                   const std::vector<LabeledSegment>& timeline);
    std::optional<Revision> splitRevision(const Chunk& chunk, const std::vector<SpeakerWordRun>& runs,
                                          const ChunkSpeakers& speakers) const;
    std::optional<Revision> forceRevision(const Chunk& chunk, const std::vector<SpeakerWordRun>& runs,
                                          const std::vector<LabeledSegment>& timeline,
                                          const ChunkSpeakers& speakers) const;

    /// Every chunk's spans by start, a span folded into the previous one of
    /// the same language when it starts at most 1 s after that one ends.
    std::vector<LanguageSpan> mergedLanguageSpans() const;

    const QStringList& candidates() const { return m_candidates; }
    const std::map<qint64, Chunk>& chunks() const { return m_chunks; }

private:
    /// The most probable language of a confident speaker distribution (6 s of
    /// evidence, probability 0.7 or more).
    std::optional<QString> confidentLanguage(const QString& speaker, const ChunkSpeakers& speakers,
                                             qint64 excluding) const;

    QStringList m_candidates;
    std::map<qint64, Chunk> m_chunks;
};

/// `spans` merged as the meeting publishes them.
std::vector<LanguageSpan> mergedLanguageSpans(std::vector<LanguageSpan> spans);

} // namespace velm
