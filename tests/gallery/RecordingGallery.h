#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using RecordingShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The recording window's displays and its key caps.
void shootRecordingWindow(const RecordingShootFunction& shoot, ColorScheme scheme);
/// The window answering a coding agent: the reply composer's states.
void shootAgentComposer(const RecordingShootFunction& shoot);

} // namespace velm::gallery
