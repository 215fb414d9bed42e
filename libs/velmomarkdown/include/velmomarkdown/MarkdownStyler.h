#pragma once

#include "velmomarkdown/MarkdownAstStyler.h"
#include "velmomarkdown/MarkdownToken.h"

#include <QSet>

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

struct Request {
    QString text;
    std::vector<TextRange> ranges;
    BodyStyle body;
    int caret = -1;
    QSet<int> activeTokenIndices;
    WikiLinkIdLookup wikiLinkId;
    /// None: computed from the text.
    std::optional<MarkdownTokens> tokens;
    const MarkdownEditorConfiguration* configuration = nullptr;
};
RestylePlan plan(const Request& request);
} // namespace MarkdownStyler

} // namespace velmomarkdown
