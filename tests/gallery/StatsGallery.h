#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using StatsShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The usage statistics: the home page's panel (placeholders, all time,
/// this week), the share sheet and its saved check mark, the card image,
/// and the typing test before, during and after a run.
void shootUsageStatistics(const StatsShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
