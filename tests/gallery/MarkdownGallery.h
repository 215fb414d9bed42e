#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using MarkdownShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The styled Markdown surface: a note with every construct with the caret
/// away and inside each construct, task boxes mid-toggle, a wide table with
/// its overlay and a code block with its copy pill.
void shootMarkdownEditor(const MarkdownShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
