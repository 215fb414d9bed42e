/*
 * Draws a floating panel around a content widget and, separately, reads where a widget lies on
 * screen. The content's geometry and the painted plate both come from contentRect(), so they stay
 * aligned through each resize.
 */
#include "ui/models/GlassPanelSurface.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/PanelStyle.h"

#include <QPainter>

namespace velm {

GlassPanelSurface::GlassPanelSurface(QWidget* content, QWidget* parent) : WidgetBase(parent), m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Reparenting makes the surface the content's owner, so both are destroyed together.
    m_content->setParent(this);
    m_content->setGeometry(contentRect());
}

QRect GlassPanelSurface::contentRect() const
{
    return rect().marginsRemoved(PanelShadow{kShadowRadius}.margins());
}

// The reverse of contentRect(): at this size the content gets exactly its own size hint.
QSize GlassPanelSurface::sizeHint() const
{
    const QMargins margins = PanelShadow{kShadowRadius}.margins();
    return m_content->sizeHint().grownBy(margins);
}

void GlassPanelSurface::resizeEvent(QResizeEvent*)
{
    m_content->setGeometry(contentRect());
}

void GlassPanelSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(contentRect());
    PanelShadow{kShadowRadius}.paint(painter, plate, kCornerRadius);
    const PanelStyle style{kCornerRadius};
    // Painted from the bottom up: the background covers the shadow's inner part, and the rim goes
    // last to stay visible.
    style.paintOutlineShadow(painter, plate);
    style.paintBackground(painter, plate, colorSchemeOf(palette()));
    style.paintRim(painter, plate);
}

GlassPanelSurface* glassPanel(QWidget* content, qreal)
{
    return new GlassPanelSurface(content);
}

void ScreenRectProbe::attach(QWidget* widget, QRect local)
{
    m_widget = widget;
    m_local = local;
}

std::optional<QRectF> ScreenRectProbe::read() const
{
    if (!m_widget || !m_widget->isVisible() || !m_widget->window()->isVisible())
        return std::nullopt;
    // A null rectangle, the default of attach(), stands for the whole widget.
    const QRect local = m_local.isNull() ? m_widget->rect() : m_local;
    return QRectF(QRect(m_widget->mapToGlobal(local.topLeft()), local.size()));
}

} // namespace velm
