/*
 * Turns parsed inline nodes into attribute runs in two recursive walks over the same kind of tree.
 * styleInlines adds fonts, colours, link targets and muted markers; hideInlineMarkers adds the
 * hidden look to markers the caret does not touch. Both append to the caller's runs, a parent's
 * before its children's, and skip a node together with its subtree when its range misses the
 * scope. The caret test in AstStylerContext chooses between the visible and the hidden look, so
 * the two walks agree only when given the same caret.
 */
#include "AstStylerContext.h"

#include "velmomarkdown/EditorFonts.h"

#include <QUrl>

namespace velmomarkdown::AstPasses {

using namespace Qt::StringLiterals;

namespace {

using Kind = InlineNode::Kind;

void add(AttributeRuns& runs, TextRange range, TextAttributes attributes)
{
    runs.push_back({range, std::move(attributes)});
}

TextAttributes spellingOff()
{
    TextAttributes a;
    a.spellingState = 0;
    return a;
}

// Between the end of the opening delimiter and the start of the closing one.
TextRange delimitedContent(const InlineNode& node)
{
    // Without a pair of markers there is nothing to cut off, so the whole node counts as content.
    if (node.markers.size() < 2) {
        return node.range;
    }
    // For "**ab**" at 0 the markers are {0,2} and {4,2}, which gives {2,2}. The max keeps the
    // length from going negative should the second marker start before the first one ends.
    const int start = node.markers[0].end();
    return {start, std::max(0, node.markers[1].location - start)};
}

void addMarkers(const InlineNode& node, const TextAttributes& attributes, AttributeRuns& runs)
{
    for (const TextRange& marker : node.markers) {
        add(runs, marker, attributes);
    }
}

void styleCode(const InlineNode& node, const AstStylerContext& ctx, AttributeRuns& runs)
{
    TextAttributes content;
    content.font = ctx.codeFont;
    content.background = ctx.codeBackground;
    add(runs, node.content, content);
    add(runs, node.range, spellingOff());
    TextAttributes marker;
    // Both looks of the backticks are settled here, which is why hideInlineMarkers passes over
    // code nodes.
    if (ctx.caretTouches(node.range)) {
        marker.foreground = ctx.theme().mutedText;
        marker.font = ctx.codeFont;
    } else {
        marker.foreground = ctx.theme().mutedText.withAlpha(ctx.config->markers.inlineCodeMarkerAlpha);
        marker.font = ctx.inlineMarkerFont;
    }
    // The markers are the gaps between the node and its content: "`ab`" at 10 has range {10,4} and
    // content {11,2}, so the runs are {10,1} and {13,1}. Wider delimiters work the same way.
    add(runs, {node.range.location, node.content.location - node.range.location}, marker);
    add(runs, {node.content.end(), node.range.end() - node.content.end()}, marker);
}

void styleLink(const InlineNode& node, const QFont& font, const AstStylerContext& ctx, AttributeRuns& runs)
{
    add(runs, node.range, spellingOff());
    QString address = ctx.text.sliced(node.url.location, node.url.length).toString();
    // A bare host gets https; a mail address keeps its own scheme.
    if (!address.contains(u"://") && !address.startsWith(u"mailto:", Qt::CaseInsensitive)) {
        address.prepend(u"https://"_s);
    }
    // Strict parsing rejects a malformed address instead of repairing it. The label then gets no
    // run of its own, but the markers and children below are still styled.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid()) {
        TextAttributes label;
        // While the caret touches the link its label gets colour only, with neither link target
        // nor underline.
        if (ctx.caretTouches(node.range)) {
            label.foreground = ctx.theme().link.withAlpha(ctx.config->link.activeLinkAlpha);
        } else {
            label.link = url.toString(QUrl::FullyEncoded);
            label.underline = 1;
            label.foreground = ctx.theme().link;
        }
        add(runs, node.content, label);
    }
    addMarkers(node, mutedMarker(ctx), runs);
    styleInlines(node.children, font, ctx, runs);
}

void styleWikiLink(const InlineNode& node, const AstStylerContext& ctx, AttributeRuns& runs)
{
    add(runs, node.range, spellingOff());
    // The pointer is followed unconditionally, so a context must always point at a lookup, though
    // that lookup itself may be empty.
    const std::optional<QString> id = (*ctx.wikiLinkId) ? (*ctx.wikiLinkId)(node.range) : std::nullopt;
    const QString name = ctx.text.sliced(node.content.location, node.content.length).toString();
    TextAttributes a;
    // The id is attached whether or not the caret touches the link, so it stays on the name during
    // editing.
    if (id) {
        a.nodeLinkId = *id;
    }
    if (!ctx.caretTouches(node.range)) {
        const auto& resolver = ctx.config->services.wikiLinks;
        // The id wins over the name as the key to resolve. With no resolver, or with a target that
        // does not exist, the name takes the disabled colour instead of a link.
        const auto resolution = resolver ? resolver->resolve(id.value_or(name), node.content) : std::nullopt;
        if (resolution && resolution->exists) {
            a.link = id.value_or(name);
        } else {
            a.foreground = ctx.theme().disabledText;
        }
    }
    // A link without an id under the caret has nothing to set, so no empty run is added.
    if (!a.empty()) {
        add(runs, node.content, a);
    }
    addMarkers(node, mutedMarker(ctx), runs);
}

} // namespace

void styleInlines(const std::vector<InlineNode>& nodes, const QFont& font, const AstStylerContext& ctx,
                  AttributeRuns& runs)
{
    for (const InlineNode& node : nodes) {
        // A node's runs lie within its range: one outside the scope would be
        // cut away, and a paragraph of thousands of links costs a frame or more.
        if (!ctx.inScope(node.range)) {
            continue;
        }
        switch (node.kind) {
        case Kind::code: styleCode(node, ctx, runs); break;
        case Kind::emphasis: {
            // Testing for "not the other one" makes any emphasis kind besides plain italic and
            // plain bold come out as both.
            const bool bold = node.emphasis != EmphasisKind::italic;
            const bool italic = node.emphasis != EmphasisKind::bold;
            const QFont emphasised = EditorFonts::addingTraits(font, bold, italic);
            TextAttributes content;
            content.font = emphasised;
            add(runs, delimitedContent(node), content);
            if (ctx.caretTouches(node.range)) {
                addMarkers(node, mutedMarker(ctx), runs);
            }
            // Children start from the emphasised font, not the outer one, so italic text nested in
            // bold keeps the bold trait.
            styleInlines(node.children, emphasised, ctx, runs);
            break;
        }
        case Kind::link: styleLink(node, font, ctx, runs); break;
        case Kind::wikiLink: styleWikiLink(node, ctx, runs); break;
        case Kind::strikethrough:
        case Kind::highlight: {
            TextAttributes content;
            if (node.kind == Kind::strikethrough) {
                content.strikethrough = 1;
                content.strikethroughColor = ctx.theme().strikethroughColor;
            } else {
                content.background = ctx.theme().highlightColor;
            }
            add(runs, delimitedContent(node), content);
            if (ctx.caretTouches(node.range)) {
                addMarkers(node, mutedMarker(ctx), runs);
            }
            styleInlines(node.children, font, ctx, runs);
            break;
        }
        case Kind::text:
        case Kind::image:
        case Kind::imageEmbed:
        case Kind::inlineLatex:
        case Kind::escape: break;
        }
    }
}

void hideInlineMarkers(const std::vector<InlineNode>& nodes, const AstStylerContext& ctx, bool insideActive,
                       AttributeRuns& runs)
{
    for (const InlineNode& node : nodes) {
        if (!ctx.inScope(node.range)) {
            continue;
        }
        const bool active = ctx.caretTouches(node.range);
        switch (node.kind) {
        case Kind::emphasis:
        case Kind::strikethrough:
        case Kind::highlight:
        case Kind::link:
            // Once insideActive is true no case below adds a run, so with the caret anywhere in
            // "**a *b***" the inner asterisks stay visible too.
            if (insideActive || active) {
                hideInlineMarkers(node.children, ctx, true, runs);
                break;
            }
            addMarkers(node, hiddenMarker(ctx), runs);
            // A link with four markers also hides everything from the third to the fourth. For
            // "[a](b)" at 0, with those markers at 3 and 5, the run is {3,3}, covering "(b)".
            if (node.kind == Kind::link && node.markers.size() > 3) {
                TextAttributes address;
                address.font = ctx.inlineMarkerFont;
                address.foreground = clearColor();
                add(runs, {node.markers[2].location, node.markers[3].end() - node.markers[2].location}, address);
            }
            hideInlineMarkers(node.children, ctx, false, runs);
            break;
        case Kind::image:
        case Kind::wikiLink:
            if (!insideActive && !active) {
                addMarkers(node, hiddenMarker(ctx), runs);
            }
            break;
        case Kind::escape:
            // Only the first marker of an escape is hidden, and the list may be empty, so it is
            // checked before being indexed.
            if (!insideActive && !active && !node.markers.empty()) {
                add(runs, node.markers[0], hiddenMarker(ctx));
            }
            break;
        case Kind::text:
        case Kind::code:
        case Kind::imageEmbed:
        case Kind::inlineLatex: break;
        }
    }
}

} // namespace velmomarkdown::AstPasses
