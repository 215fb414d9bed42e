/*
 * Paints the surfaces of the onboarding pages: a framed panel, a hoverable card, a symbol chip and
 * the tint behind the window. The panel draws its fill and picture itself and leaves the rim to a
 * child widget. That child must stay above the content, so resizing the panel and adding widgets
 * to it both lead back to raising it. The picture's name decides whether a picture is drawn at all
 * and how bright the rim is, while the image and its zoom are separate state. The card keeps one
 * hover amount, which an animation moves and painting reads.
 */
#include "ui/onboarding/kit/OnboardingSurfaces.h"

#include "ui/kit/CardBackground.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QChildEvent>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The container's rim, stacked over its content and blind to the pointer.
class ContainerEdge : public WidgetBase {
public:
    ContainerEdge(OnboardingMainContainer* container) : WidgetBase(container), m_container(container)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(m_container->palette());
        const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = OnboardingMainContainer::kCornerRadius;
        // Inner highlight one point in, kept inside the panel's outline.
        p.save();
        p.setClipPath(continuousRoundedRect(rect, r));
        const QColor highlight =
            OnboardingMainContainer::highlightColor(scheme, !m_container->backgroundImageName().isEmpty());
        p.setPen(QPen(highlight, 0.5));
        // The 0.5 pen centred 1.25 in covers 1.0 to 1.5 points from the outline. The radius
        // shrinks by the same 1.25, which keeps this curve parallel to the panel's corner.
        p.drawPath(continuousRoundedRect(rect.adjusted(1.25, 1.25, -1.25, -1.25), r - 1.25));
        p.restore();
        // Outer line half a point outside the panel.
        p.setPen(QPen(forScheme(scheme, blackAt(0.25), blackAt(0.5)), 0.5));
        // Centred 0.25 outside the outline, the pen covers 0 to 0.5 points beyond it. The outline
        // is inset by 0.5, so the line just reaches the widget's edge without being cut off.
        p.drawPath(continuousRoundedRect(rect.adjusted(-0.25, -0.25, 0.25, 0.25), r + 0.25));
    }

private:
    OnboardingMainContainer* m_container;
};

} // namespace

OnboardingMainContainer::OnboardingMainContainer(QWidget* parent) : WidgetBase(parent)
{
    // Made here, not in the initialiser list: its construction reaches childEvent().
    m_edge = new ContainerEdge(this);
    setContentsMargins(16, 14, 16, 14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QImage OnboardingMainContainer::loadBackgroundImage(const QString& name)
{
    const QString path = QStringLiteral(":/velm/onboarding/%1.png").arg(name);
    return QFile::exists(path) ? QImage(path) : QImage();
}

QColor OnboardingMainContainer::highlightColor(ColorScheme scheme, bool hasPicture)
{
    if (hasPicture)
        return whiteAt(0.42);
    return forScheme(scheme, whiteAt(0.9), whiteAt(0.18));
}

// The name is kept even when no file matches it, and a non-empty name alone brings the dark veil
// and the picture's highlight. The rim reads the name while painting, so it needs its own update.
void OnboardingMainContainer::setBackgroundImageName(const QString& name)
{
    m_imageName = name;
    m_image = name.isEmpty() ? QImage() : loadBackgroundImage(name);
    update();
    m_edge->update();
}

// Shows only while a name is set, because paintEvent() stops after the plain fill for an empty
// one. Call it after setBackgroundImageName(), which overwrites the image.
void OnboardingMainContainer::setBackgroundImage(const QImage& image)
{
    m_image = image;
    update();
}

void OnboardingMainContainer::setBackgroundImageZoom(qreal zoom)
{
    m_zoom = zoom;
    update();
}

void OnboardingMainContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_edge->setGeometry(rect());
    m_edge->raise();
}

// The raise is queued, so it runs once the adding code is back in the event loop and lifts the rim
// above everything added until then. m_edge is null while the rim itself is being constructed,
// hence the test.
void OnboardingMainContainer::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // Content added later would stack over the rim.
    if (event->added() && m_edge && event->child() != m_edge && event->child()->isWidgetType())
        QMetaObject::invokeMethod(m_edge, &QWidget::raise, Qt::QueuedConnection);
}

void OnboardingMainContainer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(area, kCornerRadius);
    p.fillPath(shape, forScheme(scheme, whiteAt(0.85), whiteAt(0.08)));
    if (m_imageName.isEmpty())
        return;
    p.save();
    p.setClipPath(shape);
    if (!m_image.isNull()) {
        // Fill the area keeping the aspect, then zoom about the bottom centre.
        const QSizeF fill = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(area.center().x() - fill.width() / 2, area.center().y() - fill.height() / 2), fill);
        const QPointF anchor(area.center().x(), area.bottom());
        // The anchor is the fixed point of the scaling. In an area 400 by 200 starting at 0, a
        // square picture fills 400 by 400 with its top at -100; zoom 1.5 moves the top to 200 -
        // 300 × 1.5 = -250 and makes the height 600.
        target = QRectF(anchor + (target.topLeft() - anchor) * m_zoom, target.size() * m_zoom);
        p.drawImage(target, m_image);
    }
    p.fillRect(area, blackAt(0.24));
    p.restore();
}

OnboardingCard::OnboardingCard(QWidget* parent) : WidgetBase(parent), m_hoverFade(new QVariantAnimation(this))
{
    // One point of room for the card's shadow below, half a point at the sides.
    setContentsMargins(16, 14, 16, 15);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_hoverFade->setDuration(100);
    m_hoverFade->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_hoverFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toReal();
        update();
    });
}

void OnboardingCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverFade->stop();
    m_hoverFade->setStartValue(m_hoverAmount);
    m_hoverFade->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverFade->start();
}

void OnboardingCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const CardBackground background{kCornerRadius};
    // The bottom inset is the usual 0.5 plus the point reserved for the shadow.
    background.paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5), colorSchemeOf(palette()), m_hoverAmount);
}

OnboardingIconChip::OnboardingIconChip(const QString& symbolName, const QColor& color, qreal size, QWidget* parent)
    : WidgetBase(parent), m_symbol(symbolName), m_color(color), m_size(size)
{
    setFixedSize(sizeHint());
}

// Rounds up so that a fractional chip is not cut off: 22.5 gives a widget of 23, with the chip
// painted 22.5 wide from the top left.
QSize OnboardingIconChip::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

// In a rectangle that is not square the fill covers all of it, while corner and symbol follow the
// shorter side. A side of 40 gives a corner of 10.4 and a symbol of 22.
void OnboardingIconChip::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = std::min(rect.width(), rect.height());
    // One colour made into a gentle top-to-bottom gradient, lighter at the top.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, color.lighter(118));
    gradient.setColorAt(1, color);
    painter.fillPath(continuousRoundedRect(rect, cornerRadius(size)), gradient);
    const qreal symbol = symbolSize(size);
    SymbolIcons::paint(painter, QRectF(rect.center().x() - symbol / 2, rect.center().y() - symbol / 2, symbol, symbol),
                       symbolName, Qt::white);
    painter.restore();
}

void OnboardingIconChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, m_size, m_size), m_symbol, m_color);
}

QColor onboardingWindowTint(ColorScheme scheme, bool composited)
{
    QColor tint = forScheme(scheme, QColor(246, 246, 248), QColor(30, 30, 34));
    if (composited)
        tint.setAlphaF(0.86f);
    return tint;
}

} // namespace velm
