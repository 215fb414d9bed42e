#pragma once

#include "ui/aurora/AuroraConfig.h"

namespace velm {

/// The animated state behind an aurora, free of any drawing: the
/// configuration in force, the hover and tone transition, the completion
/// bloom and the drifting noise phase. Times are clock seconds given by the
/// caller, so tests step them by hand.
class AuroraModel {
public:
    /// Starts at the default configuration; `now` is the first frame's reference.
    explicit AuroraModel(double now = 0);

    /// Takes a new configuration. Immediate (paused or reduced motion): the
    /// hover and tone jump to their targets. Otherwise a changed target pair
    /// starts a new transition from the current value; an unchanged one
    /// leaves a running transition alone. A completion target of 0 or less
    /// clears the completion at once.
    void apply(const AuroraConfig& config, bool immediate, double now);

    /// Advances to `now` (at most 1/15 s per frame, so a stall never jumps
    /// the drift) and gives the frame's uniforms for a `width` × `height`
    /// pixel target.
    AuroraUniforms advance(double now, float width, float height);

    /// Nothing glows at `now` and nothing will until the configuration
    /// changes: the hover and tone rest at targets that leave no alpha, and
    /// no completion bloom runs. The drift then moves nothing visible.
    bool restsDark(double now) const;

    const AuroraConfig& config() const { return m_config; }
    const AuroraTransition& response() const { return m_response; }
    float hover() const { return m_hover; }
    float tone() const { return m_tone; }
    float completion() const { return m_completion; }
    float phase() const { return m_phase; }

    static constexpr double kMaxFrameStep = 1.0 / 15.0;

private:
    AuroraConfig m_config;
    AuroraTransition m_response;
    float m_hover = 0;
    float m_tone = 0;
    float m_completion = 0;
    float m_phase = 0;
    double m_lastFrame = 0;
};

} // namespace velm
