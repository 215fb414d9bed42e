#include "velmomarkdown/MarkdownStyler.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/TokenBuilder.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>

namespace velmomarkdown {

BodyStyle MarkdownStyler::baseFontAndParagraphStyle(const QString& fontName, double fontSize,
                                                    const MarkdownEditorConfiguration& configuration)
{
    BodyStyle body;
    body.font = EditorFonts::named(fontName, fontSize);
    const double h = EditorFonts::lineHeight(body.font);
    ParagraphGeometry& p = body.paragraph;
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
        if (r.location >= 0 && r.length > 0 && std::find(unique.begin(), unique.end(), r) == unique.end()) {
            unique.push_back(r);
        }
    }
    return unique;
}

RestylePlan MarkdownStyler::plan(const Request& request)
{
    RestylePlan plan;
    const int length = int(request.text.size());
    for (const TextRange& r : uniqueValidRanges(request.ranges)) {
        // Ranges beyond the text (a stale caller) are cut to it.
        const int start = std::min(r.location, length);
        const int end = std::min(r.end(), length);
        if (end > start) {
            plan.dirtyRanges.push_back({start, end - start});
        }
    }
    if (plan.dirtyRanges.empty()) {
        return plan;
    }
    const MarkdownEditorConfiguration& config =
        request.configuration ? *request.configuration : MarkdownEditorConfiguration::defaultConfiguration();
    const QString fontName = QFontInfo(request.body.font).family();
    plan.runs = MarkdownAstStyler::style(request.text, fontName, EditorFonts::points(request.body.font), request.caret,
                                         request.wikiLinkId, plan.dirtyRanges, config);
    for (const AttributeRun& run : plan.runs) {
        if (run.attributes.spellingState == 0) {
            plan.spellingExcluded.push_back(run.range);
        }
    }
    return plan;
}

} // namespace velmomarkdown
