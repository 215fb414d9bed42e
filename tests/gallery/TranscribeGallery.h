#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using TranscribeShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The Transcribe page (Cloud, Offline, downloading, failed, Offline not
/// available, advanced settings open), its language list, the tone row at
/// each tone, the mode editor's models card, the option cards, the playback
/// list and the model download prompt.
void shootTranscribe(const TranscribeShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
