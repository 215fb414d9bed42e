#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ModelPickersShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The processing switch in its states and the microphone button.
void shootModelPickers(const ModelPickersShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
