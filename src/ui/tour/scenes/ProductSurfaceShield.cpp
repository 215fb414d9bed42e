#include "ui/tour/scenes/ProductSurfaceShield.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace velm {

ProductSurfaceShield::ProductSurfaceShield(QWidget& root, QObject* parent) : QObject(parent), m_root(&root)
{
    cover(&root);
}

bool ProductSurfaceShield::isShielded(int type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::FocusIn:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::ToolTip:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

void ProductSurfaceShield::setRaised(bool raised)
{
    m_raised = raised;
    if (raised && m_root) {
        // Focus already inside goes back out.
        QWidget* focused = QApplication::focusWidget();
        if (focused && (focused == m_root || m_root->isAncestorOf(focused)))
            focused->clearFocus();
    }
}

void ProductSurfaceShield::makePassive(QWidget* widget)
{
    // No control or text of the embedded window takes the focus or a
    // selection, in the steps that let the user click it too.
    widget->setFocusPolicy(Qt::NoFocus);
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        edit->setReadOnly(true);
        edit->setTextInteractionFlags(Qt::NoTextInteraction);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setReadOnly(true);
        plain->setTextInteractionFlags(Qt::NoTextInteraction);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setReadOnly(true);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->setFocusPolicy(Qt::NoFocus);
}

void ProductSurfaceShield::cover(QWidget* widget)
{
    widget->installEventFilter(this);
    makePassive(widget);
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        cover(child);
}

bool ProductSurfaceShield::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child && !child->isWindow())
            cover(child);
    } else if (event->type() == QEvent::ChildPolished) {
        // A child made before it was added polishes here: its own flags may
        // have been set after it arrived.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            makePassive(child);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::ReadOnlyChange:
    case QEvent::EnabledChange:
        // The window's own code may make a text editable again (its notes
        // come back once a card over them goes): passive again at once.
        if (widget && !m_passivating) {
            m_passivating = true;
            makePassive(widget);
            m_passivating = false;
            // Code that makes a text editable sets its focus policy after
            // that (no event tells it): passive once more when it is done.
            QTimer::singleShot(0, this, [guarded = QPointer<QWidget>(widget)] {
                if (guarded)
                    makePassive(guarded);
            });
        }
        break;
    case QEvent::FocusIn:
        // In every step: focus that got in anyway goes back out.
        ++m_eaten;
        if (widget)
            widget->clearFocus();
        return true;
    default: break;
    }
    if (m_raised && isShielded(event->type())) {
        ++m_eaten;
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velm
