#pragma once

#include <array>
#include <cstdint>

namespace velm {

using AuroraVec2 = std::array<float, 2>;
using AuroraRgb = std::array<float, 3>;

/// Where the light of an aurora lies. `halo`: around the pill, fading
/// outwards (the onboarding's glows). `bottomEdge`: rising from the bottom
/// edge of the pill (with the default pill, the view's bottom edge).
/// `border`: inside the pill's rounded outline, lit along it and clear in
/// the middle, nothing outside it (a card's glowing border).
enum class AuroraMask { halo, bottomEdge, border };

/// What an aurora draws: the noise, the pill-shaped glow source, the palette
/// and the animated hover, tone and completion targets. The defaults are the
/// configuration a new aurora starts with, the meeting window's processing
/// glow in the dark appearance.
struct AuroraConfig {
    float scale = 0.68f;  ///< spatial frequency of the noise
    float speed = 0.115f; ///< noise time advanced per second
    float warp = 1.35f;   ///< strength of the domain warp
    float edge0 = 1.0f;   ///< contrast step edges; edge1 below edge0 makes the
    float edge1 = 0.81f;  ///< step fall as the noise rises
    float baseLum = 0.026f;
    float glowLum = 0.893f;
    std::int32_t octaves = 3; ///< clamped to 1…6 when drawn
    float tint = 1.0f;        ///< 0 grey luminance only, 1 full palette colour
    float edgeReach = 0.25f;  ///< halo reach, fraction of the view height
    float alpha = 1.0f;
    float colorScale = 1.9f;
    AuroraVec2 pillCenter{0.5f, 0.5f}; ///< view fractions, y up
    AuroraVec2 pillHalf{0.5f, 0.5f};
    float pillCorner = 0.05f; ///< fraction of the view height
    AuroraRgb paletteInner{0.796f, 0.627f, 0.875f};
    AuroraRgb paletteMid{0.478f, 0.322f, 0.8f};
    AuroraRgb paletteOuter{0.227f, 0.271f, 0.769f};
    float hoverTarget = 0;
    double responseDuration = 0.55;   ///< seconds hover and tone take to a new target
    bool responseUsesEaseOut = false; ///< cubic ease-out, else smoothstep
    float hoverReachGrow = 0.35f;
    float hoverAlphaGrow = 0.15f;
    float hoverGlowGrow = 0.3f;
    float hoverSpeedGrow = 1.5f;
    float completionTarget = 0;  ///< 0 or less switches the bloom off
    float completionRate = 1.4f; ///< completion gained per second
    float toneTarget = 0;
    float toneAlphaScale = 0.45f;
    float toneReachScale = 0.8f;

    bool operator==(const AuroraConfig&) const = default;
};

/// The animated (hover, tone) pair moving from `from` to `target`.
struct AuroraTransition {
    AuroraVec2 from{0, 0};
    AuroraVec2 target{0, 0};
    double start = 0; ///< clock seconds
    double duration = 0.55;
    bool easeOut = false;

    /// The pair at clock time `now`: the start value before `start` (or for
    /// a time that is not a number), the target from `start + duration`.
    AuroraVec2 valueAt(double now) const;
};

/// The values one frame of the shader reads, in the order of its uniforms.
struct AuroraUniforms {
    AuroraVec2 resolution{1, 1}; ///< pixels
    float time = 0;              ///< accumulated noise phase
    float scale = 0, speed = 1, warp = 0, edge0 = 0, edge1 = 0, baseLum = 0, glowLum = 0;
    std::int32_t octaves = 1;
    float tint = 0, edgeReach = 0, alpha = 0, colorScale = 0;
    AuroraVec2 pillCenter{0, 0}, pillHalf{0, 0};
    float pillCorner = 0, completion = 0;
    AuroraRgb paletteInner{}, paletteMid{}, paletteOuter{};
};

} // namespace velm
