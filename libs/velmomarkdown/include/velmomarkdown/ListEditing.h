#pragma once

#include "velmomarkdown/EditTarget.h"
#include "velmomarkdown/EditorStyles.h"
#include "velmomarkdown/MarkdownToken.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmomarkdown {

/// The typing helpers, run on each proposed edit before the view applies it:
/// list and quote continuation on Return, the closing code fence, Tab
/// indentation of list items, bracket pairs, wiki-link brackets, the "->"
/// arrow, keeping text off the line of a block formula or an image embed,
/// and the paste helpers. Main thread only, like the view; the patterns are
/// compiled once and shared.
namespace ListEditing {

/// The typing rules for replacing `range` with `replacement`. True lets the
/// view apply the edit as usual; false means a rule handled it (the typed
/// text is swallowed). `lists` is the editor's list style (Return, Tab and
/// pairs follow it; the Tab depth limit is always the default's).
bool handleListEditing(EditTarget& target, TextRange range, const std::optional<QString>& replacement,
                       const ListStyle& lists = ListStyle{});

/// Text typed right at the start or the end of one of `blockTokens` goes onto
/// the neighbouring line, so the block stays alone on its line. True when it
/// performed the edit.
bool insertAroundBlockToken(EditTarget& target, TextRange range, const std::optional<QString>& replacement,
                            const MarkdownTokens& blockTokens);

/// A multi-line paste into a quoted line: every pasted line gets the quote's prefix.
QString continueQuoteForPaste(const QString& pasted, QStringView text, int location);
/// A multi-line paste into a list item: every pasted line gets the item's
/// indentation, marker and one space.
QString continueListForPaste(const QString& pasted, QStringView text, int location);
/// The clean-up of pasted plain text: leading bullets ("•", "‣", "◦", "·"
/// followed by a blank) become "- ", runs of three or more line feeds
/// become one empty line, and blank lines at both ends go; the blanks of
/// the first and last lines that hold text stay. Whitespace alone gives "".
QString normalizedPastedText(const QString& pasted);

/// A programmatic replacement of the clamped range, when the target allows
/// it. Moves no selection.
void replaceText(EditTarget& target, int location, int length, const QString& string);
/// Whether Tab on `lineText` indents it as a list item (a list marker, or a
/// dash that starts one), rather than being an ordinary Tab.
bool isIndentableListLine(QStringView lineText);
/// Tabs count one level each, spaces one level per two.
int indentLevel(QStringView leadingWhitespace);
/// Replaces the range with `opening` + `closing`, the caret after `opening`.
/// Returns false (handled).
bool insertPair(const QString& opening, const QString& closing, int location, int length, EditTarget& target);
/// Deletes the first `prefixLength` units of the line (never its line
/// break), the caret at the line start. Returns false (handled).
bool removeLinePrefix(EditTarget& target, int lineStart, int lineLength, int prefixLength);
/// Whether `location` lies inside the text and "```" follows somewhere after it.
bool hasFence(int location, QStringView text);

} // namespace ListEditing

} // namespace velmomarkdown
