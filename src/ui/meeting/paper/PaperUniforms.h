#pragma once

namespace velm {

/// What one paper frame needs beyond the sheet: where the hand sits in the
/// target, the card's look and the shadow.
struct PaperFrameLook {
    float pixelWidth = 0;
    float pixelHeight = 0;
    float scale = 1;          // pixels per point
    float originX = 0;        // the hand in the target, points from its bottom-left
    float originY = 0;
    float shadowOpacity = 0;
    float shadowBlur = 0;     // points
    float shadowOffset = 0;   // distance below the sheet, points
    float cornerRadius = 0;   // points
    float vanish = 0;         // 0...1
    bool darkPaper = false;
};

/// The paper shaders' uniform block, 96 bytes in std140 layout: the same
/// bytes feed every program of a frame.
struct PaperUniforms {
    float viewport[2];
    float origin[2];
    float scale;
    float shading;
    float pad0[2];
    float light[3];
    float pad1;
    float shadowOffset[2];
    float shadowOpacity;
    float shadowBlur;
    float cardSize[2];
    float cornerRadius;
    float strokeOpacity;
    float darkPaper;
    float vanish;
    float vanishBlur;
    float pad2;

    /// The block for a frame of a sheet currently `cardWidth` x `cardHeight` points.
    static PaperUniforms make(const PaperFrameLook& look, float cardWidth, float cardHeight);
};
static_assert(sizeof(PaperUniforms) == 96);

} // namespace velm
