#pragma once

#include <QAccessibleInterface>
#include <QTextCursor>

namespace velm {

class MarkdownEditorAccessible;

/// One task box of the Markdown editor as a screen reader sees it: a check
/// box named by the task's text, checked as its Markdown says, ticked by its
/// action as a click on the box ticks it. It follows its box through edits
/// (a cursor at the box's "[") and reads everything from the document when
/// asked, so it never shows a stale state; once its box is gone it is no
/// longer valid, and the editor's interface deletes it. Main thread only.
class MarkdownTaskAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MarkdownTaskAccessible(MarkdownEditorAccessible* editor, int boxStart);

    /// The document position of the box's "[" now; -1 once it is gone.
    int boxStart() const;
    /// Whether the Markdown says the box is ticked.
    bool isChecked() const;
    /// Tells the screen reader when the box was ticked or cleared since it
    /// was last told (a toggle, an undo, typing).
    void notifyIfCheckedChanged();

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    MarkdownEditorAccessible* m_editor;
    QTextCursor m_box;
    bool m_toldChecked = false;
};

} // namespace velm
