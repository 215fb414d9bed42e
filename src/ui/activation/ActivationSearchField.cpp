/*
 * Turns the key, mouse and focus events of a line edit into callbacks on a shared
 * ActivationArrowKeyHandler and into signals for its owner. Focus and click reports go through
 * zero timers, so listeners run after Qt has finished the event; key reports are sent at once. The
 * handler is held by reference and read at each key press, so actions installed later take effect,
 * and it must outlive keyboard use of the field.
 */
#include "ui/activation/ActivationSearchField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace velm {

ActivationSearchField::ActivationSearchField(ActivationArrowKeyHandler& handler, QWidget* parent)
    : QLineEdit(parent), m_handler(handler)
{
    setObjectName(QStringLiteral("ActivationSearchField"));
    setPlaceholderText(tr("App name or website URL"));
    setAccessibleName(tr("Search apps or websites"));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

void ActivationSearchField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_handler.onConfirm)
            m_handler.onConfirm();
        else
            emit submitted();
        event->accept();
        return;
    // Down and Up are accepted even when no action is installed, so they do not reach QLineEdit.
    case Qt::Key_Down:
        if (m_handler.onArrowDown)
            m_handler.onArrowDown();
        event->accept();
        return;
    case Qt::Key_Up:
        if (m_handler.onArrowUp)
            m_handler.onArrowUp();
        event->accept();
        return;
    // clearFocus() also runs focusOutEvent(), which queues a second focusChanged(false); a
    // listener must tolerate the repeat, as setSearchFocused() does by comparing.
    case Qt::Key_Escape:
        clearFocus();
        emit blurred();
        emit focusChanged(false);
        event->accept();
        return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void ActivationSearchField::mousePressEvent(QMouseEvent* event)
{
    const bool wasFocused = hasFocus();
    QLineEdit::mousePressEvent(event);
    // A click into an unfocused field also gains the focus, which reports itself.
    if (!wasFocused)
        return;
    QPointer<ActivationSearchField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            emit self->clickedWhileFocused();
    });
}

void ActivationSearchField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    QPointer<ActivationSearchField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // State first, click second: a listener that opens its panel on the first signal can find
        // it open on the second.
        emit self->focusChanged(true);
        emit self->clickedWhileFocused();
    });
}

void ActivationSearchField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the context menu) is not leaving; nor is the window losing
    // activation: the results panel closes itself then, which ends the search.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    QPointer<ActivationSearchField> self(this);
    QTimer::singleShot(0, this, [self] {
        // Focus that left and came back before the timer fired is not reported as lost.
        if (self && !self->hasFocus())
            emit self->focusChanged(false);
    });
}

} // namespace velm
