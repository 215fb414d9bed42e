/*
 * Converts Markdown text and a caret position into a flat list of attribute runs for an editor to
 * apply. style() gathers fonts, metrics and configuration in one context, has BlockTree split the
 * text into nodes, and goes over those nodes twice: first to style content, then to hide inline
 * and heading markers. styleTextPatterns adds its runs last. Runs overlap freely, so the order in
 * which they are appended matters. The caret decides whether much of the syntax is shown or
 * concealed; the text itself is never changed, so offsets stay valid.
 */
#include "AstStylerContext.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/ListEditing.h"
#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/Utf16Text.h"

#include <cmath>

namespace velmomarkdown {

using namespace Qt::StringLiterals;

namespace {

using namespace AstPasses;

void add(AttributeRuns& runs, TextRange range, TextAttributes attributes)
{
    runs.push_back({range, std::move(attributes)});
}

TextAttributes foreground(const ThemeColor& color)
{
    TextAttributes a;
    a.foreground = color;
    return a;
}

// Strips every trailing CR and LF but stops at `start`, so a range of nothing but breaks becomes
// empty. "a\r\n" from 0 to 3 gives 1.
int endWithoutBreaks(QStringView text, int start, int end)
{
    while (end > start && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) {
        --end;
    }
    return end;
}

// The context keeps a pointer to `config`, which must outlive it. The lookup and scope pointers
// are not set here; style() fills them in before the first use.
AstStylerContext makeContext(const QString& text, const QString& fontName, double fontSize, int caret,
                             const MarkdownEditorConfiguration& config)
{
    AstStylerContext ctx;
    ctx.text = text;
    ctx.fontName = fontName;
    ctx.baseFont = EditorFonts::named(fontName, fontSize);
    ctx.baseLineHeight = std::ceil(EditorFonts::lineHeight(ctx.baseFont));
    ctx.baseParagraphSpacing = std::ceil(config.paragraph.spacingFactor * ctx.baseLineHeight);
    const auto& highlighter = config.services.syntaxHighlighter;
    // Rounded to a whole size: 13 points at a scale of 0.85 are 11.05 and become 11.
    const double codeSize = std::round(fontSize * config.codeBlock.fontSizeScale);
    ctx.codeFont = highlighter ? highlighter->font(codeSize) : EditorFonts::monospacedFont(codeSize);
    // Brings whatever font the highlighter returned to the requested size, which the line height
    // below is measured from.
    ctx.codeFont = EditorFonts::resized(ctx.codeFont, codeSize);
    // Without a highlighter the background is fully transparent.
    ctx.codeBackground = ThemeColor::fixed(highlighter ? highlighter->backgroundColor() : QColor(0, 0, 0, 0));
    const double codeLine = std::ceil(EditorFonts::lineHeight(ctx.codeFont));
    ParagraphGeometry& code = ctx.codeParagraph;
    code.lineBreak = ParagraphGeometry::LineBreak::byCharacter;
    code.spacingBefore = config.codeBlock.paragraphSpacing;
    code.spacingAfter = config.codeBlock.paragraphSpacing;
    code.firstLineHeadIndent = config.codeBlock.horizontalIndent;
    code.headIndent = config.codeBlock.horizontalIndent;
    code.tailIndent = -config.codeBlock.horizontalIndent;
    // Equal minimum and maximum pin each code line to one height.
    code.minimumLineHeight = codeLine;
    code.maximumLineHeight = codeLine;
    ctx.inlineMarkerFont = EditorFonts::named(fontName, config.markers.hiddenMarkerFontSize);
    ctx.caret = caret;
    ctx.config = &config;
    return ctx;
}

void styleHeading(const BlockNode& node, const AstStylerContext& ctx, AttributeRuns& runs)
{
    const HeadingStyle& headings = ctx.config->headings;
    const double multiplier = headings.fontMultiplier(node.level);
    // The heading font is scaled from the base font's point size, so headings follow the editor's
    // font size.
    const QFont font = EditorFonts::addingTraits(
        EditorFonts::named(ctx.fontName, EditorFonts::points(ctx.baseFont) * multiplier), true, false);
    const double lineHeight = std::ceil(EditorFonts::lineHeight(font)) + 1;
    TextAttributes paragraph;
    paragraph.paragraph = ParagraphGeometry{};
    paragraph.paragraph->minimumLineHeight = lineHeight;
    paragraph.paragraph->maximumLineHeight = lineHeight;
    // Space above is given in ems of the heading font, so it grows with the heading; the space
    // below is that of the body text.
    paragraph.paragraph->spacingBefore = EditorFonts::points(font) * headings.topSpacingEmForLevel(node.level);
    paragraph.paragraph->spacingAfter = ctx.baseParagraphSpacing;
    // Paragraph geometry covers the whole paragraph, while the font run is limited to the node.
    add(runs, utf16::paragraphRange(ctx.text, node.range), paragraph);
    TextAttributes fontRun;
    fontRun.font = font;
    add(runs, node.range, fontRun);
    for (const TextRange& marker : node.markers) {
        add(runs, marker, foreground(ctx.theme().headingMarker));
    }
    // Inline styles start from the heading font, not the body font, so that emphasis inside a
    // heading keeps its size.
    styleInlines(node.inlines, font, ctx, runs);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Reads the text line by line instead of using the node's markers, because each line of a quote
// may have its own depth.
void styleBlockquote(TextRange range, const AstStylerContext& ctx, AttributeRuns& runs)
{
    const QStringView text = ctx.text;
    int at = range.location;
    while (at < range.end()) {
        const TextRange line = utf16::lineRangeAt(text, at);
        const int lineEnd = line.end();
        int i = line.location;
        // At most three blanks may precede the first ">"; with a fourth, the line counts as depth
        // 0.
        for (int skipped = 0; skipped < 3 && i < lineEnd && isBlank(text[i]); ++skipped) {
            ++i;
        }
        int depth = 0;
        const int markerStart = i;
        // Each ">" takes one following blank with it. "> > hi" gives depth 2 with the content
        // starting at offset 4.
        while (i < lineEnd && text[i] == u'>') {
            ++depth;
            ++i;
            if (i < lineEnd && isBlank(text[i])) {
                ++i;
            }
        }
        // A line of the quote without its own ">" gets no runs here.
        if (depth > 0) {
            // The cap limits the indentation; blockquoteLevel below still records the full depth.
            // Two levels indent by 2 * 18 + 9 = 45.
            const int shownDepth = std::min(depth, kDeepestDrawnQuoteLevel);
            const int contentStart = i;
            const int contentEnd = std::max(contentStart, endWithoutBreaks(text, contentStart, lineEnd));
            TextAttributes paragraph;
            paragraph.paragraph = ParagraphGeometry{};
            paragraph.paragraph->firstLineHeadIndent = shownDepth * 18.0 + 9.0;
            paragraph.paragraph->headIndent = shownDepth * 18.0 + 9.0;
            const double height = ctx.baseLineHeight + ctx.config->blockquote.extraLineHeight;
            paragraph.paragraph->minimumLineHeight = height;
            paragraph.paragraph->maximumLineHeight = height;
            // Lines inside the quote follow each other without a gap; the last one carries the
            // paragraph spacing.
            paragraph.paragraph->spacingAfter = lineEnd < range.end() ? 0 : ctx.baseParagraphSpacing;
            const TextRange lineContent{line.location, contentEnd - line.location};
            add(runs, utf16::paragraphRange(text, lineContent), paragraph);
            if (contentEnd > contentStart) {
                add(runs, {contentStart, contentEnd - contentStart}, foreground(ctx.theme().mutedText));
            }
            TextAttributes marker;
            // Markers are revealed line by line: those of the caret's line are muted, those of
            // other lines become transparent and shrink to the marker font.
            if (ctx.caretTouches(lineContent)) {
                marker.foreground = ctx.theme().mutedText;
            } else {
                marker.foreground = clearColor();
                marker.font = ctx.inlineMarkerFont;
            }
            add(runs, {markerStart, contentStart - markerStart}, marker);
            TextAttributes level;
            level.blockquoteLevel = depth;
            add(runs, lineContent, level);
        }
        // Stops the loop if a line range brings no progress.
        if (lineEnd <= at) {
            break;
        }
        at = lineEnd;
    }
}

// Lays out one item and swaps its marker for a drawn bullet or checkbox. With the helpers disabled
// it adds nothing, and the raw marker stays as typed.
void styleListItem(const ListItem& item, const AstStylerContext& ctx, AttributeRuns& runs)
{
    const ListStyle& lists = ctx.config->lists;
    if (!lists.helpersEnabled) {
        return;
    }
    const QStringView text = ctx.text;
    const int lineLength = endWithoutBreaks(text, item.range.location, item.range.end()) - item.range.location;
    const QStringView prefix = text.sliced(item.range.location, item.marker.location - item.range.location);
    QString markerText =
        text.sliced(item.marker.location, item.contentRange.location - item.marker.location).toString();
    double extra = 0;
    if (item.checkbox) {
        // The width is measured with an empty box whether or not the item is ticked, so ticking it
        // does not shift the text.
        markerText.replace(u"[x]"_s, u"[ ]"_s).replace(u"[X]"_s, u"[ ]"_s);
        extra = std::max(
            ctx.config->checkbox.minimumExtraSpacing,
            std::ceil(EditorFonts::points(ctx.baseFont) * ctx.config->checkbox.extraSpacingPerFontPointFraction));
    }
    const double markerWidth = EditorFonts::width(ctx.baseFont, markerText);
    const int level = ListEditing::indentLevel(prefix);
    TextAttributes paragraph;
    paragraph.paragraph = ParagraphGeometry{};
    ParagraphGeometry& p = *paragraph.paragraph;
    p.minimumLineHeight = ctx.baseLineHeight + lists.extraLineHeight;
    p.maximumLineHeight = p.minimumLineHeight;
    p.spacingAfter = ctx.baseParagraphSpacing;
    p.defaultTabInterval = lists.indentPerLevel;
    p.firstLineHeadIndent = level * lists.indentPerLevel;
    // Wrapped lines align with the content instead of the marker. At level 2 with 20 per level, a
    // marker 12 wide and no checkbox, the first line starts at 40 and the others at 52.
    p.headIndent = p.firstLineHeadIndent + markerWidth + extra;
    add(runs, {item.range.location, lineLength}, paragraph);

    const int markerStart = item.marker.location;
    if (!item.checkbox) {
        // Numbers remain visible as text. A bullet also stays raw while the caret is within the
        // marker or the whitespace after it, so that it can be edited.
        if (item.ordered || (ctx.caret >= markerStart && ctx.caret < item.contentRange.location)) {
            return;
        }
        TextAttributes bullet;
        bullet.bulletListMarker = true;
        bullet.foreground = clearColor();
        add(runs, item.marker, bullet);
        return;
    }
    const TextRange box = *item.checkbox;
    // Just an open box returns to raw text when the caret is in it; a ticked one stays concealed
    // wherever the caret is.
    if (!item.checked && ctx.caret >= markerStart && ctx.caret <= box.end()) {
        return;
    }
    add(runs, item.marker, foreground(clearColor()));
    // The whitespace between marker and box belongs to neither range and needs its own run.
    if (box.location > item.marker.end()) {
        add(runs, {item.marker.end(), box.location - item.marker.end()}, foreground(clearColor()));
    }
    TextAttributes boxRun;
    boxRun.taskCheckbox = item.checked;
    boxRun.foreground = clearColor();
    boxRun.font = EditorFonts::monospacedFont(EditorFonts::points(ctx.baseFont));
    add(runs, box, boxRun);
    if (item.checked) {
        // The strike ends before the line break, and an item without content gets none.
        const int contentEnd = endWithoutBreaks(text, item.contentRange.location, item.contentRange.end());
        if (contentEnd > item.contentRange.location) {
            TextAttributes struck;
            struck.strikethrough = 1;
            struck.strikethroughColor = ctx.theme().disabledText;
            struck.foreground = ctx.theme().disabledText;
            add(runs, {item.contentRange.location, contentEnd - item.contentRange.location}, struck);
        }
    }
}

// The pieces of a fenced block as text ranges. openingLine includes its line feed, closingFence
// holds just the backticks, and content keeps its final line feed. For "```js\na\n```" they are
// {0, 6}, {8, 3} and {6, 2}, with fencedSpan {0, 11} and language "js".
struct CodeFenceParts {
    TextRange openingLine;
    TextRange closingFence;
    TextRange fencedSpan;
    TextRange content;
    std::optional<QString> language;
};

CodeFenceParts codeFenceParts(TextRange range, QStringView text)
{
    CodeFenceParts parts;
    const int start = range.location;
    const int end = range.end();
    const auto feed = text.sliced(start, range.length).indexOf(u'\n');
    // Without a line feed the whole range is the opening line.
    parts.openingLine = {start, feed < 0 ? range.length : int(feed) + 1};
    // end - 1 keeps the lookup on the block's last line when the range ends with a break; max()
    // covers an empty range.
    const TextRange lastLine = utf16::lineRangeAt(text, std::max(start, end - 1));
    int fenceEnd = lastLine.location;
    while (fenceEnd < lastLine.end() && text[fenceEnd] == u'`') {
        ++fenceEnd;
    }
    parts.closingFence = {lastLine.location, fenceEnd - lastLine.location};
    parts.fencedSpan = {start, parts.closingFence.end() - start};
    // In a one-line block the last line starts before the opening line ends, and max() turns the
    // negative length into 0.
    parts.content = {parts.openingLine.end(), std::max(0, lastLine.location - parts.openingLine.end())};
    // Three backticks and at least one more unit; that unit may be just the line feed, which
    // trimming removes, leaving no language.
    if (parts.openingLine.length >= 4) {
        const QStringView name = utf16::trimmed(text.sliced(start + 3, parts.openingLine.length - 3));
        if (!name.isEmpty()) {
            parts.language = name.toString();
        }
    }
    return parts;
}

// Appends the block-wide run first, then the token colours, then the fences, so each narrower run
// follows the wider one it overlaps.
void styleCodeBlock(TextRange range, const AstStylerContext& ctx, AttributeRuns& runs)
{
    const CodeFenceParts parts = codeFenceParts(range, ctx.text);
    TextAttributes span;
    span.font = ctx.codeFont;
    span.background = ctx.codeBackground;
    span.paragraph = ctx.codeParagraph;
    add(runs, parts.fencedSpan, span);
    TextAttributes spelling;
    spelling.spellingState = 0;
    add(runs, parts.fencedSpan, spelling);
    const auto& highlighter = ctx.config->services.syntaxHighlighter;
    if (parts.content.length > 0 && highlighter) {
        const QString code = ctx.text.sliced(parts.content.location, parts.content.length).toString();
        if (const auto colours = highlighter->highlight(code, parts.language)) {
            for (const HighlightRun& run : *colours) {
                // The highlighter sees the content alone, so its ranges count from there. They are
                // clamped before being shifted: with a content length of 10, a run from 8 to 14
                // colours 8 to 10.
                const int from = std::clamp(run.range.location, 0, parts.content.length);
                const int to = std::clamp(run.range.end(), from, parts.content.length);
                if (to > from && run.foreground.isValid()) {
                    add(runs, {parts.content.location + from, to - from},
                        foreground(ThemeColor::fixed(run.foreground)));
                }
            }
        }
    }
    TextAttributes fence;
    fence.font = ctx.codeFont;
    // The caret anywhere in the block reveals both fences. They keep the code font even when
    // transparent, so their lines do not change height.
    fence.foreground = ctx.caretTouches(range) ? ctx.theme().mutedText : clearColor();
    add(runs, parts.openingLine, fence);
    add(runs, parts.closingFence, fence);
}

void styleThematicBreak(TextRange range, const AstStylerContext& ctx, AttributeRuns& runs)
{
    const int end = endWithoutBreaks(ctx.text, range.location, range.end());
    // The caret on the line, including either end, leaves the typed characters visible for
    // editing.
    if (end <= range.location || (ctx.caret >= range.location && ctx.caret <= end)) {
        return;
    }
    const TextRange line{range.location, end - range.location};
    TextAttributes rule;
    rule.foreground = clearColor();
    rule.thematicBreak = true;
    add(runs, line, rule);
    TextAttributes plain;
    // Gives the line default geometry, in a run of its own.
    plain.paragraph = ParagraphGeometry{};
    add(runs, line, plain);
}

void styleBlock(const BlockNode& node, const AstStylerContext& ctx, AttributeRuns& runs)
{
    switch (node.kind) {
    case BlockKind::paragraph: styleInlines(node.inlines, ctx.baseFont, ctx, runs); break;
    case BlockKind::heading: styleHeading(node, ctx, runs); break;
    case BlockKind::blockquote:
        // Line runs go in before the inline ones, so inline colours follow the muted text colour
        // they overlap.
        styleBlockquote(node.range, ctx, runs);
        styleInlines(node.inlines, ctx.baseFont, ctx, runs);
        break;
    case BlockKind::list:
        // A long list is one node: only its items in scope are styled (runs
        // outside it would be cut away).
        for (const ListItem& item : node.items) {
            if (!ctx.inScope(item.range)) {
                continue;
            }
            styleListItem(item, ctx, runs);
            styleInlines(item.inlines, ctx.baseFont, ctx, runs);
        }
        break;
    case BlockKind::fencedCode: styleCodeBlock(node.range, ctx, runs); break;
    case BlockKind::thematicBreak: styleThematicBreak(node.range, ctx, runs); break;
    // These kinds get no runs from this pass.
    case BlockKind::blockLatex:
    case BlockKind::table:
    case BlockKind::blank: break;
    }
}

// Covers heading and inline markers. Quote, list, fence and rule syntax was already dealt with in
// styleBlock, where the decision depends on the line, item or block.
void hideBlockMarkers(const BlockNode& node, const AstStylerContext& ctx, AttributeRuns& runs)
{
    switch (node.kind) {
    case BlockKind::heading:
        if (!ctx.caretTouches(node.range)) {
            for (const TextRange& marker : node.markers) {
                add(runs, marker, hiddenMarker(ctx));
            }
        }
        hideInlineMarkers(node.inlines, ctx, false, runs);
        break;
    case BlockKind::paragraph:
    case BlockKind::blockquote: hideInlineMarkers(node.inlines, ctx, false, runs); break;
    case BlockKind::list:
        for (const ListItem& item : node.items) {
            if (ctx.inScope(item.range)) {
                hideInlineMarkers(item.inlines, ctx, false, runs);
            }
        }
        break;
    default: break;
    }
}

} // namespace

TextAttributes AstPasses::mutedMarker(const AstStylerContext& ctx)
{
    return foreground(ctx.theme().mutedText);
}

TextAttributes AstPasses::hiddenMarker(const AstStylerContext& ctx)
{
    TextAttributes a;
    a.font = ctx.inlineMarkerFont;
    // A negative kern of the font's own point size pulls the next character back over the tiny
    // glyph, so the marker takes up hardly any width while its characters stay in the text.
    a.kern = -EditorFonts::points(ctx.inlineMarkerFont);
    return a;
}

AttributeRuns MarkdownAstStyler::style(const QString& text, const QString& fontName, double fontSize, int caret,
                                       const WikiLinkIdLookup& wikiLinkId,
                                       const std::optional<std::vector<TextRange>>& scopedRanges,
                                       const MarkdownEditorConfiguration& configuration)
{
    AstStylerContext ctx = makeContext(text, fontName, fontSize, caret, configuration);
    // Both pointers refer to the caller's arguments, so the context must not be kept beyond this
    // call.
    ctx.wikiLinkId = &wikiLinkId;
    ctx.scopedRanges = &scopedRanges;
    AttributeRuns runs;
    // An empty list of scopes means there is nothing to restyle and returns before parsing; no
    // list at all means no restriction.
    if (scopedRanges && scopedRanges->empty()) {
        return runs;
    }
    const std::vector<BlockNode> nodes = BlockTree::blockNodes(text, scopedRanges);
    for (const BlockNode& node : nodes) {
        styleBlock(node, ctx, runs);
    }
    // A separate loop, so that every hiding run comes after the fonts and colours of the first
    // pass. Merged into one loop, a marker's small font would no longer be certain to follow the
    // runs it has to override.
    for (const BlockNode& node : nodes) {
        hideBlockMarkers(node, ctx, runs);
    }
    styleTextPatterns(nodes, ctx, runs);
    return runs;
}

} // namespace velmomarkdown
