/*
 * Builds a rounded surface from a view and a child layer that paints the material. The layer reads
 * radius and colour from the view at each paint, so the setters must repaint it, and resizing the
 * view resizes it too. Mouse events on the bare surface go to a dragger first and to the default
 * handling if it declines them.
 */
#include "ui/kit/DynamicRoundedCornerView.h"

#include "ui/kit/ContinuousRoundedRect.h"

#include <QMouseEvent>
#include <QPainter>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr qreal kMaterialOpacity = 0.88;

/// Paints the rounded material of its parent view.
class MaterialLayer final : public WidgetBase {
public:
    explicit MaterialLayer(DynamicRoundedCornerView* view) : WidgetBase(view), m_view(view)
    {
        // Presses fall through to the view, which may drag the window.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), m_view->cornerRadius()), m_view->materialColor());
    }

private:
    // Not owned: the view is the layer's parent and deletes it.
    DynamicRoundedCornerView* m_view;
};

} // namespace

DynamicRoundedCornerView::DynamicRoundedCornerView(QWidget* parent) : WidgetBase(parent)
{
    setUp();
}

DynamicRoundedCornerView::DynamicRoundedCornerView(const QRect& frame, QWidget* parent) : WidgetBase(parent)
{
    // The size is set before setUp(), which copies the view's rectangle to the layer.
    setGeometry(frame);
    setUp();
}

void DynamicRoundedCornerView::setUp()
{
    m_visualEffectView = new MaterialLayer(this);
    m_visualEffectView->setGeometry(rect());
    // Goes to the bottom of the stack so that sibling widgets holding the content are drawn above
    // it.
    m_visualEffectView->lower();
}

void DynamicRoundedCornerView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
    m_visualEffectView->update();
}

void DynamicRoundedCornerView::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    m_visualEffectView->update();
}

QColor DynamicRoundedCornerView::materialColor() const
{
    QColor color = palette().color(QPalette::Window);
    color.setAlphaF(m_translucent ? kMaterialOpacity : 1.0);
    return color;
}

void DynamicRoundedCornerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_visualEffectView->setGeometry(rect());
}

void DynamicRoundedCornerView::mousePressEvent(QMouseEvent* event)
{
    // The flag is checked at the press alone; moves and releases reach the dragger regardless, so
    // switching it off mid-drag does not cut them off.
    if (m_movesWindow && m_dragger.press(this, event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void DynamicRoundedCornerView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragger.move(event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void DynamicRoundedCornerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragger.release(event))
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace velm
