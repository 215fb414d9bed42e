#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using PillShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The recorder pill in its states at a top, a bottom and a side point, its
/// hints, the snap indicators and the context menu.
void shootRecorderPill(const PillShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
