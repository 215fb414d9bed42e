#pragma once

#include "velmomarkdown/MarkdownToken.h"

#include <QString>

#include <initializer_list>
#include <optional>

namespace velm {

class MarkdownEditorCoordinator;

/// The formatting commands: each rewrites the Markdown source around the
/// selection as one named undo step and sets the selection that follows.
/// Main thread only.
namespace MarkdownCommands {

void applyHeading(MarkdownEditorCoordinator& editor, int level);
void applyLinePrefix(MarkdownEditorCoordinator& editor, const QString& marker);
void insertTaskItem(MarkdownEditorCoordinator& editor);
void toggleTaskAtCaret(MarkdownEditorCoordinator& editor);
void toggleBold(MarkdownEditorCoordinator& editor);
void toggleItalic(MarkdownEditorCoordinator& editor);
void toggleHighlight(MarkdownEditorCoordinator& editor);
void toggleStrikethrough(MarkdownEditorCoordinator& editor);
void toggleInlineCode(MarkdownEditorCoordinator& editor);
void toggleBlockquote(MarkdownEditorCoordinator& editor);
void insertLink(MarkdownEditorCoordinator& editor, const QString& address);
void insertImage(MarkdownEditorCoordinator& editor, const QString& address);
void insertCodeBlock(MarkdownEditorCoordinator& editor);
void insertHorizontalRule(MarkdownEditorCoordinator& editor);

/// The first token of one of `kinds` whose range holds the whole selection.
std::optional<velmomarkdown::MarkdownToken> enclosingToken(MarkdownEditorCoordinator& editor,
                                                           std::initializer_list<velmomarkdown::MarkdownTokenKind> kinds);

} // namespace MarkdownCommands

} // namespace velm
