#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using DialogShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The warnings and small dialogs: every built-in warning card, logo fans,
/// the overlay over a window, the speaker editor, the mode offer card, the
/// what's-new section and the action buttons, in their states.
void shootDialogs(const DialogShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
