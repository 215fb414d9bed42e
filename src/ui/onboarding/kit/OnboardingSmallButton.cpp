/*
 * Paints a compact button in layers, from the shadow through the fill, hover tint and label to a
 * thin border. The size hint adds the face margins around the face, leaving space for the shadow
 * outside it. Colours are picked by colour scheme at each paint, and the border also depends on
 * the shared knobs.
 */
#include "ui/onboarding/kit/OnboardingSmallButton.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/onboarding/kit/DropShadowCache.h"
#include "ui/onboarding/kit/OnboardingGlassFace.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

OnboardingSmallButton::OnboardingSmallButton(OnboardingKnobs& knobs, const QString& title, QWidget* parent)
    : OnboardingButtonBase(parent), m_knobs(knobs)
{
    setText(title);
    setAccessibleName(title);
    // The border colour is worked out from the knobs while painting, so a change there needs a
    // repaint.
    connect(&knobs, &OnboardingKnobs::ctaBorderOpacityChanged, this, qOverload<>(&QWidget::update));
}

QFont OnboardingSmallButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

QSize OnboardingSmallButton::sizeHint() const
{
    const QMargins m = faceMargins();
    const qreal label = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // A label 40.3 wide gives 68.3 with padding, rounded up to 69, plus side margins of 8: 77. The
    // height is 30 + 2 + 5 = 37.
    return QSize(int(std::ceil(label + 2 * kPadding)) + m.left() + m.right(), int(kHeight) + m.top() + m.bottom());
}

void OnboardingSmallButton::paintContent(QPainter& painter, const QRectF& rect)
{
    const ColorScheme s = scheme();
    DropShadowCache::paint(painter, rect, kCornerRadius, 3, QPointF(0, 1.5),
                           forScheme(s, blackAt(0.04), blackAt(0.14)));
    const QPainterPath shape = continuousRoundedRect(rect, kCornerRadius);
    painter.fillPath(shape, forScheme(s, whiteAt(0.92), whiteAt(0.13)));
    if (isEnabled() && hoverAmount() > 0) {
        painter.save();
        // The tint fades with the hover amount; save and restore keep that opacity off the label
        // and border.
        painter.setOpacity(painter.opacity() * hoverAmount());
        painter.fillPath(shape, forScheme(s, blackAt(0.05), whiteAt(0.08)));
        painter.restore();
    }
    painter.setFont(labelFont());
    painter.setPen(forScheme(s, blackAt(0.85), whiteAt(0.95)));
    painter.drawText(rect, Qt::AlignCenter, text());
    painter.setPen(QPen(OnboardingGlassFace::borderColor(s, m_knobs), 0.5));
    painter.setBrush(Qt::NoBrush);
    // The 0.5 pen is centred on its path, so insetting by 0.25 keeps the stroke inside the face.
    // The radius shrinks by the same amount to stay concentric.
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), kCornerRadius - 0.25));
}

} // namespace velm
