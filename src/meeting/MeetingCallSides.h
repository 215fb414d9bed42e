#pragma once

#include "meeting/SpeakerTranscriptRecords.h"

#include <QtGlobal>

#include <mutex>
#include <span>
#include <vector>

namespace velm {

/// Which side of a call speaks when: the cleaned microphone (the user) or
/// the system audio (the others), told apart in short frames by what is left
/// in the microphone once the call's echo is removed. Where no speaker
/// separation runs, these turns keep the two sides' words out of each
/// other's blocks. `feed` on the capture
/// executor, the rest on the main thread; a lock of its own between them.
class MeetingCallSides {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameSamples = kSampleRate / 20; // 50 ms
    /// A frame whose RMS stays below this (about -46 dBFS) is silence.
    static constexpr float kVoiceRms = 0.005f;
    /// A cleaned microphone below this share of the call's level (-18 dB) is
    /// what the echo remover left of the call, not the user: a cleaned echo
    /// lies 25 dB and more below it.
    static constexpr float kEchoRemnantRatio = 0.125f;
    /// Voiced runs this short are flickers (an echo's remnant, a click).
    static constexpr float kFlickerSeconds = 0.1f;
    /// Turns of one side this close are one turn; shorter ones are dropped.
    static constexpr float kMergeGapSeconds = 0.6f;
    static constexpr float kMinimumTurnSeconds = 0.2f;
    /// The turn labels, as the speaker turns of the transcript carry them.
    static inline const QString kMicrophoneLabel = QStringLiteral("0");
    static inline const QString kSystemLabel = QStringLiteral("1");

    enum class Side { none, microphone, system };

    /// The microphone where its cleaned voice stands above an echo's remnant,
    /// however loud the call is meanwhile (both talk at once); else the call
    /// where it is voiced; none when both are silent.
    static Side sideOf(std::span<const float> microphone, std::span<const float> system);

    /// One flush's two channels, [from, from + their length) of the meeting timeline.
    void feed(std::span<const float> microphone, std::span<const float> system, qint64 from);
    /// Forgets everything (a new meeting).
    void reset();
    /// The sides' turns that start before `until` seconds, in time order,
    /// merged and without flickers, labelled kMicrophoneLabel or kSystemLabel.
    std::vector<LiveSpeakerSegment> turns(float until) const;
    /// The transcript's rows by the stream that carries their words, in the
    /// transcript's order, labelled kMicrophoneLabel or kSystemLabel: a
    /// segment whole, or cut into runs of words where the side changes. Rows
    /// of the two sides may overlap in time (double talk), so the side is
    /// decided here per word, not by time afterwards. In double talk each
    /// word goes to the side heard alone around it, or, where both speak
    /// throughout, with its segment's other words; a segment said wholly over
    /// the other side goes to the stream that starts and stops with it; one
    /// over silence on both streams goes with the row before it (else after).
    /// Empty where no word could be placed.
    std::vector<AttributedTranscriptSegment> sideRows(const std::vector<RecordingSegment>& transcript) const;
    /// True once both sides have spoken, each longer than a flicker.
    bool bothSidesHeard() const;

private:
    /// Both channels' RMS over one frame.
    struct Level {
        float microphone = 0;
        float system = 0;
    };
    /// The stream that carries [start, end), none where it cannot tell.
    Side carrierOf(float start, float end) const;
    /// Which stream starts and stops with [start, end): the microphone on a
    /// tie, none where neither holds a voice there.
    Side edgeCarrierOf(float start, float end) const;
    /// The share of [from, to)'s frames where a stream holds a voice of its own.
    double voicedShare(qint64 from, qint64 to, Side side) const;

    struct Run {
        Side side = Side::none;
        qint64 startFrame = 0;
        qint64 endFrame = 0;
    };
    mutable std::mutex m_lock;
    std::vector<Run> m_runs;     ///< voiced runs in frame order
    std::vector<Level> m_levels; ///< by frame on the meeting timeline
    std::vector<float> m_pendingMicrophone;
    std::vector<float> m_pendingSystem;
    qint64 m_pendingFrom = -1;
    bool m_heardMicrophone = false;
    bool m_heardSystem = false;
};

} // namespace velm
