#pragma once

#include "velmomarkdown/BlockTree.h"
#include "velmomarkdown/MarkdownAstStyler.h"

#include <QStringView>

#include <algorithm>

namespace velmomarkdown {

// What every pass of one styler call reads, built once per call.
struct AstStylerContext {
    QStringView text;
    QString fontName;
    QFont baseFont;
    double baseLineHeight = 0;
    double baseParagraphSpacing = 0;
    QFont codeFont;
    ThemeColor codeBackground;
    ParagraphGeometry codeParagraph;
    QFont inlineMarkerFont;
    int caret = -1;
    const MarkdownEditorConfiguration* config = nullptr;
    const WikiLinkIdLookup* wikiLinkId = nullptr;
    const std::optional<std::vector<TextRange>>* scopedRanges = nullptr;

    const MarkdownEditorTheme& theme() const { return config->theme; }

    // The caret is in the range, or right after its last unit on the same line.
    bool caretTouches(int location, int length) const
    {
        if (caret < 0) {
            return false;
        }
        if (caret >= location && caret < location + length) {
            return true;
        }
        if (length >= 1 && caret == location + length && caret - 1 < text.size()) {
            const QChar before = text[caret - 1];
            return before != u'\n' && before != u'\r';
        }
        return false;
    }
    bool caretTouches(TextRange range) const { return caretTouches(range.location, range.length); }

    // Whether a range meets the scoped ranges (all do without a scope).
    bool inScope(TextRange range) const
    {
        if (!*scopedRanges) {
            return true;
        }
        return std::any_of((*scopedRanges)->begin(), (*scopedRanges)->end(),
                           [range](TextRange r) { return range.location < r.end() && r.location < range.end(); });
    }

    // The ranges the text passes search: the scoped ranges, or the whole text.
    std::vector<TextRange> searchRanges() const
    {
        if (*scopedRanges) {
            return **scopedRanges;
        }
        return {{0, int(text.size())}};
    }
};

namespace AstPasses {
void styleInlines(const std::vector<InlineNode>& nodes, const QFont& font, const AstStylerContext& ctx,
                  AttributeRuns& runs);
void hideInlineMarkers(const std::vector<InlineNode>& nodes, const AstStylerContext& ctx, bool insideActive,
                       AttributeRuns& runs);
void styleTextPatterns(const std::vector<BlockNode>& nodes, const AstStylerContext& ctx, AttributeRuns& runs);
TextAttributes mutedMarker(const AstStylerContext& ctx);
TextAttributes hiddenMarker(const AstStylerContext& ctx);
} // namespace AstPasses

} // namespace velmomarkdown
