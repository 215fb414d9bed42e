#pragma once

#include "velmomarkdown/ThemeColor.h"

namespace velmomarkdown {

/// The twelve colours the editor styles and draws with, and the palette
/// their semantic colours resolve through. A plain value; embedders copy the
/// default and replace fields.
struct MarkdownEditorTheme {
    ThemeColor bodyText;
    ThemeColor mutedText;
    ThemeColor disabledText;
    ThemeColor headingMarker;
    ThemeColor link;
    ThemeColor incompleteLink;
    ThemeColor findMatchHighlight;
    ThemeColor findCurrentMatchHighlight;
    ThemeColor latexLightModeText;
    ThemeColor latexDarkModeText;
    ThemeColor strikethroughColor;
    ThemeColor highlightColor;
    /// The embedder's values of the semantic colours.
    SemanticPalette palette = SemanticPalette::fallback();

    /// The shared default, built once from the role table.
    static const MarkdownEditorTheme& defaultTheme();

    /// `color` as it is drawn now.
    QColor resolve(const ThemeColor& color, Appearance appearance) const { return color.resolve(palette, appearance); }

    friend bool operator==(const MarkdownEditorTheme&, const MarkdownEditorTheme&) = default;
};

} // namespace velmomarkdown
