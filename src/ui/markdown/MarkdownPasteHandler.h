#pragma once

#include "velmomarkdown/TextRange.h"

class QMimeData;

namespace velm {

class MarkdownEditorCoordinator;

/// Pasted and dropped data as user edits: a picture through the owner, an
/// HTML table as a Markdown one, text with its list continued, a text
/// file's contents; a move within the editor as one undo step. Main thread
/// only.
class MarkdownPasteHandler {
public:
    explicit MarkdownPasteHandler(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    void insertMimeData(const QMimeData* source);
    /// Whether a paste of `source` would insert anything; looks at types and names only.
    static bool canInsert(const MarkdownEditorCoordinator& editor, const QMimeData* source);
    bool moveMimeData(const QMimeData* source, velmomarkdown::TextRange from, int to);

private:
    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
