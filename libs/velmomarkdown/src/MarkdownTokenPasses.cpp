/*
 * Finds formula and image tokens and emits attribute runs that draw a picture in place of their
 * source or, for an active image, beneath it. The text itself is not changed: one character of the
 * source carries the picture, and the rest is made transparent with negative kerning. Each pass
 * skips tokens that are out of scope or overlap code, asks a service for the picture, and falls
 * back to muted markers when there is none. Pictures that replace a paragraph go through
 * appendRenderedBlockRuns, while inline formulas build their runs themselves. Runs are appended in
 * order, and several may cover the same character.
 */
#include "velmomarkdown/MarkdownStyler.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/ImageEmbedReference.h"
#include "velmomarkdown/Utf16Text.h"

#include <cmath>

namespace velmomarkdown {

using namespace Qt::StringLiterals;

using namespace MarkdownStyler;

namespace {

using TK = MarkdownTokenKind;

// Runs outside the dirty paragraphs are cut away when applied, so a token
// whose paragraphs meet none is passed over before any other work.
bool inScope(const MarkdownToken& token, const StylingContext& context)
{
    return !context.scope || context.paragraphsInScope(token.range);
}

bool overlapsCode(const MarkdownToken& token, const StylingContext& context)
{
    const TextRange t = token.range;
    for (const MarkdownToken& code : context.codeTokens) {
        const TextRange c = code.range;
        // An empty token touches code at either edge, while a non-empty one must share a
        // character: with code {10, 5}, the token {15, 0} overlaps and {15, 3} doesn't.
        if (t.length == 0 ? (c.location <= t.location && t.location <= c.end())
                          : (t.location < c.end() && c.location < t.end())) {
            return true;
        }
    }
    return false;
}

QString slice(const StylingContext& context, TextRange range)
{
    return context.text.mid(range.location, range.length);
}

TextAttributes tokenSpellingOff()
{
    TextAttributes a;
    a.spellingState = 0;
    return a;
}

void appendMutedMarkers(const MarkerList& markers, const StylingContext& context, AttributeRuns& runs)
{
    for (const TextRange& marker : markers) {
        TextAttributes a;
        a.foreground = context.config().theme.mutedText;
        runs.push_back({marker, a});
    }
}

// The kern is the negated width of `measured` in the marker font, so a width of 1.5 gives -1.5. It
// must be measured in the same font the run sets.
TextAttributes hidden(const StylingContext& context, const QString& measured)
{
    TextAttributes a;
    a.foreground = clearColor();
    a.font = context.latexMarkerFont;
    a.kern = -EditorFonts::width(context.latexMarkerFont, measured);
    return a;
}

void appendHidden(TextRange range, const StylingContext& context, AttributeRuns& runs)
{
    if (range.length > 0) {
        runs.push_back({range, hidden(context, slice(context, range))});
    }
}

// Formulas in headings grow with the heading; the table is fixed.
double formulaSize(const MarkdownToken& token, const StylingContext& context)
{
    static constexpr double kScale[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    const double body = EditorFonts::points(context.baseFont);
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() != TK::heading) {
            continue;
        }
        const MarkdownToken heading = *it;
        if (heading.range.contains(token.contentRange.location)) {
            // The length of the first marker serves as the level, held to 1..6 so the table index
            // stays in range. Length 3 with a body size of 16 gives 16 * 1.17 = 18.72; a heading
            // without markers counts as level 1.
            const int level = heading.markerRanges.empty() ? 1 : std::clamp(heading.markerRanges[0].length, 1, 6);
            return body * kScale[level - 1];
        }
    }
    return body;
}

double maximumImageWidth(const StylingContext& context)
{
    const ImageEmbedStyle& style = context.config().imageEmbed;
    if (context.layout) {
        // The padding is taken off both sides: 600 with a padding of 5 leaves 590. A width of zero
        // or less, or one at or above the unreasonable limit, isn't used and the fallback applies.
        const double v = context.layout->containerWidth - 2 * context.layout->lineFragmentPadding;
        if (v > 0 && v < style.unreasonableMaxWidth) {
            return v;
        }
    }
    return style.fallbackMaxWidth;
}

QSizeF displaySize(const QImage& image, double target, const StylingContext& context)
{
    const QSizeF natural = image.deviceIndependentSize();
    // The height follows the width: 800 x 400 with a target of 300 and room for 590 gives k =
    // 0.375 and 300 x 150. A target above the natural width enlarges the picture, up to the room
    // there is. An image without width keeps its size, which avoids a division by zero.
    const double k = natural.width() > 0 ? std::min(maximumImageWidth(context), target) / natural.width() : 1.0;
    return natural * k;
}

// Keeps the source readable and puts the picture under it. The line is fixed at the base line
// height, and the spacing after it reserves the room for the picture. With a line of 20, a gap of
// 8, a picture of 150 and a spacing of 4, the picture's offset is 28 and 162 is reserved after the
// line.
void appendActivePreview(const MarkdownToken& token, TextRange paragraph, const QImage& image, QSizeF size,
                         const StylingContext& context, AttributeRuns& runs)
{
    const ImageEmbedStyle& style = context.config().imageEmbed;
    const double lh = EditorFonts::lineHeight(context.baseFont);
    TextAttributes line;
    line.paragraph = ParagraphGeometry{};
    line.paragraph->spacingBefore = std::max(0.0, style.paragraphSpacing);
    line.paragraph->alignment = ParagraphGeometry::Alignment::left;
    line.paragraph->minimumLineHeight = lh;
    line.paragraph->maximumLineHeight = lh;
    line.paragraph->spacingAfter = std::max(0.0, size.height() + style.imageGap + style.paragraphSpacing);
    runs.push_back({paragraph, line});
    TextAttributes picture;
    picture.renderedImage = image;
    picture.imageBounds = QRectF(0, 0, size.width(), size.height());
    picture.imageIsBlock = true;
    picture.blockOffsetY = style.imageGap + lh;
    runs.push_back({token.range, picture});
    appendMutedMarkers(token.markerRanges, context, runs);
}

std::vector<TextRange> markerVector(const MarkerList& markers)
{
    return {markers.begin(), markers.end()};
}

void appendImageBlock(const MarkdownToken& token, TextRange contentRange, const QString& text, TextRange paragraph,
                      const QImage& image, QSizeF size, QStringList markerTexts, const StylingContext& context,
                      AttributeRuns& runs)
{
    BlockPicture picture;
    picture.prefixEnd = token.range.location;
    picture.contentRange = contentRange;
    picture.markerRanges = markerVector(token.markerRanges);
    // Leading whitespace is counted in this text, which need not be the content itself: image
    // links pass their whole source here.
    picture.text = text;
    picture.imageBounds = QRectF(0, 0, size.width(), size.height());
    picture.paragraphSpacing = context.config().imageEmbed.paragraphSpacing;
    picture.anchorAdvance = size.width();
    picture.lineHeight = size.height();
    picture.image = image;
    picture.paragraph.spacingBefore = std::max(0.0, context.config().imageEmbed.paragraphSpacing);
    picture.paragraph.alignment = ParagraphGeometry::Alignment::left;
    picture.paragraphRange = paragraph;
    picture.markerTexts = std::move(markerTexts);
    appendRenderedBlockRuns(std::move(picture), context, runs);
}

} // namespace

// Draws a picture over a whole paragraph range. The first content character that isn't whitespace
// becomes the anchor and carries the picture; the other content, the markers and the text before
// the token are hidden. Paragraphs in the range without the anchor shrink to almost no height, so
// a formula written over several lines takes little more room than its picture.
void MarkdownStyler::appendRenderedBlockRuns(BlockPicture picture, const StylingContext& context, AttributeRuns& runs)
{
    const double h = EditorFonts::lineHeight(context.baseFont);
    ParagraphGeometry& style = picture.paragraph;
    // The line must hold the picture and never gets lower than the base font's line; the maximum
    // is raised along with the minimum so the two can't cross.
    style.minimumLineHeight = std::max({style.minimumLineHeight, picture.lineHeight, h});
    style.maximumLineHeight = std::max(style.maximumLineHeight, style.minimumLineHeight);
    style.spacingAfter = std::max(style.spacingAfter, picture.paragraphSpacing);
    style.lineBreak = ParagraphGeometry::LineBreak::clipping;
    ParagraphGeometry collapsed;
    collapsed.maximumLineHeight = 1.0;

    int w = 0;
    // For a newline followed by "x^2", w is 1 and the anchor is the x. A surrogate ends the count,
    // as half a pair can't be classified on its own.
    while (w < picture.text.size() && !picture.text[w].isSurrogate() &&
           utf16::isWhitespaceOrNewline(picture.text[w].unicode())) {
        ++w;
    }
    const TextRange content = picture.contentRange;
    // Content that is all whitespace would put the anchor behind its end: {10, 3} with w = 3 gives
    // min(13, 12) = 12, the last character.
    const int anchor = std::min(content.location + w, content.end() - 1);

    const TextRange within = picture.paragraphRange;
    int at = within.location;
    while (at < within.end()) {
        const TextRange paragraph = utf16::paragraphRange(context.text, {at, 0});
        TextAttributes line;
        line.paragraph = paragraph.contains(anchor) ? style : collapsed;
        runs.push_back({paragraph, line});
        // Ends the walk when the paragraph found doesn't get past `at`, which would otherwise
        // repeat forever.
        if (paragraph.end() <= at) {
            break;
        }
        at = paragraph.end();
    }
    // Appended before the anchor run, since with all-whitespace content both cover the anchor
    // character.
    if (w > 0) {
        appendHidden({content.location, w}, context, runs);
    }
    if (anchor >= 0 && anchor < context.text.size()) {
        TextAttributes a;
        a.renderedImage = picture.image;
        a.imageBounds = picture.imageBounds;
        a.imageIsBlock = true;
        a.foreground = clearColor();
        a.font = context.latexMarkerFont;
        // The character's own advance and this kern add up to the picture's advance: 120 wide over
        // a character of 0.5 gives 119.5.
        a.kern = picture.anchorAdvance - EditorFonts::width(context.latexMarkerFont, context.text.mid(anchor, 1));
        a.overlay(picture.extraAttributes);
        runs.push_back({{anchor, 1}, a});
    }
    if (content.end() > anchor + 1) {
        appendHidden({anchor + 1, content.end() - anchor - 1}, context, runs);
    }
    for (size_t i = 0; i < picture.markerRanges.size(); ++i) {
        const TextRange marker = picture.markerRanges[i];
        if (marker.length > 0) {
            const QString measured =
                qsizetype(i) < picture.markerTexts.size() ? picture.markerTexts[qsizetype(i)] : slice(context, marker);
            runs.push_back({marker, hidden(context, measured)});
        }
    }
    // Text in front of the token, such as indentation, would otherwise keep its width beside the
    // picture.
    if (picture.prefixEnd > within.location) {
        appendHidden({within.location, picture.prefixEnd - within.location}, context, runs);
    }
}

AttributeRuns MarkdownStyler::styleBlockLatex(const StylingContext& context)
{
    AttributeRuns runs;
    const auto& latex = context.config().services.latex;
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() != TK::blockLatex) {
            continue;
        }
        // The index in the whole token list, which is what activeTokenIndices is checked against.
        const int i = int(it.index());
        const MarkdownToken token = *it;
        if (!inScope(token, context) || overlapsCode(token, context)) {
            continue;
        }
        // Set before the exits below, so a formula that isn't rendered is still kept out of spell
        // checking.
        runs.push_back({token.range, tokenSpellingOff()});
        const auto paragraph = TokenQueries::soleParagraphRange(token.range, context.text);
        if (!paragraph || !context.inScope(*paragraph)) {
            continue;
        }
        const QString content = slice(context, token.contentRange);
        const QString source = utf16::trimmed(content).toString();
        if (context.activeTokenIndices.contains(i) || source.isEmpty()) {
            appendMutedMarkers(token.markerRanges, context, runs);
            continue;
        }
        const auto result =
            latex ? latex->render(source, formulaSize(token, context), context.config().theme) : std::nullopt;
        if (!result) {
            appendMutedMarkers(token.markerRanges, context, runs);
            continue;
        }
        BlockPicture picture;
        picture.prefixEnd = token.range.location;
        picture.contentRange = token.contentRange;
        picture.markerRanges = markerVector(token.markerRanges);
        // The untrimmed content, because the anchor is found by counting its leading whitespace;
        // `source` would put it on the wrong character.
        picture.text = content;
        picture.imageBounds = QRectF(0, result->baselineOffset, result->size.width(), result->size.height());
        picture.paragraphSpacing = context.config().blockLatex.paragraphSpacing;
        picture.anchorAdvance = std::abs(result->size.width());
        picture.lineHeight = std::abs(result->size.height());
        picture.image = result->image;
        picture.paragraph.spacingBefore = std::max(0.0, context.config().blockLatex.paragraphSpacingBefore);
        picture.paragraph.alignment = ParagraphGeometry::Alignment::center;
        picture.paragraphRange = *paragraph;
        picture.markerTexts = {u"$$"_s, u"$$"_s};
        appendRenderedBlockRuns(std::move(picture), context, runs);
    }
    return runs;
}

AttributeRuns MarkdownStyler::styleInlineLatex(const StylingContext& context)
{
    AttributeRuns runs;
    // Gathered first, because a formula is checked against the tables and quotes of the whole
    // list, wherever they come in it.
    std::vector<TextRange> tables;
    std::vector<TextRange> quotes;
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() == TK::table) {
            tables.push_back((*it).range);
        } else if (it.kind() == TK::blockquote) {
            quotes.push_back((*it).range);
        }
    }
    const auto& latex = context.config().services.latex;
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() != TK::inlineLatex) {
            continue;
        }
        const int i = int(it.index());
        const MarkdownToken token = *it;
        if (!inScope(token, context) || overlapsCode(token, context)) {
            continue;
        }
        // A formula wholly inside a table gets no runs from this pass, not even the spelling one.
        if (std::any_of(tables.begin(), tables.end(), [&](TextRange t) {
                return t.location <= token.range.location && token.range.end() <= t.end();
            })) {
            continue;
        }
        runs.push_back({token.range, tokenSpellingOff()});
        if (!context.inScope(token.range)) {
            continue;
        }
        // Both markers are indexed further down, so a token with fewer than two ends here.
        if (context.activeTokenIndices.contains(i) || token.markerRanges.size() < 2) {
            appendMutedMarkers(token.markerRanges, context, runs);
            continue;
        }
        // A copy, so that a formula in a quote can take the muted colour for both appearances
        // without touching the shared configuration.
        MarkdownEditorTheme theme = context.config().theme;
        if (std::any_of(quotes.begin(), quotes.end(), [&](TextRange q) { return q.contains(token.range.location); })) {
            theme.latexLightModeText = theme.mutedText;
            theme.latexDarkModeText = theme.mutedText;
        }
        const QString content = slice(context, token.contentRange);
        const auto result = latex ? latex->render(content, formulaSize(token, context), theme) : std::nullopt;
        if (!result) {
            appendMutedMarkers(token.markerRanges, context, runs);
            continue;
        }
        const double d1 = EditorFonts::width(context.latexMarkerFont, u"$"_s);
        const double d2 = EditorFonts::width(context.baseFont, u"$"_s);
        const TextRange c = token.contentRange;
        // With content {21, 3}, character 21 carries the picture and 22 to 23 are hidden. Empty
        // content has no character to carry it, so just the markers are hidden.
        if (c.length >= 1) {
            TextAttributes anchor;
            anchor.renderedImage = result->image;
            anchor.imageBounds = QRectF(0, result->baselineOffset, result->size.width(), result->size.height());
            anchor.foreground = clearColor();
            anchor.font = context.latexMarkerFont;
            anchor.kern = result->size.width() - EditorFonts::width(context.latexMarkerFont, content.left(1));
            runs.push_back({{c.location, 1}, anchor});
            appendHidden({c.location + 1, c.length - 1}, context, runs);
        }
        TextAttributes opening;
        opening.font = context.latexMarkerFont;
        opening.foreground = clearColor();
        opening.kern = -d1;
        runs.push_back({token.markerRanges[0], opening});
        TextAttributes closing;
        // No font is set on the closing marker, so its width is measured in the base font (d2) and
        // not in the marker font as for the opening one.
        closing.foreground = clearColor();
        closing.kern = -d2;
        runs.push_back({token.markerRanges[1], closing});
    }
    return runs;
}

AttributeRuns MarkdownStyler::styleImageEmbeds(const StylingContext& context)
{
    AttributeRuns runs;
    const auto& provider = context.config().services.images;
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() != TK::imageEmbed) {
            continue;
        }
        const int i = int(it.index());
        const MarkdownToken token = *it;
        if (!inScope(token, context) || overlapsCode(token, context)) {
            continue;
        }
        const QString name = slice(context, token.contentRange);
        const std::optional<QString> id = context.wikiLinkId ? context.wikiLinkId(token.range) : std::nullopt;
        QString referenceText = name;
        if (id && !id->isEmpty()) {
            TextAttributes link;
            link.nodeLinkId = *id;
            runs.push_back({token.contentRange, link});
            // The id joins the name before parsing, so "cat.png" with the id "42" is parsed as
            // "cat.png|42".
            referenceText += u'|' + *id;
        }
        if (!context.inScope(token.range)) {
            continue;
        }
        const auto reference = ImageEmbedReference::parse(referenceText);
        std::optional<QImage> image;
        if (reference && provider) {
            image = context.imageCache ? context.imageCache->image(*reference, *provider)
                                       : provider->image(reference->request());
        }
        if (!image || image->isNull()) {
            appendMutedMarkers(token.markerRanges, context, runs);
            continue;
        }
        const double natural = image->deviceIndependentSize().width();
        const double minimum = context.config().imageEmbed.minimumWidth;
        // An image exists only if the reference was parsed, so it can be dereferenced here. A
        // requested width of 20 with a minimum of 50 gives 50; zero or no request gives the
        // natural width, which isn't raised to the minimum.
        const double target = reference->requestedWidth && *reference->requestedWidth > 0
                                  ? std::max(*reference->requestedWidth, minimum)
                                  : natural;
        const QSizeF size = displaySize(*image, target, context);
        const auto paragraph = TokenQueries::soleParagraphRange(token.range, context.text);
        // Both layouts set geometry for the entire paragraph, which would also hit the words
        // around an image in running text, so such an image only gets muted markers.
        if (paragraph && context.activeTokenIndices.contains(i)) {
            appendActivePreview(token, *paragraph, *image, size, context, runs);
        } else if (paragraph) {
            appendImageBlock(token, token.contentRange, name, *paragraph, *image, size, {u"![["_s, u"]]"_s}, context,
                             runs);
        } else {
            appendMutedMarkers(token.markerRanges, context, runs);
        }
    }
    return runs;
}

AttributeRuns MarkdownStyler::styleImageLinks(const StylingContext& context)
{
    AttributeRuns runs;
    const auto& provider = context.config().services.images;
    for (auto it = context.tokens().begin(), end = context.tokens().end(); it != end; ++it) {
        if (it.kind() != TK::imageLink) {
            continue;
        }
        const int i = int(it.index());
        const MarkdownToken token = *it;
        if (!inScope(token, context) || overlapsCode(token, context)) {
            continue;
        }
        if (token.markerRanges.size() < 4) {
            appendMutedMarkers(token.markerRanges, context, runs);
            continue;
        }
        // The target lies between the third and fourth markers, hence the check for four. For
        // "![a](b.png)" at 0 the third ends at 5 and the fourth starts at 10, so the target is {5,
        // 5}.
        const TextRange target{token.markerRanges[2].end(),
                               token.markerRanges[3].location - token.markerRanges[2].end()};
        std::optional<QImage> image;
        if (target.length >= 1 && provider) {
            image = provider->image(EmbeddedImageRequest{slice(context, target), std::nullopt, std::nullopt});
        }
        if (!image || image->isNull()) {
            appendMutedMarkers(token.markerRanges, context, runs);
            continue;
        }
        const double natural = image->deviceIndependentSize().width();
        // Here the natural width too is raised to the minimum, unlike for embeds.
        const QSizeF size = displaySize(*image, std::max(natural, context.config().imageEmbed.minimumWidth), context);
        const auto paragraph = TokenQueries::soleParagraphRange(token.range, context.text);
        if (paragraph && context.activeTokenIndices.contains(i)) {
            appendActivePreview(token, *paragraph, *image, size, context, runs);
        } else if (paragraph) {
            appendImageBlock(token, token.contentRange, slice(context, token.range), *paragraph, *image, size,
                             {u"!["_s, u"]"_s, u"("_s, u")"_s}, context, runs);
            // The target is neither content nor marker, so appendImageBlock doesn't hide it and it
            // is hidden here.
            appendHidden(target, context, runs);
        } else {
            appendMutedMarkers(token.markerRanges, context, runs);
        }
    }
    return runs;
}

} // namespace velmomarkdown
