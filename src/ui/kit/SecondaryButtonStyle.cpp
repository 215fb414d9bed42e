/*
 * Draws push buttons as a quiet rounded surface with a centred label, replacing the base style's
 * size and drawing for that one kind of control. apply() makes a style for one button and adds a
 * focus ring of the same corner radius. The size calculation and the drawing use the same
 * paddings, so a change to one has to be matched in the other.
 */
#include "ui/kit/SecondaryButtonStyle.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitFocusRing.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOptionButton>

namespace velm {

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

SecondaryButtonStyle::SecondaryButtonStyle(bool isDisabled) : m_isDisabled(isDisabled) {}

SecondaryButtonStyle* SecondaryButtonStyle::apply(QAbstractButton* button, bool isDisabled)
{
    auto* style = new SecondaryButtonStyle(isDisabled);
    // setStyle() does not take ownership, so the button is made the parent and the style is
    // deleted with it.
    style->setParent(button);
    button->setStyle(style);
    KitFocusRing::attach(button, kCornerRadius)
        ->setShape(QMargins(kOuterPadding, kOuterPadding, kOuterPadding, kOuterPadding), kCornerRadius);
    return style;
}

QSize SecondaryButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                             const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // A 40 by 14 label gives 56 by 22: 7 + 1 on the left and right, 3 + 1 above and below.
    return contentsSize + QSize(2 * (kHorizontalPadding + kOuterPadding), 2 * (kVerticalPadding + kOuterPadding));
}

void SecondaryButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool dark = colorSchemeOf(option->palette) == ColorScheme::dark;
    const QColor foreground = dark ? QColor(Qt::white) : withAlpha(Qt::black, 0.85);
    const QColor fill = withAlpha(Qt::white, dark ? 0.12 : 0.85);
    const QColor border = dark ? QColor(Qt::transparent) : withAlpha(Qt::black, 0.04);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The dimming follows the flag given at construction; the button's own enabled state is not
    // read here.
    painter->setOpacity(m_isDisabled ? 0.5 : 1.0);
    const QRectF bounds(option->rect);
    const QRectF surface = bounds.adjusted(kOuterPadding, kOuterPadding, -kOuterPadding, -kOuterPadding);
    painter->fillPath(continuousRoundedRect(surface, kCornerRadius), fill);

    // A border drawn inside the outline: half a line in from the edge.
    QPen pen(border, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The one-pixel line fills the outer padding, and the fill starts where it ends. The radius
    // shrinks by the same half pixel as the inset, from 5 to 4.5, so the line's outer edge keeps
    // the full radius.
    painter->drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));

    painter->setPen(foreground);
    painter->drawText(surface.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding),
                      Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    painter->restore();
}

} // namespace velm
