#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using SoundAdvancedShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The Sound page with its effects off, on Simple and on Classic; the Zuruve
/// callout in each of its states; the Advanced page on a fresh install, with
/// the dependent rows, the folder-move alert and both file sync forms.
void shootSoundAdvanced(const SoundAdvancedShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
