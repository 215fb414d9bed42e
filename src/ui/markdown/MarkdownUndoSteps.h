#pragma once

#include "ui/markdown/ReplaceTextCommand.h"

#include "velmomarkdown/TextRange.h"

#include <QString>

namespace velm {

class MarkdownEditorCoordinator;

/// Edits as steps of the shown document's undo history: each replacement
/// with the text and the hidden link ids it removed, an edit Qt made on its
/// own, and a step undone or redone written back with its link ids. Main
/// thread only.
class MarkdownUndoSteps {
public:
    explicit MarkdownUndoSteps(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    /// Replaces `range` and records it: into the edit being collected, else
    /// onto the history.
    void push(velmomarkdown::TextRange range, const QString& replacement);
    /// Takes the difference between the document and the shown text (an
    /// edit Qt made on its own) into the history and runs the passes.
    void takeOutsideEdit();

private:
    static ReplaceTextCommand::Apply applier(MarkdownEditorCoordinator& editor);
    ReplaceTextCommand::LinkIds apply(velmomarkdown::TextRange range, const QString& replacement,
                                      velmomarkdown::TextRange selection, const ReplaceTextCommand::LinkIds& ids);
    ReplaceTextCommand::LinkIds linkIdsIn(velmomarkdown::TextRange range) const;

    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
