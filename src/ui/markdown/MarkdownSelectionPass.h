#pragma once

#include "velmomarkdown/MarkdownToken.h"

namespace velm {

class MarkdownEditorCoordinator;

/// What follows a caret move: the markers the caret reveals (restyled only
/// when they change), a left wiki link's current name, spelling help off
/// inside code and links, and the inline selection the owner previews.
/// Main thread only.
class MarkdownSelectionPass {
public:
    explicit MarkdownSelectionPass(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    void run();
    void updateSpellingSuppression(int caret);

private:
    /// The wiki link's shown name becomes its note's current title; true when it changed.
    bool refreshLinkName(const velmomarkdown::MarkdownToken& token, int caret);
    /// No wiki link or embedded image is active any more.
    void clearInlineSelection();
    void updateInlineSelection(int caret, bool fromKey);

    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
