#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using SettingsShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The settings window and its pieces on services built on a temporary
/// folder: the window on Home (with rows, empty, after a read failure), the
/// sidebar in its states, the what's-new stack, the top bar, the fallback
/// page, cards and rows, and the multi-line field.
void shootSettings(const SettingsShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
