/*
 * Keeps a container at the size of a fixed text and fits the content widget inside it. The
 * constructor and each resize lead to `placeContent`, while presses and releases are re-sent to
 * the content in its own coordinates.
 */
#include "ui/kit/Placeholder.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>

namespace velm {

Placeholder::Placeholder(const QString& placeholderText, QWidget* content, Qt::Alignment alignment, QWidget* parent)
    : WidgetBase(parent), m_placeholderText(placeholderText), m_content(content), m_alignment(alignment)
{
    // Makes the container the content's owner and gives `setGeometry` and `mapFrom` a common
    // coordinate system; `content` must not be null.
    m_content->setParent(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    placeContent();
}

QSize Placeholder::sizeHint() const
{
    const QFontMetrics metrics(m_content->font());
    return QSize(metrics.horizontalAdvance(m_placeholderText), metrics.height());
}

void Placeholder::resizeEvent(QResizeEvent*)
{
    placeContent();
}

void Placeholder::placeContent()
{
    const QSize room = size().isEmpty() ? sizeHint() : size();
    // Each dimension is capped on its own: a 120 by 16 hint in a room of 80 by 20 gives 80 by 16.
    const QSize wanted = m_content->sizeHint().boundedTo(room);
    m_content->setGeometry(QStyle::alignedRect(layoutDirection(), m_alignment, wanted, QRect(QPoint(), room)));
}

void Placeholder::mousePressEvent(QMouseEvent* event)
{
    // A click beside a short content still belongs to it.
    QMouseEvent forwarded(event->type(), m_content->mapFrom(this, event->position()), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_content, &forwarded);
}

void Placeholder::mouseReleaseEvent(QMouseEvent* event)
{
    QMouseEvent forwarded(event->type(), m_content->mapFrom(this, event->position()), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_content, &forwarded);
}

} // namespace velm
