#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ModelsShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The model library: its page, row icons, filter panels, the custom model
/// form and the two details panels.
void shootModels(const ModelsShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
