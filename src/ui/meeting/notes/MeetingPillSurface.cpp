/*
 * Paints a capsule behind a single content widget and keeps that widget exactly as large as
 * itself. The content gets its geometry when it is handed over and again on each resize. Painting
 * reads only the current rectangle and palette, so no colour or shape is stored that could go
 * stale.
 */
#include "ui/meeting/notes/MeetingPillSurface.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/meeting/MeetingStyle.h"

#include <QPainter>

namespace velm {

MeetingPillSurface::MeetingPillSurface(QWidget* parent) : WidgetBase(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void MeetingPillSurface::setContent(QWidget* content)
{
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
}

void MeetingPillSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

void MeetingPillSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF box(rect());
    // Half the height as radius turns the short ends into full rounds: a box 40 high gets 20.
    const QPainterPath capsule = continuousRoundedRect(box, box.height() / 2);
    painter.fillPath(capsule, forScheme(scheme, QColor(246, 246, 246, 150), QColor(40, 40, 40, 150)));
    painter.fillPath(capsule, MeetingStyle::color(MeetingStyle::Color::pillTint, scheme));
    painter.fillPath(capsule, MeetingStyle::color(MeetingStyle::Color::pillWash, scheme));
}

} // namespace velm
