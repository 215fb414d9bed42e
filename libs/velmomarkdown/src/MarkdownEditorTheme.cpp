#include "velmomarkdown/MarkdownEditorTheme.h"

namespace velmomarkdown {

SemanticPalette SemanticPalette::fallback()
{
    SemanticPalette palette;
    const auto gray = [](int value, qreal alpha) { return QColor::fromRgbF(value / 255.0f, value / 255.0f, value / 255.0f, float(alpha)); };
    palette.setPair(SemanticColor::label, {gray(0, 0.85), gray(255, 0.85)});
    // Quotes and markers are read: 4.5:1 on the light and the dark page.
    palette.setPair(SemanticColor::secondaryLabel, {gray(0, 0.62), gray(255, 0.62)});
    palette.setPair(SemanticColor::tertiaryLabel, {gray(0, 0.26), gray(255, 0.25)});
    // Links are read too: 4.5:1 on the page and on a light grey window.
    palette.setPair(SemanticColor::link, {QColor(0x00, 0x58, 0xD0), QColor(0x58, 0xA6, 0xFF)});
    palette.setPair(SemanticColor::accent, {QColor(0x00, 0x7A, 0xFF), QColor(0x0A, 0x84, 0xFF)});
    palette.setPair(SemanticColor::yellow, {QColor(0xFF, 0xCC, 0x00), QColor(0xFF, 0xD6, 0x0A)});
    palette.setPair(SemanticColor::orange, {QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0x9F, 0x0A)});
    palette.setPair(SemanticColor::blue, {QColor(0x00, 0x7A, 0xFF), QColor(0x0A, 0x84, 0xFF)});
    return palette;
}

const MarkdownEditorTheme& MarkdownEditorTheme::defaultTheme()
{
    // One table: every role names its semantic colour (grey, black and white
    // are the same in both appearances).
    static const MarkdownEditorTheme theme{
        ThemeColor::semantic(SemanticColor::label),
        ThemeColor::semantic(SemanticColor::secondaryLabel),
        ThemeColor::semantic(SemanticColor::tertiaryLabel),
        ThemeColor::fixed(QColor(0x80, 0x80, 0x80)),
        ThemeColor::semantic(SemanticColor::link),
        ThemeColor::semantic(SemanticColor::blue),
        ThemeColor::semantic(SemanticColor::yellow),
        ThemeColor::semantic(SemanticColor::yellow),
        ThemeColor::fixed(Qt::black),
        ThemeColor::fixed(Qt::white),
        ThemeColor::semantic(SemanticColor::label),
        ThemeColor::semantic(SemanticColor::orange).withAlpha(0.4),
    };
    return theme;
}

} // namespace velmomarkdown
