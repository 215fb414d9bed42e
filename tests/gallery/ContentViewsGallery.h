#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The content views: logo tiles, installed application icons, the tone
/// slider and the example text, in their states. Leaves reduced motion off.
void shootContentViews(const ShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
