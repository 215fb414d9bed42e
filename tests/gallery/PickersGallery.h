#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using PickerShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The picker family: buttons, generic panels, the grid panel, the mode
/// reprocess list, row labels and a panel halfway through its exit.
void shootPickers(const PickerShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
