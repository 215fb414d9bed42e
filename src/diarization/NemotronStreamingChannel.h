/*
 * Declares a channel that owns its model stream and optional speech gate and combines their
 * output. Callers feed process() repeatedly and call finish() once at the end; the getters then
 * read stored state or derive values from it without running the model. The timeline supplies the
 * frame position for incoming chunks, and the sample total limits how much of them counts.
 */
#pragma once

#include "audio/ComputeUnits.h"
#include "diarization/DiarizationChannel.h"
#include "diarization/MicrophoneSpeechGate.h"
#include "diarization/NemotronSpeakerConfidence.h"
#include "diarization/NemotronTimelineAccumulator.h"
#include "diarization/StreamingDiarizationModel.h"

#include <functional>
#include <memory>

namespace velm {

/// Runs the streaming speaker model over one channel fed in pieces of 16 kHz
/// samples: the model's 10 ms frames of 8 slots become a speaker timeline
/// (labels "0" to "7" in order of arrival) and per-slot confidence; on the
/// microphone the timeline is cut to the speech gate's accepted ranges. Not
/// synchronised: used on its diarizer's executor only.
class NemotronStreamingChannel final : public DiarizationChannel {
public:
    static constexpr auto kBackend = "nemotron3-streaming";
    static constexpr auto kRuntimeRevision = "5b0c3d9e8a7f41c2b6d04e9a1f3c7b2d8e6a0f41";
    static constexpr auto kModelRepository = "velmorandine/nemotron3-streaming-diarizer";
    // Compared with the summed length of a label's segments in the last result; exactly 6 s is
    // enough.
    static constexpr float kConfirmedSpeechSeconds = 6.0f;
    // Chunks kept from one call when diagnostics are captured; the oldest go first.
    static constexpr int kEvidenceLimit = 8;
    using ProbabilityListener = std::function<void(const NemotronSpeakerProbabilities&)>;

    NemotronStreamingChannel(std::unique_ptr<StreamingDiarizationStream> stream,
                             std::unique_ptr<MicrophoneSpeechGate> gate, bool captureDiagnostics,
                             ComputeUnits computeUnits, ProbabilityListener onSpeakerProbabilities = {});

    QList<QVariantMap> latestEvidence() const override { return m_latestEvidence; }
    QList<QVariantMap> speechValidationEvidence() const override;
    std::set<QString> protectedVoiceIdentities() const override { return m_protectedVoiceIdentities; }
    // The set is only held for callers here; it changes neither the timeline nor the segments.
    void setProtectedVoiceIdentities(std::set<QString> identities) override
    {
        m_protectedVoiceIdentities = std::move(identities);
    }
    std::set<QString> confirmedSpeakerIDs() const override;
    std::map<QString, NemotronSpeakerConfidence::Evidence> speakerConfidence() const override;
    std::vector<LabeledSegment> rawIdentityTimeline() const override;
    QVariantMap configuration() const override { return m_configuration; }
    std::vector<LabeledSegment> process(std::span<const float> samples) override;
    std::vector<LabeledSegment> finish() override;

    std::int64_t samplesReceived() const { return m_samplesReceived; }
    bool isFinished() const { return m_finished; }
    bool isFailed() const { return m_failed; }
    // Null when the channel has no gate. The channel keeps ownership, so the pointer must not
    // outlive it.
    const MicrophoneSpeechGate* gate() const { return m_gate.get(); }

private:
    void ingest(const std::vector<StreamingChunkOutput>& outputs);
    std::vector<LabeledSegment> computeResult();
    float receivedSeconds() const;

    std::unique_ptr<StreamingDiarizationStream> m_stream;
    std::unique_ptr<MicrophoneSpeechGate> m_gate;
    bool m_captureDiagnostics;
    // Counts accepted samples at 16 kHz, including those of a call whose model run then failed.
    std::int64_t m_samplesReceived = 0;
    bool m_finished = false;
    // Set when the stream or the handling of its output throws, and not cleared afterwards.
    bool m_failed = false;
    NemotronTimelineAccumulator m_timeline;
    NemotronConfidenceAccumulator m_confidence;
    ProbabilityListener m_onSpeakerProbabilities;
    QList<QVariantMap> m_latestEvidence;
    // Result of the last successful computation, after the gate's cut.
    std::vector<LabeledSegment> m_lastResult;
    std::set<QString> m_protectedVoiceIdentities;
    // Built once in the constructor from the stream's configuration.
    QVariantMap m_configuration;
};

} // namespace velm
