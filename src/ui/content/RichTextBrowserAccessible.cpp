/*
 * Answers a screen reader's questions about a browser's text straight from the browser's document,
 * cursor and scroll bars, so nothing is cached that could go stale. A factory registered with Qt
 * hands out this interface for browsers with the matching object name, and interface_cast then
 * exposes its text half. Every offset is a cursor position in the document, and the methods that
 * move the cursor or cut out text clamp theirs to characterCount. Changes to the selection work on
 * a copy of the browser's cursor, which counts only once it is set back.
 */
#include "ui/content/RichTextBrowserAccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace velm {

namespace {

constexpr const char* kBrowserName = "RichTextBrowser";

QAccessibleInterface* richTextBrowserFactory(const QString&, QObject* object)
{
    auto* browser = qobject_cast<QTextBrowser*>(object);
    if (browser && browser->objectName() == QLatin1String(kBrowserName))
        return new RichTextBrowserAccessible(browser);
    // Null tells Qt that this factory does not serve the object, so browsers of other names keep
    // the interface Qt would give them.
    return nullptr;
}

} // namespace

RichTextBrowserAccessible::RichTextBrowserAccessible(QTextBrowser* browser)
    : QAccessibleWidget(browser, QAccessible::EditableText)
{
}

// Each ContentBrowser constructor calls this, so the flag lets the first call alone register the
// factory.
void RichTextBrowserAccessible::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&richTextBrowserFactory);
}

QTextBrowser* RichTextBrowserAccessible::browser() const
{
    // The static cast holds because the constructor accepts nothing but a QTextBrowser.
    return static_cast<QTextBrowser*>(widget());
}

void* RichTextBrowserAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast comes before the conversion to void*: the text interface is a second base class, so
    // its address differs from that of the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State RichTextBrowserAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The role given to the base class is EditableText, so this flag is what tells a reader that
    // the text cannot be changed.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void RichTextBrowserAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = browser()->textCursor();
    // The start is the smaller offset even when the user dragged backwards. Any other index, or no
    // selection, leaves both at 0.
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int RichTextBrowserAccessible::selectionCount() const
{
    return browser()->textCursor().hasSelection() ? 1 : 0;
}

void RichTextBrowserAccessible::addSelection(int startOffset, int endOffset)
{
    // The browser holds a single selection, so adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void RichTextBrowserAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = browser()->textCursor();
    cursor.clearSelection();
    browser()->setTextCursor(cursor);
}

void RichTextBrowserAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int last = characterCount();
    QTextCursor cursor = browser()->textCursor();
    // The first move takes the anchor along and the second leaves it behind, so the caret ends at
    // endOffset, even when that lies before startOffset.
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    browser()->setTextCursor(cursor);
}

int RichTextBrowserAccessible::cursorPosition() const
{
    return browser()->textCursor().position();
}

void RichTextBrowserAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = browser()->textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    browser()->setTextCursor(cursor);
}

QString RichTextBrowserAccessible::text(int startOffset, int endOffset) const
{
    const int last = characterCount();
    startOffset = std::clamp(startOffset, 0, last);
    // Clamping the end to the start turns a reversed range into an empty one: 7 to 3 in ten
    // characters becomes 7 to 7.
    endOffset = std::clamp(endOffset, startOffset, last);
    QTextCursor cursor(browser()->document());
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    // Paragraph and line separators read as the new lines they are.
    QString text = cursor.selectedText();
    // Each separator is swapped for exactly one character, so places in the string still match
    // document offsets.
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return text;
}

int RichTextBrowserAccessible::characterCount() const
{
    // The document's last position is its closing separator.
    return std::max(0, browser()->document()->characterCount() - 1);
}

QRect RichTextBrowserAccessible::characterRect(int offset) const
{
    QTextDocument* document = browser()->document();
    const QTextBlock block = document->findBlock(offset);
    if (!block.isValid() || !block.layout())
        return {};
    const QTextLayout* layout = block.layout();
    const int inBlock = offset - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    // The block's place in the document, frames and table cells included:
    // the layout's own position is relative to the frame that holds it.
    const QPointF blockOrigin = document->documentLayout()->blockBoundingRect(block).topLeft();
    const qreal left = line.cursorToX(inBlock);
    // A block's length counts its separator, which has no width of its own: in "abc" (length 4)
    // offset 3 gets right equal to left, and the rectangle below is made 1 wide. In right-to-left
    // text the next position lies to the left, hence the minimum and the absolute difference.
    const qreal right = inBlock < block.length() - 1 ? line.cursorToX(inBlock + 1) : left;
    const QRectF inDocument(blockOrigin.x() + std::min(left, right), blockOrigin.y() + line.y(),
                            std::max<qreal>(1, std::abs(right - left)), line.height());
    // Document coordinates less the scroll offsets give viewport coordinates, which mapToGlobal
    // needs.
    const QPoint scrolled(browser()->horizontalScrollBar()->value(), browser()->verticalScrollBar()->value());
    const QRect inViewport = inDocument.toAlignedRect().translated(-scrolled);
    return QRect(browser()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int RichTextBrowserAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint inViewport = browser()->viewport()->mapFromGlobal(point);
    if (!browser()->viewport()->rect().contains(inViewport))
        return -1;
    // Inside the viewport the nearest position is returned, so a point on blank space still gives
    // an offset and not -1.
    return browser()->cursorForPosition(inViewport).position();
}

void RichTextBrowserAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    QTextCursor cursor(browser()->document());
    cursor.setPosition(std::clamp(endIndex, 0, characterCount()));
    // cursorRect answers in viewport coordinates, so both rectangles must be taken before the bar
    // moves.
    const QRect end = browser()->cursorRect(cursor);
    cursor.setPosition(std::clamp(startIndex, 0, characterCount()));
    const QRect start = browser()->cursorRect(cursor);
    const QRect visible = browser()->viewport()->rect();
    QScrollBar* bar = browser()->verticalScrollBar();
    // A start above the view is brought to the top edge. Otherwise an end below it scrolls down,
    // but no further than puts the start at the top: in a viewport 200 high, a start at 150 and an
    // end at 499 ask for 300 and get 150.
    if (start.top() < visible.top())
        bar->setValue(bar->value() + start.top() - visible.top());
    else if (end.bottom() > visible.bottom())
        bar->setValue(bar->value() + std::min(end.bottom() - visible.bottom(), start.top() - visible.top()));
}

QString RichTextBrowserAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

} // namespace velm
