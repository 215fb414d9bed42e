/*
 * Listens to the application's focus changes and scrolls the area so that the focused widget
 * inside it, or its caret, is in view. follow picks the widget and, for the two multi-line
 * editors, connects its caret signal; reveal does the scrolling, after a focus change and on each
 * caret move.
 */
#include "ui/kit/FocusFollowingScroll.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

namespace velm {

namespace {

constexpr int kRevealMargin = 24;

/// The part of `widget` the user looks at, in its own coordinates.
QRect attentionRect(QWidget* widget)
{
    // The caret rectangle is relative to the editor's viewport, so the viewport's offset is added
    // to get the widget's own coordinates.
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->cursorRect().translated(text->viewport()->pos());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->cursorRect().translated(plain->viewport()->pos());
    return QRect(QPoint(), widget->size());
}

} // namespace

FocusFollowingScroll* FocusFollowingScroll::attach(QScrollArea* area)
{
    return new FocusFollowingScroll(area);
}

FocusFollowingScroll::FocusFollowingScroll(QScrollArea* area) : QObject(area), m_area(area)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusFollowingScroll::follow(QWidget* focus)
{
    // Drops the previous editor's caret connection first, so focus leaving the content also ends
    // the following.
    disconnect(m_caret);
    m_followed = nullptr;
    QWidget* content = m_area->widget();
    if (!focus || !content || !content->isAncestorOf(focus))
        return;
    m_followed = focus;
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        m_caret = connect(text, &QTextEdit::cursorPositionChanged, this, &FocusFollowingScroll::reveal);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        m_caret = connect(plain, &QPlainTextEdit::cursorPositionChanged, this, &FocusFollowingScroll::reveal);
    // After the focus change is handled: a field that grows or scrolls
    // itself on focus has its place by then.
    QTimer::singleShot(0, this, &FocusFollowingScroll::reveal);
}

void FocusFollowingScroll::reveal()
{
    QWidget* content = m_area->widget();
    // Checked again because the call may come a turn later, when the focus has moved or the widget
    // is gone. mapTo also needs the content to be an ancestor.
    if (!m_followed || !content || !m_followed->hasFocus() || !content->isAncestorOf(m_followed))
        return;
    const QRect rect = attentionRect(m_followed);
    const QRect inContent(m_followed->mapTo(content, rect.topLeft()), rect.size());
    // The margin shrinks when room is short: in a viewport 100 high, a rectangle of 20 gets the
    // full 24, one of 80 gets 10, and one of 100 or more gets 0.
    const int ymargin = std::min(kRevealMargin, std::max(0, (m_area->viewport()->height() - rect.height()) / 2));
    // ensureVisible takes a point and distances around it, so the centre with half the size covers
    // the whole rectangle.
    m_area->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2,
                          inContent.height() / 2 + ymargin);
}

} // namespace velm
