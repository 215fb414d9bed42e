#pragma once

#include "velmomarkdown/MarkdownEditorTheme.h"
#include "velmomarkdown/TextAttributes.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace velm {

/// The one mapping from the styler's attributes to Qt's text formats.
namespace MarkdownTextFormats {

/// Paragraph geometry as a block format. Equal minimum and maximum line
/// heights (or only a maximum) fix the height; a minimum alone is a minimum
/// (a maximum above the minimum is not expressible and is dropped). The head
/// indent is the left margin, the first line's indent is relative to it, a
/// negative tail indent is the right margin. A clipped line does not wrap.
/// Character wrapping is per document in Qt, so a block cannot ask for it.
QTextBlockFormat blockFormat(const velmomarkdown::ParagraphGeometry& geometry);

/// Glyphs set below this size take no width in Qt's layout: the font rounds
/// to zero pixels. Measured with QTextLine; see the applier's tests.
inline constexpr double kZeroWidthFontPoints = 0.5;

/// Lays the keys `attributes` sets over `format`, resolving colours with
/// the theme in `appearance`. A negative kern on glyphs that already take no
/// width is dropped: letter spacing would pull the following text back.
void mergeCharacterAttributes(QTextCharFormat& format, const velmomarkdown::TextAttributes& attributes,
                              const velmomarkdown::MarkdownEditorTheme& theme, velmomarkdown::Appearance appearance);

} // namespace MarkdownTextFormats

} // namespace velm
