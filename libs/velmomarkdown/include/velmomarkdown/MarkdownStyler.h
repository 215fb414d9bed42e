#pragma once

#include "velmomarkdown/MarkdownAstStyler.h"
#include "velmomarkdown/MarkdownToken.h"
#include "velmomarkdown/MarkdownTokenList.h"

#include <QSet>

#include "velmomarkdown/EmbeddedImageCache.h"
#include "velmomarkdown/TableParser.h"
#include "velmomarkdown/Utf16Text.h"

namespace velmomarkdown {

/// The body font and paragraph geometry every restyle starts from.
struct BodyStyle {
    QFont font;
    ParagraphGeometry paragraph;
};

/// What one restyle writes: the dirty ranges to reset to the body
/// attributes, the runs to lay over them in order (each cut to the dirty
/// ranges by the applier), and the ranges that lose spelling marks whole,
/// also beyond the dirty ranges.
struct RestylePlan {
    std::vector<TextRange> dirtyRanges;
    AttributeRuns runs;
    std::vector<TextRange> spellingExcluded;
};

/// The restyle of the dirty paragraphs: the tree styler's runs, then the
/// token passes. Main thread (fonts).
namespace MarkdownStyler {
/// The font `fontName` (else the UI font) at `fontSize`; minimum line height
/// ceil(h) + extra, spacing after ceil(h x factor), 24 tab stops one list
/// indent apart.
BodyStyle baseFontAndParagraphStyle(const QString& fontName, double fontSize,
                                    const MarkdownEditorConfiguration& configuration);
/// Font, foreground and paragraph: the typing attributes.
TextAttributes baseAttributes(const QFont& font, const ParagraphGeometry& paragraph, const ThemeColor& color);
/// Ranges with a real location and a length, repeats dropped, order kept.
std::vector<TextRange> uniqueValidRanges(const std::vector<TextRange>& ranges);

/// What the view's layout tells the passes about the room for pictures.
struct LayoutMetrics {
    double containerWidth = 0;
    double lineFragmentPadding = 0;
    /// The text view's width and its horizontal inset, for a container
    /// without a usable width.
    double viewWidth = 0;
    double horizontalInset = 0;
};

/// One restyle's shared values, built once and read by the token passes.
struct StylingContext {
    QString text;
    /// Shared with the token builder's cache: a restyle copies no tokens.
    std::shared_ptr<const MarkdownTokenList> tokenList;
    MarkdownTokens codeTokens;
    QSet<int> activeTokenIndices;
    QFont baseFont;
    double baseDefaultLineHeight = 0;
    QColor codeBackgroundColor;
    QFont latexMarkerFont;
    const MarkdownEditorConfiguration* configuration = nullptr;
    WikiLinkIdLookup wikiLinkId;
    /// None: the view has no layout yet; fallback widths apply.
    std::optional<LayoutMetrics> layout;
    Appearance appearance = Appearance::light;
    /// The pixel ratio of the device the table pictures land on.
    double devicePixelRatio = 1;
    /// The view's image cache; none asks the provider every time.
    EmbeddedImageCache* imageCache = nullptr;
    /// The dirty ranges, none for the whole text. Runs outside them are cut
    /// away when applied, so pictures are rendered only for tokens meeting one.
    std::optional<std::vector<TextRange>> scope;
    /// The dirty ranges grown to whole paragraphs: a token whose paragraph
    /// meets a dirty range is the one that meets these.
    std::optional<std::vector<TextRange>> paragraphScope;

    const MarkdownEditorConfiguration& config() const { return *configuration; }
    const MarkdownTokenList& tokens() const { return *tokenList; }
    /// Whether the paragraphs of `range` meet a dirty range.
    bool paragraphsInScope(TextRange range) const
    {
        if (!paragraphScope) {
            return inScope(utf16::paragraphRange(text, range));
        }
        return std::any_of(paragraphScope->begin(), paragraphScope->end(),
                           [range](TextRange r) { return range.location < r.end() && r.location < range.end(); });
    }
    bool inScope(TextRange range) const
    {
        if (!scope) {
            return true;
        }
        return std::any_of(scope->begin(), scope->end(),
                           [range](TextRange r) { return range.location < r.end() && r.location < range.end(); });
    }
};

struct Request {
    QString text;
    std::vector<TextRange> ranges;
    BodyStyle body;
    int caret = -1;
    QSet<int> activeTokenIndices;
    WikiLinkIdLookup wikiLinkId;
    /// None: computed from the text.
    std::shared_ptr<const MarkdownTokenList> tokens;
    const MarkdownEditorConfiguration* configuration = nullptr;
    std::optional<LayoutMetrics> layout;
    Appearance appearance = Appearance::light;
    double devicePixelRatio = 1;
    EmbeddedImageCache* imageCache = nullptr;
};
StylingContext makeContext(const Request& request);
RestylePlan plan(const Request& request);

// The token passes, in the order a restyle runs them after the tree styler.
AttributeRuns styleBlockLatex(const StylingContext& context);
AttributeRuns styleInlineLatex(const StylingContext& context);
AttributeRuns styleImageEmbeds(const StylingContext& context);
AttributeRuns styleImageLinks(const StylingContext& context);
AttributeRuns styleTables(const StylingContext& context);

/// Where a block picture replaces its paragraph.
struct BlockPicture {
    int prefixEnd = 0;
    TextRange contentRange;
    std::vector<TextRange> markerRanges;
    QString text;
    QRectF imageBounds;
    double paragraphSpacing = 0;
    double anchorAdvance = 0;
    double lineHeight = 0;
    QImage image;
    ParagraphGeometry paragraph;
    TextRange paragraphRange;
    TextAttributes extraAttributes;
    QStringList markerTexts;
};
/// One picture line at the anchor, every other line of the paragraph
/// squeezed, all source hidden.
void appendRenderedBlockRuns(BlockPicture picture, const StylingContext& context, AttributeRuns& runs);
/// The room a table has before it scrolls sideways.
double availableTableWidth(const StylingContext& context);

/// A table drawn as one picture: header fill, stripes on every second body
/// row, a one-point grid, cells with their inline Markdown, columns 16 to
/// 320 points wide. The image is at `devicePixelRatio`; its size in points is
/// `size`. A picture too large to allocate comes back null.
struct TableImage {
    QImage image;
    QSizeF size;
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;
};
TableImage renderTableImage(const ParsedTable& table, const QFont& font, const MarkdownEditorTheme& theme,
                            const QColor& codeBackground, const LatexRenderer* latex, Appearance appearance,
                            double devicePixelRatio);
} // namespace MarkdownStyler

} // namespace velmomarkdown
