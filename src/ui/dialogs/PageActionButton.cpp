/*
 * Paints a text button with an optional leading symbol and a fill that fades with hovering. Enter
 * and leave events go through setHovered(), which drives one animation; its value lands in
 * m_hoverAmount, and each change triggers a repaint that reads it. sizeHint() and paintEvent() lay
 * out the same paddings and symbol width, so they must be changed together.
 */
#include "ui/dialogs/PageActionButton.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velm {

namespace {

constexpr int kTrailingPadding = 10;
constexpr int kVerticalPadding = 4;
constexpr int kSpacing = 4;
constexpr int kSymbolSize = 11;

} // namespace

PageActionButton::PageActionButton(const QString& title, std::optional<QString> systemImage, QWidget* parent)
    : ButtonBase(parent), m_systemImage(std::move(systemImage)), m_hoverAnimation(new QVariantAnimation(this))
{
    setText(title);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    KitFocusRing::attach(this, kCornerRadius);
    m_hoverAnimation->setDuration(kHoverMs);
    m_hoverAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toReal();
        update();
    });
}

// Opacity is linear in the hover amount: 0.10 to 0.14 of white when dark, 0.08 to 0.11 of black
// when light.
QColor PageActionButton::fillColor(bool dark, qreal hover)
{
    return dark ? whiteAt(0.10 + 0.04 * hover) : blackAt(0.08 + 0.03 * hover);
}

// With a symbol the width is 6 + 11 + 4 + text + 10, so a 60 pixel title needs 91; without one it
// is 10 + 60 + 10 = 80.
QSize PageActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = leadingPadding() + metrics.horizontalAdvance(text()) + kTrailingPadding;
    if (m_systemImage)
        width += kSymbolSize + kSpacing;
    return {width, std::max(metrics.height(), kSymbolSize) + 2 * kVerticalPadding};
}

void PageActionButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation->stop();
    // Starting from the current amount avoids a jump when the pointer turns back mid-fade: leaving
    // at 0.6 fades from 0.6 to 0, still over the full duration.
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void PageActionButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PageActionButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void PageActionButton::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), kCornerRadius), fillColor(dark, m_hoverAmount));
    // x is the running left edge; it moves past the symbol and gap only when there is a symbol, as
    // in sizeHint().
    qreal x = leadingPadding();
    if (m_systemImage) {
        SymbolIcons::paint(painter, QRectF(x, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize), *m_systemImage,
                           ink);
        x += kSymbolSize + kSpacing;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, width() - x - kTrailingPadding, height()),
                     Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace velm
