#pragma once

#include "diarization/DiarizationChannel.h"
#include "diarization/DiarizationDiagnostics.h"

#include <memory>
#include <optional>

namespace velm {

/// The pipeline of one diarization session: feeds its channel, keeps the
/// latest timeline, finishes once, collects captured probability chunks
/// into a bounded history and assembles the session's diagnostics. Read
/// members are the channel's. Not synchronised: its diarizer's executor only.
class StreamingDiarizer final : public DiarizationChannel {
public:
    StreamingDiarizer(std::unique_ptr<DiarizationChannel> channel, bool capturesDiagnostics);

    QList<QVariantMap> latestEvidence() const override { return m_channel->latestEvidence(); }
    QList<QVariantMap> speechValidationEvidence() const override { return m_channel->speechValidationEvidence(); }
    std::set<QString> protectedVoiceIdentities() const override { return m_channel->protectedVoiceIdentities(); }
    void setProtectedVoiceIdentities(std::set<QString> identities) override
    {
        m_channel->setProtectedVoiceIdentities(std::move(identities));
    }
    std::set<QString> confirmedSpeakerIDs() const override { return m_channel->confirmedSpeakerIDs(); }
    std::map<QString, NemotronSpeakerConfidence::Evidence> speakerConfidence() const override
    {
        return m_channel->speakerConfidence();
    }
    std::vector<LabeledSegment> rawIdentityTimeline() const override { return m_channel->rawIdentityTimeline(); }
    QVariantMap configuration() const override { return m_configuration; }
    /// Throws StreamingDiarizationError::invalidAudio after finishing, or the channel's error.
    std::vector<LabeledSegment> process(std::span<const float> samples) override;
    std::vector<LabeledSegment> finish() override;

    /// The 8 diagnostic entries; `outputTimeline` none: the source timeline.
    QVariantMap diagnostics(const std::optional<std::vector<LabeledSegment>>& outputTimeline = std::nullopt) const;

    const std::vector<LabeledSegment>& sourceTimeline() const { return m_sourceTimeline; }
    const QString& backend() const { return m_backend; }
    bool isFinished() const { return m_finished; }
    const DiarizationEventHistory& frameHistory() const { return m_frameHistory; }
    DiarizationChannel& channel() const { return *m_channel; }

private:
    std::unique_ptr<DiarizationChannel> m_channel;
    bool m_capturesDiagnostics;
    DiarizationEventHistory m_frameHistory;
    bool m_finished = false;
    QString m_backend;
    QVariantMap m_configuration;
    std::vector<LabeledSegment> m_sourceTimeline;
};

} // namespace velm
