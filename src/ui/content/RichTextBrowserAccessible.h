#pragma once

#include <QAccessibleWidget>

class QTextBrowser;

namespace velm {

/// A content view's read-only browser as screen readers see it: a
/// multi-line, selectable text whose characters report where they are drawn
/// on screen, inside code blocks and tables too (Qt's own interface places
/// a block inside a frame or a table cell as if it sat at the document's
/// corner). Registered for browsers named "RichTextBrowser". Main thread
/// only.
class RichTextBrowserAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit RichTextBrowserAccessible(QTextBrowser* browser);

    /// Registers the interface (once).
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface, offsets in the document's characters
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

private:
    QTextBrowser* browser() const;
};

} // namespace velm
