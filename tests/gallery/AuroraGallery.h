#pragma once

#include "ViewGallery.h"

#include "ui/aurora/AuroraConfig.h"

#include <QImage>
#include <QSize>

class QWidget;

namespace velm::gallery {

/// The glow on the processor at a fixed time: the meeting window's
/// processing glow along the bottom edge, and a card's glowing border.
void shootAurora(const Shooter& shoot, ColorScheme scheme);

/// The processor's picture of the glow `seconds` after it began, the same
/// on every run.
QImage fixedAuroraFrame(AuroraMask mask, const AuroraConfig& config, QSize pixels, double seconds);

/// The meeting window's processing glow frozen `seconds` in, for views
/// shot with it over them: transparent where it does not glow.
QWidget* makeFixedProcessingGlow(QWidget* parent, double seconds);

} // namespace velm::gallery
