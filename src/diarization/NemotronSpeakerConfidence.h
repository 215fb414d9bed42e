#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velm {

struct LabeledSegment;

/// One chunk of the streaming model's per-frame speaker probabilities:
/// frame-major, `speakerCount` values per 10 ms frame.
struct NemotronSpeakerProbabilities {
    std::int64_t startFrame = 0;
    std::int64_t frameCount = 0;
    std::int64_t speakerCount = 0;
    float frameSeconds = 0.01f;
    std::vector<float> probabilities;

    /// The value of `speaker` in chunk frame `frame`; none outside the chunk.
    std::optional<float> probability(std::int64_t frame, std::int64_t speaker) const;

    QJsonObject toJson() const;
    /// Throws a decoding error for a missing or mistyped key.
    static NemotronSpeakerProbabilities fromJson(const QJsonObject& object);
    bool operator==(const NemotronSpeakerProbabilities&) const = default;
};

/// True when some window lies inside some segment labelled `speaker`, with
/// 1 ms of slack at either end. Labels compare as texts.
bool speakerCoversAnyWindow(const std::vector<LabeledSegment>& segments, const QString& speaker,
                            const std::vector<std::pair<float, float>>& windows);

/// How much confident speech each of the model's 8 speaker slots produced.
/// All arithmetic is single precision, as the thresholds are.
struct NemotronSpeakerConfidence {
    static constexpr int kSlots = 8;
    static constexpr float kFrameSeconds = 0.01f;
    static constexpr float kActivityThreshold = 0.5f;
    static constexpr std::int64_t kQualifyingRun = 40;
    static constexpr float kBaseRequiredScore = 0.92f;
    static constexpr float kRequiredScoreRange = 0.06f;
    static constexpr float kSaturationSeconds = 300.0f;
    static constexpr float kEstablishedSpeakerSeconds = 6.0f;
    static constexpr std::size_t kWindowLimit = 32;
    static constexpr float kWindowTolerance = 0.001f;

    struct Evidence {
        float activeSeconds = 0;
        float probabilitySum = 0;
        float requiredScore = kBaseRequiredScore;
        /// Closed [start, end] seconds, oldest first, at most 32.
        std::vector<std::pair<float, float>> qualifyingWindows;

        std::optional<float> meanActiveScore() const;
        bool hasQualifyingWindow(const std::vector<LabeledSegment>& segments, const QString& speaker) const;
        QVariantMap diagnostics() const;

        QJsonObject toJson() const;
        /// Throws a decoding error for a missing or mistyped key, or a window
        /// whose start is after its end.
        static Evidence fromJson(const QJsonObject& object);
        bool operator==(const Evidence&) const = default;
    };

    std::array<Evidence, kSlots> speakers{};
    std::array<std::int64_t, kSlots> consecutiveFrames{};
    std::int64_t nextFrame = 0;

    /// 0.92 + 0.06 × min(S/300, 1) × S / max(A + S, 1).
    static float requiredScore(float activeSeconds, float otherSpeechSeconds);
    /// "0" … "7" to each slot's evidence.
    std::map<QString, Evidence> evidenceByLabel() const;
    bool operator==(const NemotronSpeakerConfidence&) const = default;
};

/// Feeds probability chunks into a confidence, ignoring what it cannot use.
struct NemotronConfidenceAccumulator {
    NemotronSpeakerConfidence confidence;

    /// Ignores the whole chunk when any part of it is unusable; frames
    /// already ingested are skipped, so a chunk fed twice counts once.
    void ingest(std::int64_t startFrame, const std::vector<float>& probabilities, float frameSeconds);
    /// Ingests the usable captured chunk maps ("startFrame", "frameCount",
    /// "numSpeakers", "frameSeconds", "probabilities") in order.
    void replay(const QVariantList& evidence);
};

} // namespace velm
