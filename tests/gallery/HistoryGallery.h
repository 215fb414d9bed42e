#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using HistoryShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The History page on a temporary history: day sections with the count
/// footer, a search with its marks, the empty page, the selection bar,
/// rows open and dimmed, the reading view, and the timed speaker blocks.
void shootHistory(const HistoryShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
