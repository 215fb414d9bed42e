/*
 * Translates paragraph geometry and text attributes into Qt's block and character formats. A block
 * format is built from scratch on each call, while character attributes are merged into the
 * caller's format, where an absent attribute leaves the earlier value alone. What Qt has a
 * property for goes there; the rest is stored under MarkdownProperty keys. Theme colours are
 * resolved for one appearance during the merge, so a finished format does not follow a later
 * change of theme or appearance.
 */
#include "ui/markdown/MarkdownTextFormats.h"

#include "ui/markdown/MarkdownFormatKeys.h"

#include "velmomarkdown/EditorFonts.h"

#include <QTextOption>

namespace velm {

using namespace velmomarkdown;

QTextBlockFormat MarkdownTextFormats::blockFormat(const ParagraphGeometry& g)
{
    QTextBlockFormat format;
    const double minimum = g.minimumLineHeight;
    const double maximum = g.maximumLineHeight;
    // A maximum that stands alone or is not above the minimum fixes the height: 0/20, 20/20 and
    // 30/20 all give exactly 20. For a true range such as 18/24 only the minimum is kept, since a
    // block format holds one line height rule, so tall content may pass 24.
    if (maximum > 0 && (minimum <= 0 || minimum >= maximum)) {
        format.setLineHeight(maximum, QTextBlockFormat::FixedHeight);
    } else if (minimum > 0) {
        format.setLineHeight(minimum, QTextBlockFormat::MinimumHeight);
    }
    format.setTopMargin(g.spacingBefore);
    format.setBottomMargin(g.spacingAfter);
    format.setLeftMargin(g.headIndent);
    format.setTextIndent(g.firstLineHeadIndent - g.headIndent);
    // A negative tail indent is a distance in from the right edge: -16 becomes a margin of 16.
    format.setRightMargin(g.tailIndent < 0 ? -g.tailIndent : 0);
    QList<QTextOption::Tab> tabs;
    for (double stop : g.tabStops) {
        tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    }
    format.setTabPositions(tabs);
    switch (g.alignment) {
    case ParagraphGeometry::Alignment::natural: format.setAlignment(Qt::AlignLeading | Qt::AlignAbsolute); break;
    // Without AlignAbsolute Qt mirrors left and right in right-to-left paragraphs.
    case ParagraphGeometry::Alignment::left: format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case ParagraphGeometry::Alignment::center: format.setAlignment(Qt::AlignHCenter); break;
    case ParagraphGeometry::Alignment::right: format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case ParagraphGeometry::Alignment::justified: format.setAlignment(Qt::AlignJustify); break;
    }
    format.setNonBreakableLines(g.lineBreak == ParagraphGeometry::LineBreak::clipping);
    return format;
}

void MarkdownTextFormats::mergeCharacterAttributes(QTextCharFormat& format, const TextAttributes& a,
                                                   const MarkdownEditorTheme& theme, Appearance appearance)
{
    const auto colour = [&](const ThemeColor& c) { return theme.resolve(c, appearance); };
    using MarkdownFormat::set;
    if (a.font) {
        // Must come before the kern, underline and strikethrough steps: it replaces all font
        // properties, theirs included.
        format.setFont(*a.font, QTextCharFormat::FontPropertiesAll);
        // Hidden source: no face loads under half a pixel. Named by family,
        // Qt then tried every installed font in its place before it drew
        // nothing (a stall the first time hidden markers were laid out, long
        // on a desktop with many fonts); without a family it settles on
        // drawing nothing after one.
        if (EditorFonts::points(*a.font) < kZeroWidthFontPoints) {
            format.setFontFamilies(QStringList{QString()});
        }
    }
    if (a.foreground) {
        format.setForeground(colour(*a.foreground));
    }
    if (a.background) {
        format.setBackground(colour(*a.background));
    }
    if (a.kern) {
        // Read from the merged format, so a kern that arrives without a font is judged by the size
        // already set.
        const double points = EditorFonts::points(format.font());
        // On hidden text a negative kern would outweigh the glyphs' tiny widths and pull the
        // following text backwards.
        const double spacing = (*a.kern < 0 && points < kZeroWidthFontPoints) ? 0.0 : *a.kern;
        // Qt's default type is a percentage, which would misread a kern of 2 as 2 percent.
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(spacing);
    }
    if (a.link) {
        format.setAnchor(true);
        format.setAnchorHref(*a.link);
    }
    // Underline styles collapse to on or off; a present 0 switches off an underline merged
    // earlier.
    if (a.underline) {
        format.setFontUnderline(*a.underline != 0);
    }
    if (a.strikethrough) {
        format.setFontStrikeOut(*a.strikethrough != 0);
    }
    if (a.strikethroughColor) {
        set(format, MarkdownProperty::strikethroughColor, colour(*a.strikethroughColor));
    }
    if (a.spellingState) {
        set(format, MarkdownProperty::spellingState, *a.spellingState);
    }
    if (a.nodeLinkId) {
        set(format, MarkdownProperty::nodeLinkId, *a.nodeLinkId);
    }
    if (a.taskCheckbox) {
        set(format, MarkdownProperty::taskCheckbox, *a.taskCheckbox);
    }
    if (a.taskCheckboxAccent) {
        set(format, MarkdownProperty::taskCheckboxAccent, colour(*a.taskCheckboxAccent));
    }
    if (a.mentionChip) {
        set(format, MarkdownProperty::mentionChip, colour(*a.mentionChip));
    }
    if (a.bulletListMarker) {
        set(format, MarkdownProperty::bulletListMarker, *a.bulletListMarker);
    }
    if (a.thematicBreak) {
        set(format, MarkdownProperty::thematicBreak, *a.thematicBreak);
    }
    if (a.blockquoteLevel) {
        set(format, MarkdownProperty::blockquoteLevel, *a.blockquoteLevel);
    }
    if (a.renderedImage) {
        set(format, MarkdownProperty::latexRenderedImage, *a.renderedImage);
    }
    if (a.imageIsBlock) {
        set(format, MarkdownProperty::latexIsBlock, *a.imageIsBlock);
    }
    if (a.imageBounds) {
        set(format, MarkdownProperty::latexImageBounds, *a.imageBounds);
    }
    if (a.blockOffsetY) {
        set(format, MarkdownProperty::latexBlockOffsetY, *a.blockOffsetY);
    }
    if (a.scrollableNaturalWidth) {
        set(format, MarkdownProperty::scrollableBlockNaturalWidth, *a.scrollableNaturalWidth);
    }
    if (a.scrollableSourceId) {
        set(format, MarkdownProperty::scrollableBlockSourceId, *a.scrollableSourceId);
    }
    if (a.scrollableTotalHeight) {
        set(format, MarkdownProperty::scrollableBlockTotalHeight, *a.scrollableTotalHeight);
    }
    // Holds start and length, not start and end. Readers must ask the variant for this exact pair
    // type.
    if (a.scrollableFullRange) {
        set(format, MarkdownProperty::scrollableBlockFullRange,
            QVariant::fromValue(std::pair<int, int>(a.scrollableFullRange->location, a.scrollableFullRange->length)));
    }
}

} // namespace velm
