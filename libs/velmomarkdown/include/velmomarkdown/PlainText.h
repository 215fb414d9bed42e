#pragma once

#include <QString>
#include <QStringView>

namespace velmomarkdown {

/// Markdown as its reader sees it, for one-line previews. Pure; any thread.
namespace PlainText {

/// One line without its inline syntax: emphasis, strikethrough, highlight
/// and code markers left out, links and wiki links as their names, images
/// as their alt text, formulas as written between their dollar signs,
/// escapes as the escaped character, image embeds left out.
QString inlineText(QStringView line);

/// One line without its block markers too: heading hashes, quote marks,
/// bullet, number and task-box markers.
QString line(QStringView line);

} // namespace PlainText

} // namespace velmomarkdown
