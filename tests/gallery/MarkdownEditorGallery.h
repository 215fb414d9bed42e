#pragma once

#include "MarkdownGallery.h"

namespace velm::gallery {

/// The embeddable Markdown editor: its header expanded and collapsed, the
/// placeholder, find marks, the mention list with 3 and with 8 names,
/// spelling marks and raw source mode.
void shootMarkdownEditorWidget(const MarkdownShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
