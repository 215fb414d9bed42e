#pragma once

class QInputMethodEvent;
class QKeyEvent;

namespace velm {

class MarkdownEditorCoordinator;

/// The editor's keys and input-method commits, turned into user edits: the
/// undo keys, cut and paste, the mention list's and the inline preview's
/// keys, list indentation, and deletion by code point. Main thread only.
class MarkdownEditorKeys {
public:
    explicit MarkdownEditorKeys(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    /// True when the key was consumed.
    bool keyPress(QKeyEvent* event);
    /// True when the event was consumed.
    bool inputMethod(QInputMethodEvent* event);

private:
    /// Takes one indent off the caret's line; true when the key is spent.
    bool outdentLine();
    /// Left or Right at a break that stands for nothing: the caret (or the
    /// selection's end) goes past it and the character beyond. False where
    /// there is none.
    bool stepOverEmptyBreak(bool forward, bool extend);

    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
