#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ActivationShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The mode editor's activation and shortcut card (four application icons,
/// two applications and two sites, one site, empty), the activation side
/// sheet (empty, with chips), the results panel (focused with categories and
/// applications, "Add website", no matches, keyboard focus on a row) and the
/// per-mode shortcut recorder in each of its states.
void shootActivation(const ActivationShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
