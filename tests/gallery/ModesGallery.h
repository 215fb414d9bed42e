#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ModesShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The modes list (active dot, grip on hover, an update offer, a drag in
/// progress, the tips and the hint that replaces them), the mode editor of a
/// custom mode with its examples and context options, the delete card and
/// its alert, and a suggestion card offering, downloading and failed.
void shootModes(const ModesShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
