#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using DebugShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The developer's debug window: each tab; the Inspector without
/// accessibility, with a full snapshot, with an oversized selection and with
/// clipboard content; the agent tab with its payload editors and a queue of
/// three; the forced-host tab after a refused host.
void shootDebugWindow(const DebugShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
