/*
 * Wraps a content widget in padding and paints a rounded fill behind it. The palette decides the
 * look in two places that must agree: one adds or removes the shadow effect, the other chooses
 * between flat fill and gradient when painting. A palette change runs the shadow step again and
 * repaints.
 */
#include "ui/kit/VelmoPrimaryModifier.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace velm {

namespace {

constexpr qreal kShadowOpacity = 0.25;
constexpr qreal kShadowBlurRadius = 5.0; // a blur of radius 2.5 on either side
constexpr qreal kShadowOffsetY = 2.0;

/// A soft vertical gradient derived from one colour: lighter at the top.
QLinearGradient gradientOf(const QColor& color, const QRectF& bounds)
{
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    // lighter(118) multiplies the HSV value by 1.18, so a value of 200 becomes 236.
    gradient.setColorAt(0.0, color.lighter(118));
    gradient.setColorAt(1.0, color);
    return gradient;
}

} // namespace

VelmoPrimaryModifier::VelmoPrimaryModifier(QWidget* content, const QColor& color, QWidget* parent)
    : WidgetBase(parent), m_content(content), m_color(color)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    layout->setSpacing(0);
    // Null content is allowed and leaves only the padding.
    if (m_content)
        layout->addWidget(m_content);

    QPalette white = palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        white.setColor(role, Qt::white);
    setPalette(white);
    // Called directly because setPalette sends no change event when the palette stays the same. A
    // repeated call does no harm, since an existing shadow is kept.
    applyScheme();
}

void VelmoPrimaryModifier::applyScheme()
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    if (dark) {
        if (m_shadow) {
            setGraphicsEffect(nullptr); // deletes the effect
            // The pointer must be cleared with the effect; otherwise a return to the light scheme
            // would take the shadow as present and create none.
            m_shadow = nullptr;
        }
    } else if (!m_shadow) {
        // Built once per switch to light. The colour is the fill's own with its alpha replaced.
        m_shadow = new QGraphicsDropShadowEffect(this);
        QColor shadow = m_color;
        shadow.setAlphaF(float(kShadowOpacity));
        m_shadow->setColor(shadow);
        m_shadow->setBlurRadius(kShadowBlurRadius);
        m_shadow->setOffset(0.0, kShadowOffsetY);
        setGraphicsEffect(m_shadow);
    }
    update();
}

void VelmoPrimaryModifier::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyScheme();
}

void VelmoPrimaryModifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath outline = continuousRoundedRect(bounds, kCornerRadius);
    if (colorSchemeOf(palette()) == ColorScheme::dark)
        painter.fillPath(outline, m_color);
    else
        painter.fillPath(outline, gradientOf(m_color, bounds));
}

} // namespace velm
