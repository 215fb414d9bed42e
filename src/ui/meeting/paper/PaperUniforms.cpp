/*
 * Turns a frame's look and the card's size into the uniform block the paper shaders read,
 * replacing a scale that is not positive and clamping the vanish amount.
 */
#include "ui/meeting/paper/PaperUniforms.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

struct Light {
    float x, y, z;
};

// Light from the upper left, in front of the sheet.
const Light& unitLight()
{
    static const Light unit = [] {
        const float x = -0.35f, y = 0.5f, z = 1.0f;
        const float length = std::sqrt(x * x + y * y + z * z);
        return Light{x / length, y / length, z / length};
    }();
    return unit;
}

} // namespace

PaperUniforms PaperUniforms::make(const PaperFrameLook& look, float cardWidth, float cardHeight)
{
    const float scale = look.scale > 0 ? look.scale : 1.f;
    const float vanish = std::clamp(look.vanish, 0.f, 1.f);
    const Light& l = unitLight();
    PaperUniforms u{};
    u.viewport[0] = look.pixelWidth / scale;
    u.viewport[1] = look.pixelHeight / scale;
    u.origin[0] = look.originX;
    u.origin[1] = look.originY;
    u.scale = scale;
    u.shading = 0.094f;
    u.light[0] = l.x;
    u.light[1] = l.y;
    u.light[2] = l.z;
    u.shadowOffset[0] = 0;
    // Negated because y grows upward from the target's bottom-left, so a distance below the sheet
    // is a negative step.
    u.shadowOffset[1] = -look.shadowOffset;
    u.shadowOpacity = look.shadowOpacity * (1 - vanish);
    u.shadowBlur = look.shadowBlur;
    u.cardSize[0] = cardWidth;
    u.cardSize[1] = cardHeight;
    u.cornerRadius = look.cornerRadius;
    u.strokeOpacity = look.darkPaper ? 0.12f : 0.08f;
    u.darkPaper = look.darkPaper ? 1.f : 0.f;
    u.vanish = vanish;
    // A fraction of the card's width: a 300-point card fully vanished gets 3 * 1 / 300 = 0.01.
    // Widths under one point count as one.
    u.vanishBlur = 3 * vanish / std::max(1.f, cardWidth);
    return u;
}

} // namespace velm
