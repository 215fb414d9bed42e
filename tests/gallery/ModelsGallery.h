#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ModelsShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The model library's row action icon in each state.
void shootModels(const ModelsShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
