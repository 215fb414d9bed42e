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
    // The defaults are the processing glow's; only the colours follow the appearance.
    AuroraConfig config;
    const auto palette = auroraPalette(light);
    config.paletteInner = palette[0];
    config.paletteMid = palette[1];
    config.paletteOuter = palette[2];
    return config;
}

} // namespace velm
