#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using ChatSurfaceShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The coding agent's chat surface in its states, the panel above a
/// recording window, and every agent logo.
void shootChatSurface(const ChatSurfaceShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
