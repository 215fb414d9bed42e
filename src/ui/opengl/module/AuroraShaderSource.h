#pragma once

#include "ui/aurora/AuroraConfig.h"

#include <QByteArray>

namespace velm {

/// The aurora's GLSL (desktop GLSL 1.10 or GLSL ES 1.00), compiled at run
/// time. The vertex stage turns vertex numbers 0, 1, 2 (attribute
/// `vertexIndex`) into one triangle that covers the view, with `vUv` running
/// 0…1 from the bottom-left corner; the fragment stage is the same float
/// math as AuroraCpuRenderer, which is its reference, for one mask's shape.
namespace AuroraShaderSource {

const char* vertex();
QByteArray fragment(AuroraMask mask);

} // namespace AuroraShaderSource

} // namespace velm
