/*
 * Turns clock times and a configuration into the uniforms of one glow frame. A new configuration
 * retargets the hover and tone transition; each advance samples that transition, then steps the
 * drift phase and the completion. The dark check reads the same transition without changing
 * anything, so it can be asked between frames.
 */
#include "ui/aurora/AuroraModel.h"

#include <algorithm>
#include <cmath>

namespace velm {

AuroraVec2 AuroraTransition::valueAt(double now) const
{
    // The floor of 0.001 s keeps a zero duration from dividing by zero.
    const double p = (now - start) / std::max(duration, 0.001);
    float c = 0;
    if (p >= 1)
        c = 1;
    else if (p >= 0) // false for not-a-number
        c = float(p);
    // Halfway, at c = 0.5, ease-out has already covered 0.875 of the way and the symmetric curve
    // 0.5.
    const float e = easeOut ? 1 - (1 - c) * (1 - c) * (1 - c) : c * c * (3 - 2 * c);
    return {from[0] + (target[0] - from[0]) * e, from[1] + (target[1] - from[1]) * e};
}

AuroraModel::AuroraModel(double now) : m_lastFrame(now) {}

void AuroraModel::apply(const AuroraConfig& config, bool immediate, double now)
{
    const AuroraVec2 pair{config.hoverTarget, config.toneTarget};
    if (immediate) {
        m_response.from = pair;
        m_response.target = pair;
        m_response.start = now;
    } else if (!(pair[0] == m_response.target[0]) || !(pair[1] == m_response.target[1])) {
        // Written as negated equality so that a not-a-number target always counts as new.
        m_response.from = m_response.valueAt(now);
        // Overwritten only after the current value was sampled, which needs the old target, start
        // and duration; a retarget midway therefore continues without a jump.
        m_response.target = pair;
        m_response.start = now;
        m_response.duration = config.responseDuration;
        m_response.easeOut = config.responseUsesEaseOut;
    }
    m_config = config;
    if (!(config.completionTarget > 0))
        m_completion = 0;
}

bool AuroraModel::restsDark(double now) const
{
    const AuroraConfig& c = m_config;
    if (c.completionTarget > 0)
        return false;
    const bool moves = !(m_response.from[0] == m_response.target[0]) || !(m_response.from[1] == m_response.target[1]);
    // The same progress as in valueAt; negated so that a not-a-number progress counts as still
    // moving.
    if (moves && !((now - m_response.start) / std::max(m_response.duration, 0.001) >= 1))
        return false;
    const float hover = m_response.target[0], tone = m_response.target[1];
    return !((c.alpha + c.hoverAlphaGrow * hover) * (1 - (1 - c.toneAlphaScale) * tone) > 0);
}

AuroraUniforms AuroraModel::advance(double now, float width, float height)
{
    const AuroraVec2 pair = m_response.valueAt(now);
    m_hover = pair[0];
    m_tone = pair[1];
    // A clock that steps back gives 0, and a 0.5 s stall counts as 1/15 s.
    const float dt = float(std::clamp(now - m_lastFrame, 0.0, kMaxFrameStep));
    m_lastFrame = now;
    const AuroraConfig& c = m_config;
    // Summed per frame, so a hover changes the pace from here on without shifting the phase
    // already reached.
    m_phase += (1 + c.hoverSpeedGrow * m_hover) * c.speed * dt;
    if (c.completionTarget > 0)
        m_completion = std::min(m_completion + c.completionRate * dt, c.completionTarget);
    else
        m_completion = 0;

    AuroraUniforms u;
    u.resolution = {width, height};
    u.time = m_phase;
    u.scale = c.scale;
    u.speed = 1; // the drift speed is already in the phase
    u.warp = c.warp;
    u.edge0 = c.edge0;
    u.edge1 = c.edge1;
    u.baseLum = c.baseLum;
    u.glowLum = c.glowLum + c.hoverGlowGrow * m_hover;
    u.octaves = std::clamp(c.octaves, 1, 6);
    u.tint = c.tint;
    // Tone blends the factor from 1 to toneReachScale: a scale of 0.4 at tone 0.5 gives 0.7.
    u.edgeReach = (c.edgeReach + c.hoverReachGrow * m_hover) * (1 - (1 - c.toneReachScale) * m_tone);
    u.alpha = std::min((c.alpha + c.hoverAlphaGrow * m_hover) * (1 - (1 - c.toneAlphaScale) * m_tone), 1.0f);
    u.colorScale = c.colorScale;
    u.pillCenter = c.pillCenter;
    u.pillHalf = c.pillHalf;
    u.pillCorner = c.pillCorner;
    u.completion = m_completion;
    u.paletteInner = c.paletteInner;
    u.paletteMid = c.paletteMid;
    u.paletteOuter = c.paletteOuter;
    return u;
}

} // namespace velm
