#pragma once

#include "velmomarkdown/MarkdownToken.h"
#include "velmomarkdown/TextRange.h"

#include <optional>
#include <vector>

namespace velmomarkdown {

enum class EmphasisKind { italic, bold, boldItalic };

/// One inline construct, with ranges relative to the parsed text. The fields
/// a kind uses:
/// - text: range
/// - code: range (with the backtick runs), content (trimmed code)
/// - emphasis: emphasis, range, markers (opening and closing delimiters), children
/// - link: range, content (the label), url, markers (4), children (the parsed label)
/// - image: range, content (the alt text), url, markers (4)
/// - wikiLink: range, content (the name), id (after the first "|", if any), markers (2)
/// - imageEmbed: range, content (the target), markers (2)
/// - strikethrough, highlight: range, markers (2), children (the parsed content)
/// - inlineLatex: range, content (the formula), markers (2)
/// - escape: range (both units), content (the escaped unit), markers (the backslash)
struct InlineNode {
    enum class Kind { text, code, emphasis, link, image, wikiLink, imageEmbed, strikethrough, highlight, inlineLatex, escape };

    Kind kind = Kind::text;
    EmphasisKind emphasis = EmphasisKind::italic;
    TextRange range;
    TextRange content;
    TextRange url;
    std::optional<TextRange> id;
    std::vector<TextRange> markers;
    std::vector<InlineNode> children;

    /// A copy with every location moved by `delta` (an absent id stays absent).
    InlineNode offset(int delta) const;

    friend bool operator==(const InlineNode&, const InlineNode&) = default;
};

std::vector<InlineNode> offsetNodes(const std::vector<InlineNode>& nodes, int delta);

} // namespace velmomarkdown
