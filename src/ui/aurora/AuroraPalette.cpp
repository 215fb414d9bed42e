#include "ui/aurora/AuroraPalette.h"

#include <QColor>

namespace velm {

namespace {

/// An sRGB colour as the glow's three floats, through QColor's 16-bit
/// channels like every other colour the views draw with.
AuroraRgb components(float red, float green, float blue)
{
    const QColor colour = QColor::fromRgbF(red, green, blue);
    return {float(colour.redF()), float(colour.greenF()), float(colour.blueF())};
}

} // namespace

std::array<AuroraRgb, 3> auroraPalette(bool light)
{
    // The light middle colour is (0.512, 0.671, 0.936): within a seventh of
    // one 8-bit step of the meeting glow's (0.512, 0.6705, 0.9355), and the
    // value the onboarding's pictures were drawn with.
    static const std::array<AuroraRgb, 3> lightPalette{
        components(0.867f, 0.882f, 0.996f), components(0.512f, 0.671f, 0.936f), components(0.157f, 0.459f, 0.875f)};
    static const std::array<AuroraRgb, 3> darkPalette{
        components(0.796f, 0.627f, 0.875f), components(0.478f, 0.322f, 0.8f), components(0.227f, 0.271f, 0.769f)};
    return light ? lightPalette : darkPalette;
}

} // namespace velm
