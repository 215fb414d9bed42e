/*
 * Turns a styling request into a plan of dirty ranges and attribute runs. The requested ranges are
 * filtered and cut to the text, a context with the tokens, fonts and services is built once, and
 * the syntax-tree styling and then the separate passes add their runs to one list. Nothing is
 * applied here: the plan is returned to the caller. The body font and paragraph geometry come from
 * separate helpers, and a request must bring its body font with it.
 */
#include "velmomarkdown/MarkdownStyler.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/TokenBuilder.h"
#include "velmomarkdown/Utf16Text.h"

#include <algorithm>
#include <cmath>

namespace velmomarkdown {

using namespace MarkdownStyler;

BodyStyle MarkdownStyler::baseFontAndParagraphStyle(const QString& fontName, double fontSize,
                                                    const MarkdownEditorConfiguration& configuration)
{
    BodyStyle body;
    body.font = EditorFonts::named(fontName, fontSize);
    const double h = EditorFonts::lineHeight(body.font);
    ParagraphGeometry& p = body.paragraph;
    // Heights are rounded up before the extra spacing is added: a line height of 16.3 with 2 extra
    // gives 19, and a spacing factor of 0.5 gives ceil(8.15) = 9 after the paragraph.
    p.minimumLineHeight = std::ceil(h) + configuration.paragraph.lineHeightExtraSpacing;
    p.spacingAfter = std::ceil(h * configuration.paragraph.spacingFactor);
    for (int i = 1; i <= 24; ++i) {
        p.tabStops.push_back(i * configuration.lists.indentPerLevel);
    }
    return body;
}

TextAttributes MarkdownStyler::baseAttributes(const QFont& font, const ParagraphGeometry& paragraph,
                                              const ThemeColor& color)
{
    TextAttributes a;
    a.font = font;
    a.foreground = color;
    a.paragraph = paragraph;
    return a;
}

std::vector<TextRange> MarkdownStyler::uniqueValidRanges(const std::vector<TextRange>& ranges)
{
    std::vector<TextRange> unique;
    for (const TextRange& r : ranges) {
        // Negative starts, empty ranges and exact repeats are dropped, and first-seen order is
        // kept. Ranges that merely overlap both stay.
        if (r.location >= 0 && r.length > 0 && std::find(unique.begin(), unique.end(), r) == unique.end()) {
            unique.push_back(r);
        }
    }
    return unique;
}

StylingContext MarkdownStyler::makeContext(const Request& request)
{
    StylingContext context;
    context.text = request.text;
    context.configuration =
        request.configuration ? request.configuration : &MarkdownEditorConfiguration::defaultConfiguration();
    // The active indices below are positions in this list, so a caller who passes indices must
    // have taken them from the same tokens.
    context.tokenList = request.tokens ? request.tokens : TokenBuilder::sharedMarkdownTokens(request.text);
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() == MarkdownTokenKind::codeBlock || it.kind() == MarkdownTokenKind::inlineCode) {
            context.codeTokens.push_back(*it);
        }
    }
    context.activeTokenIndices = request.activeTokenIndices;
    const double size = EditorFonts::points(request.body.font);
    const QString family = request.body.font.family();
    context.baseFont = EditorFonts::named(family, size);
    context.baseDefaultLineHeight = std::ceil(EditorFonts::lineHeight(context.baseFont));
    const auto& highlighter = context.config().services.syntaxHighlighter;
    context.codeBackgroundColor = highlighter ? highlighter->backgroundColor() : QColor(0, 0, 0, 0);
    context.latexMarkerFont = EditorFonts::named(family, context.config().markers.hiddenMarkerFontSize);
    context.wikiLinkId = request.wikiLinkId;
    context.layout = request.layout;
    context.appearance = request.appearance;
    context.devicePixelRatio = request.devicePixelRatio;
    context.imageCache = request.imageCache;
    return context;
}

RestylePlan MarkdownStyler::plan(const Request& request)
{
    RestylePlan plan;
    const int length = int(request.text.size());
    for (const TextRange& r : uniqueValidRanges(request.ranges)) {
        // Ranges beyond the text (a stale caller) are cut to it.
        const int start = std::min(r.location, length);
        // With 10 characters, {8, 5} becomes {8, 2}, while {12, 3} becomes empty and is dropped.
        const int end = std::min(r.end(), length);
        if (end > start) {
            plan.dirtyRanges.push_back({start, end - start});
        }
    }
    // A text too large to style gets its plain attributes alone.
    if (plan.dirtyRanges.empty() || isTooLargeToStyle(request.text)) {
        // The dirty ranges are still returned here, with no runs.
        return plan;
    }
    StylingContext context = makeContext(request);
    context.scope = plan.dirtyRanges;
    // A dirty range inside a paragraph widens to the whole paragraph here, because a picture or
    // formula sets geometry for its paragraph and not just for the characters edited.
    std::vector<TextRange> paragraphs;
    for (const TextRange& dirty : plan.dirtyRanges) {
        paragraphs.push_back(utf16::paragraphRange(request.text, dirty));
    }
    context.paragraphScope = std::move(paragraphs);
    plan.runs = MarkdownAstStyler::style(request.text, context.baseFont.family(), EditorFonts::points(context.baseFont),
                                         request.caret, request.wikiLinkId, plan.dirtyRanges, context.config());
    for (auto pass : {&styleBlockLatex, &styleInlineLatex, &styleImageEmbeds, &styleImageLinks, &styleTables}) {
        AttributeRuns more = pass(context);
        plan.runs.insert(plan.runs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // The ranges to leave out of spell checking are read back from the finished runs, so a pass
    // only has to set spelling state 0.
    for (const AttributeRun& run : plan.runs) {
        if (run.attributes.spellingState == 0) {
            plan.spellingExcluded.push_back(run.range);
        }
    }
    return plan;
}

} // namespace velmomarkdown
