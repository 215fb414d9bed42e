#pragma once

#include "diarization/DiarizationResult.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velm {

/// Turns the two streaming diarizers' own speaker ids into the speakers the
/// meeting window shows. Every diarizer speaker gets a lasting number (its
/// mint); it becomes real (promoted) only with enough evidence; the real
/// ones worth showing get small ranks that stay stable while recording. A
/// value owned by the meeting controller, used on its capture queue.
struct SpeakerIdentityTracker {
    /// "sys:" + id for the system-audio channel, "mic:" + id for the microphone.
    std::map<QString, qint64> visibleRankByRegistryKey;
    std::map<qint64, qint64> liveRankByMint;
    qint64 nextLiveRank = 0;
    std::map<QString, qint64> mergedSpeakerNumbers; ///< registry key to mint
    qint64 nextMergedSpeakerNumber = 0;
    std::set<qint64> promotedMints;
    std::set<qint64> axAttributedMints;                                             ///< named from the call's roster
    std::map<QString, NemotronSpeakerConfidence::Evidence> nativeSpeakerConfidence; ///< by registry key
    std::set<qint64> confidencePromotedMints;
    std::optional<qint64> rosterSize;
    std::map<qint64, QString> nameOverrides;
    std::set<QString> pinnedRegistryKeys;

    struct TaggedSegment {
        QString registryKey;
        LabeledSegment segment;
    };
    struct Reconciled {
        /// One per input segment, sorted by start; the speaker is a rank in
        /// decimal or "Identifying speakers".
        std::vector<LabeledSegment> segments;
        std::map<qint64, qint64> mintByRank;
    };

    static constexpr float kPromotionSeconds = 2.5f;
    static constexpr float kBeyondRosterSeconds = 20.0f;
    static constexpr float kVisibleSeconds = 2.0f;

    /// Live ranks (kept once given) while `hasStreamingDiarizers` and not
    /// `isFinal`; else final ranks 0…n−1 in mint order, and speech of
    /// speakers not shown goes to the nearest shown speaker of its channel.
    Reconciled reconcile(const std::vector<LabeledSegment>& systemSegments,
                         const std::vector<LabeledSegment>& microphoneSegments, bool isFinal,
                         bool hasStreamingDiarizers);
    /// Stores the user's names; a name no other mint carries (ignoring case
    /// and surrounding spaces) pins its registry key.
    void setNameOverrides(const std::map<qint64, QString>& names);
};

} // namespace velm
