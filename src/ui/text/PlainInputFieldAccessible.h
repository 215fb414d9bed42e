#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace velm {

class PlainInputField;

/// The accessible line edit of a PlainInputField. Assistive technologies
/// that set or edit the text go through the same editing calls as typing
/// (so `textEdited`, and with it the field's `valueChanged`, fires), not
/// through QLineEdit::setText, which is reserved for the model's text and
/// would leave the owner's binding unaware of the change.
class PlainInputFieldAccessible : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface {
public:
    explicit PlainInputFieldAccessible(QLineEdit* field);

    /// Installs the factory that hands this interface out (once). The text
    /// layer lies below the kit, so its field has a factory of its own.
    static void install();

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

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

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* field() const;
    /// The text as shown: the dots of a password, the text otherwise.
    QString shownText() const;
    /// Replaces [start, end) as a user's edit would; nothing when read-only.
    void edit(int startOffset, int endOffset, const QString& text);
};

} // namespace velm
