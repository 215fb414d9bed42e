#pragma once

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace velm {

/// What the editor's text widget hands to its coordinator before Qt's own
/// handling: every key, input-method event and insertion of data, so that
/// each user edit passes the editing rules and the editor's own undo
/// history first. Main thread only.
class MarkdownEditDelegate {
public:
    virtual ~MarkdownEditDelegate() = default;
    /// True when the key was consumed.
    virtual bool keyPress(QKeyEvent* event) = 0;
    /// True when the event was consumed.
    virtual bool inputMethod(QInputMethodEvent* event) = 0;
    virtual void insertMimeData(const QMimeData* source) = 0;
    /// Whether a paste of `source` would insert anything; looks at types and
    /// names only.
    virtual bool canInsertMimeData(const QMimeData* source) const = 0;
};

} // namespace velm
