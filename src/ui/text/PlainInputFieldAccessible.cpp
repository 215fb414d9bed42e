/*
 * Answers assistive tools about the line edit through Qt's accessibility interfaces. After
 * install(), Qt asks the factory for an interface to an object, and that interface reads the live
 * widget and keeps no copy of the text. Reading goes through shownText(), so lengths, ranges and
 * rectangles agree with one another and a masked text stays masked. Changes to the text go through
 * edit(), which selects the range and then inserts or deletes as a user would.
 */
#include "ui/text/PlainInputFieldAccessible.h"

#include "ui/text/PlainInputField.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace velm {

namespace {

// Qt offers the class name of an object and then those of its base classes, so a subclass of the
// field is served too. Null means "not ours" and lets another factory try.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(PlainInputField::staticMetaObject.className()))
        return new PlainInputFieldAccessible(static_cast<QLineEdit*>(object));
    return nullptr;
}

} // namespace

PlainInputFieldAccessible::PlainInputFieldAccessible(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
}

void PlainInputFieldAccessible::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&factory);
}

QLineEdit* PlainInputFieldAccessible::field() const
{
    return static_cast<QLineEdit*>(widget());
}

QString PlainInputFieldAccessible::shownText() const
{
    // In password mode displayText() gives one mask character per character, in NoEcho mode
    // nothing at all.
    return field()->echoMode() == QLineEdit::Normal ? field()->text() : field()->displayText();
}

QString PlainInputFieldAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Value: return shownText();
    case QAccessible::Name: {
        const QString name = QAccessibleWidget::text(t);
        // The owners draw their label beside the field; the placeholder
        // says what goes in when there is none.
        return name.isEmpty() ? field()->placeholderText() : name;
    }
    default: return QAccessibleWidget::text(t);
    }
}

void PlainInputFieldAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // The range covers the real text: in NoEcho mode the shown text is empty, and its length would
    // leave the old text in place.
    edit(0, int(field()->text().size()), text);
}

QAccessible::State PlainInputFieldAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !field()->isReadOnly();
    s.readOnly = field()->isReadOnly();
    s.passwordEdit = field()->echoMode() != QLineEdit::Normal;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

void* PlainInputFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The casts matter: the bases sit at different addresses within the object, and a bare `this`
    // turned into void* could point to the wrong one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void PlainInputFieldAccessible::edit(int startOffset, int endOffset, const QString& text)
{
    QLineEdit* line = field();
    if (line->isReadOnly())
        return;
    const int length = int(line->text().size());
    // Offsets may come reversed or out of range: on "hello", (7, 2) becomes 2 to 5 and covers
    // "llo". With start equal to end, moving the caret also drops an old selection, which insert()
    // would otherwise replace.
    const int start = std::clamp(std::min(startOffset, endOffset), 0, length);
    const int end = std::clamp(std::max(startOffset, endOffset), 0, length);
    // insert() and del() are the editing paths of typing and pasting: they
    // pass the validator, keep undo and emit textEdited.
    if (start == end)
        line->setCursorPosition(start);
    else
        line->setSelection(start, end - start);
    if (text.isEmpty()) {
        // Without a selection del() would remove the character after the caret.
        if (start != end)
            line->del();
        return;
    }
    line->insert(text);
}

void PlainInputFieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, index 0; other indexes get the empty range 0, 0.
    if (selectionIndex != 0 || !field()->hasSelectedText())
        return;
    *startOffset = field()->selectionStart();
    *endOffset = field()->selectionEnd();
}

int PlainInputFieldAccessible::selectionCount() const
{
    return field()->hasSelectedText() ? 1 : 0;
}

void PlainInputFieldAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PlainInputFieldAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        field()->deselect();
}

void PlainInputFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // A reversed range gives a negative length, which QLineEdit accepts: 5 to 2 selects 2 to 5
    // with the caret at 2.
    if (selectionIndex == 0)
        field()->setSelection(startOffset, endOffset - startOffset);
}

int PlainInputFieldAccessible::cursorPosition() const
{
    return field()->cursorPosition();
}

void PlainInputFieldAccessible::setCursorPosition(int position)
{
    field()->setCursorPosition(position);
}

QString PlainInputFieldAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return {};
    return shownText().mid(startOffset, endOffset - startOffset);
}

int PlainInputFieldAccessible::characterCount() const
{
    return int(shownText().size());
}

QRect PlainInputFieldAccessible::characterRect(int offset) const
{
    // Measured from the start of the text; a scrolled long text is off by
    // the scroll, which QLineEdit does not expose.
    const QString shown = shownText();
    if (offset < 0 || offset >= shown.size())
        return {};
    const QFontMetrics metrics = field()->fontMetrics();
    const QRect contents = field()->contentsRect().marginsRemoved(field()->textMargins());
    const int x = contents.left() + metrics.horizontalAdvance(shown.left(offset));
    const int width = metrics.horizontalAdvance(shown.at(offset));
    // Centred: with 30 px of contents and a 16 px font the character starts 7 px down.
    const int top = contents.top() + (contents.height() - metrics.height()) / 2;
    return QRect(field()->mapToGlobal(QPoint(x, top)), QSize(width, metrics.height()));
}

int PlainInputFieldAccessible::offsetAtPoint(const QPoint& point) const
{
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void PlainInputFieldAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The line edit scrolls to keep its caret in view; the last call leaves the caret at
    // startIndex.
    field()->setCursorPosition(endIndex);
    field()->setCursorPosition(startIndex);
}

QString PlainInputFieldAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

void PlainInputFieldAccessible::deleteText(int startOffset, int endOffset)
{
    edit(startOffset, endOffset, {});
}

void PlainInputFieldAccessible::insertText(int offset, const QString& text)
{
    edit(offset, offset, text);
}

void PlainInputFieldAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    edit(startOffset, endOffset, text);
}

} // namespace velm
