#pragma once

#include "velmomarkdown/InlineNode.h"

#include <QStringView>

namespace velmomarkdown {

/// The editor's inline dialect: code spans, escapes, links, images, wiki links,
/// image embeds, strikethrough, highlight, inline LaTeX and "*"/"_" emphasis
/// (CommonMark flanking and rule of three, pairs on one line, up to three
/// delimiters per pair). Pure; any thread. Every pass is a forward scan, so a
/// block of unbalanced delimiters costs time in proportion to its length.
namespace InlineParser {

/// The nodes of `text` in location order; empty text gives none.
std::vector<InlineNode> parse(QStringView text);

/// Appends the tokens of the node and its descendants, parents first.
void appendTokens(const InlineNode& node, MarkdownTokens& tokens);

/// The LaTeX acceptance test on the text between two dollar signs.
bool looksLikeLatex(QStringView content);

} // namespace InlineParser

} // namespace velmomarkdown
