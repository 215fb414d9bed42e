#pragma once

#include "diarization/DiarizationResult.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <map>
#include <set>
#include <span>
#include <vector>

namespace velm {

/// What a streaming diarizer drives and reads: one audio channel's speaker
/// timeline with its evidence. Not synchronised; one executor at a time.
class DiarizationChannel {
public:
    virtual ~DiarizationChannel() = default;
    /// The probability chunks captured during the latest call (diagnostics only).
    virtual QList<QVariantMap> latestEvidence() const = 0;
    /// The speech gate's events of its latest call; empty without a gate.
    virtual QList<QVariantMap> speechValidationEvidence() const = 0;
    virtual std::set<QString> protectedVoiceIdentities() const = 0;
    virtual void setProtectedVoiceIdentities(std::set<QString> identities) = 0;
    /// Labels with at least 6 s of speech in the latest result.
    virtual std::set<QString> confirmedSpeakerIDs() const = 0;
    /// All 8 slots, "0" to "7".
    virtual std::map<QString, NemotronSpeakerConfidence::Evidence> speakerConfidence() const = 0;
    /// The timeline clipped to the audio received, before the speech gate.
    virtual std::vector<LabeledSegment> rawIdentityTimeline() const = 0;
    /// The configuration entries the channel reports.
    virtual QVariantMap configuration() const = 0;
    /// The whole timeline after this piece; throws StreamingDiarizationError or the model's error.
    virtual std::vector<LabeledSegment> process(std::span<const float> samples) = 0;
    /// The final timeline; throws like `process`.
    virtual std::vector<LabeledSegment> finish() = 0;
};

} // namespace velm
