#pragma once

#include "velmomarkdown/TextRange.h"
#include "velmomarkdown/ThemeColor.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace velmomarkdown {

/// A paragraph's geometry, in points. A style replaces the whole previous
/// style of its paragraph; fields left unset keep the layout's defaults.
struct ParagraphGeometry {
    enum class Alignment { natural, left, center, right, justified };
    enum class LineBreak { byWord, byCharacter, clipping };

    double minimumLineHeight = 0;
    /// 0: no maximum.
    double maximumLineHeight = 0;
    double lineSpacing = 0;
    double spacingBefore = 0;
    double spacingAfter = 0;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    /// Negative: measured from the trailing edge; 0: no tail indent.
    double tailIndent = 0;
    std::vector<double> tabStops;
    /// 0: the layout's own interval.
    double defaultTabInterval = 0;
    Alignment alignment = Alignment::natural;
    LineBreak lineBreak = LineBreak::byWord;

    friend bool operator==(const ParagraphGeometry&, const ParagraphGeometry&) = default;
};

/// The attributes one run puts on its characters. Every field is a key: an
/// unset field leaves the key alone, a set one overrides the value below it.
/// Colours stay theme colours until the applier resolves them with the
/// appearance of that moment.
struct TextAttributes {
    // Standard keys.
    std::optional<QFont> font;
    std::optional<ThemeColor> foreground;
    std::optional<ThemeColor> background;
    std::optional<ParagraphGeometry> paragraph;
    /// Extra advance per character, points (negative pulls glyphs together).
    std::optional<double> kern;
    std::optional<QString> link;
    /// 1: single line.
    std::optional<int> underline;
    std::optional<int> strikethrough;
    std::optional<ThemeColor> strikethroughColor;
    /// 0 keeps spelling and grammar marks off the characters.
    std::optional<int> spellingState;

    // Token keys.
    std::optional<QString> nodeLinkId;
    std::optional<bool> taskCheckbox;
    std::optional<ThemeColor> taskCheckboxAccent;
    std::optional<ThemeColor> mentionChip;

    // Decoration keys.
    std::optional<bool> bulletListMarker;
    std::optional<bool> thematicBreak;
    std::optional<int> blockquoteLevel;
    std::optional<QImage> renderedImage;
    std::optional<bool> imageIsBlock;
    std::optional<QRectF> imageBounds;
    std::optional<double> blockOffsetY;
    std::optional<double> scrollableNaturalWidth;
    std::optional<int> scrollableSourceId;
    std::optional<double> scrollableTotalHeight;
    std::optional<TextRange> scrollableFullRange;

    /// Sets every key `later` sets, leaving the others.
    void overlay(const TextAttributes& later);
    bool empty() const;

    friend bool operator==(const TextAttributes& a, const TextAttributes& b);
};

/// One range of the text with the attributes it gets. Runs are applied in
/// list order, so a later run wins a key where two overlap.
struct AttributeRun {
    TextRange range;
    TextAttributes attributes;
    friend bool operator==(const AttributeRun& a, const AttributeRun& b) = default;
};
using AttributeRuns = std::vector<AttributeRun>;

/// The raw names of the decoration keys; the token keys are in AttributeKeys
/// (MarkdownToken.h). The view maps all fifteen to text format properties.
namespace DecorationKeys {
inline constexpr char16_t bulletListMarker[] = u"BulletListMarker";
inline constexpr char16_t thematicBreak[] = u"ThematicBreak";
inline constexpr char16_t blockquoteLevel[] = u"BlockquoteLevel";
inline constexpr char16_t latexRenderedImage[] = u"LatexRenderedImage";
inline constexpr char16_t latexIsBlock[] = u"LatexIsBlock";
inline constexpr char16_t latexImageBounds[] = u"LatexImageBounds";
inline constexpr char16_t latexBlockOffsetY[] = u"LatexBlockOffsetY";
inline constexpr char16_t scrollableBlockNaturalWidth[] = u"ScrollableBlockNaturalWidth";
inline constexpr char16_t scrollableBlockSourceId[] = u"ScrollableBlockSourceID";
inline constexpr char16_t scrollableBlockTotalHeight[] = u"ScrollableBlockTotalHeight";
inline constexpr char16_t scrollableBlockFullRange[] = u"ScrollableBlockFullRange";
} // namespace DecorationKeys

/// The clear colour that hides glyphs without moving them.
inline ThemeColor clearColor()
{
    return ThemeColor::fixed(QColor(0, 0, 0, 0));
}

} // namespace velmomarkdown
