#pragma once

#include "velmomarkdown/MarkdownEditorConfiguration.h"
#include "velmomarkdown/TextAttributes.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmomarkdown {

/// The stored link id of the wiki link or embed shown at exactly a range.
using WikiLinkIdLookup = std::function<std::optional<QString>(TextRange)>;

/// The first restyle stage: runs for headings, emphasis, code, links, wiki
/// links, quotes, lists, task boxes, rules, autolinks, incomplete links and
/// mentions, from the block tree of the text. Markers are muted while the
/// caret touches their construct and hidden (tiny font, negative kern) or
/// cleared otherwise. Pure apart from font metrics; main thread (fonts).
namespace MarkdownAstStyler {
/// `caret` -1: none. `scopedRanges` none: the whole text; else only blocks
/// meeting a range are styled and the text passes search only inside them.
AttributeRuns style(const QString& text, const QString& fontName, double fontSize, int caret,
                    const WikiLinkIdLookup& wikiLinkId, const std::optional<std::vector<TextRange>>& scopedRanges,
                    const MarkdownEditorConfiguration& configuration);
} // namespace MarkdownAstStyler

} // namespace velmomarkdown
