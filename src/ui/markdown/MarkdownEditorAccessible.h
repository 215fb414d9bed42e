#pragma once

#include "ui/markdown/MarkdownRenderedText.h"

#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <QTextDocument>

#include <optional>
#include <vector>

namespace velm {

class MarkdownTextEdit;

/// The Markdown editor as screen readers see it: a multi-line text whose
/// characters are the rendered text (hidden syntax left out, bullets, task
/// boxes and tables as they read, see MarkdownRenderedText), caret and
/// selection offsets in that text, one link child per link shown,
/// named by its text, described by its address and opened by its action,
/// after the links one check-box child per task box shown
/// (MarkdownTaskAccessible), then one table child per table shown
/// (MarkdownTableAccessible). Text set, inserted or deleted through its
/// editable-text interface goes through the editor's own edit path, as
/// typing does: the editing rules, the undo history and the saved text see it.
/// The text is built when first asked for after a change, for a window
/// around the caret, so a huge note costs what a small one does.
///
/// Qt 6.4's AT-SPI bridge carries no Hypertext interface (it has no
/// interface type to ask an object for one): the link children implement
/// QAccessibleHyperlinkInterface for bridges that read it, and are found by
/// role and name meanwhile, each at its own extents.
class MarkdownEditorAccessible : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit MarkdownEditorAccessible(MarkdownTextEdit* edit);
    ~MarkdownEditorAccessible() override;

    /// Registers the interface for the editor's class (once).
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    /// Named by the editor's own name or its host's, never its placeholder
    /// (which describes it).
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    using QAccessibleWidget::text;

    // QAccessibleEditableTextInterface, offsets in the rendered text
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    /// The rendered text now (built if stale); for tests and the links.
    const MarkdownRenderedText& rendered() const;
    MarkdownTextEdit* edit() const;

private:
    int widgetChildCount() const;
    void dropLinks() const;
    /// Deletes the task children whose box is gone or left the window.
    void pruneTasks() const;
    void dropTasks() const;
    void dropTables() const;
    void notifyTaskStates() const;

    QObject m_watch; ///< context of the document's connections
    mutable QPointer<QTextDocument> m_document;
    mutable std::optional<MarkdownRenderedText> m_rendered;
    mutable std::vector<QAccessible::Id> m_links;
    /// Live task children, in no order: each follows its own box.
    mutable std::vector<QAccessible::Id> m_tasks;
    mutable std::vector<QAccessible::Id> m_tables; ///< by table; 0 until asked for
};

} // namespace velm
