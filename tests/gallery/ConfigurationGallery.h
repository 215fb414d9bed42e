#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ConfigurationShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The Configuration page and its parts: the whole page, the theme and
/// recorder tiles, the shortcut capsule in its states, the retention picker
/// and its confirmation, and the Fn key tip.
void shootConfiguration(const ConfigurationShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
