/*
 * Draws a button as bare text whose opacity follows the hover amount, and sizes it from the same
 * font it paints with.
 */
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velm {

OnboardingSecondaryButton::OnboardingSecondaryButton(const QString& title, QWidget* parent)
    : OnboardingButtonBase(parent)
{
    setText(title);
}

QFont OnboardingSecondaryButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QSize OnboardingSecondaryButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Rounds up before adding 4, so fractional widths are not cut: 41.2 gives 42 + 4 = 46.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 4, int(std::ceil(metrics.height())) + 4);
}

void OnboardingSecondaryButton::paintContent(QPainter& painter, const QRectF& rect)
{
    painter.setOpacity(painter.opacity() * textOpacity());
    painter.setFont(labelFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect, Qt::AlignCenter, text());
}

} // namespace velm
