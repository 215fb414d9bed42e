#include "ui/aurora/AuroraProcessing.h"

#include "ui/aurora/AuroraPalette.h"

namespace velm {

AuroraProcessing::AuroraProcessing(QWidget* parent, Backend backend)
    : AuroraView(parent, backend, AuroraMask::bottomEdge)
{
    setRenderScale(kRenderScale);
    setPreferredFramesPerSecond(kFramesPerSecond);
    // The appearance palette replaces the configuration's colours as the
    // appearance changes.
    setConfig(auroraConfig(false));
}

AuroraConfig AuroraProcessing::auroraConfig(bool light)
{
    AuroraConfig config;
    config.scale = 0.68f;
    config.speed = 0.115f;
    config.warp = 1.35f;
    config.edge0 = 1.0f;
    config.edge1 = 0.81f;
    config.baseLum = 0.026f;
    config.glowLum = 0.893f;
    config.octaves = 3;
    config.tint = 1.0f;
    config.edgeReach = 0.25f;
    config.alpha = 1.0f;
    config.colorScale = 1.9f;
    config.pillCenter = {0.5f, 0.5f};
    config.pillHalf = {0.5f, 0.5f};
    config.pillCorner = 0.05f;
    const auto palette = auroraPalette(light);
    config.paletteInner = palette[0];
    config.paletteMid = palette[1];
    config.paletteOuter = palette[2];
    return config;
}

} // namespace velm
