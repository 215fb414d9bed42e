#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using RecordingDetailsShootFunction =
    std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The recording details: the playback bar (at rest, playing, paused,
/// scrubbing, without audio, an hour long), the header with and without the
/// display-mode picker, the details sheet of a dictation and of a meeting,
/// and the report form.
void shootRecordingDetails(const RecordingDetailsShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
