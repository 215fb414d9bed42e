/*
 * Draws push buttons as a filled rounded rectangle with centred white text and leaves every other
 * control element to the proxied style. Sizing adds the padding around the contents and drawing
 * takes the same padding off again, so the two must change together. The helper that applies the
 * style also ties its lifetime to the button and attaches a focus ring with the same corner
 * radius.
 */
#include "ui/kit/VelmoPrimaryButtonStyle.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitFocusRing.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOptionButton>

namespace velm {

const QColor VelmoPrimaryButtonStyle::kBlue = QColor(0, 122, 255);

VelmoPrimaryButtonStyle::VelmoPrimaryButtonStyle(const QColor& color) : m_color(color) {}

VelmoPrimaryButtonStyle* VelmoPrimaryButtonStyle::apply(QAbstractButton* button, const QColor& color)
{
    auto* style = new VelmoPrimaryButtonStyle(color);
    // QWidget::setStyle does not take ownership, so the parent link is what deletes the style with
    // its button.
    style->setParent(button);
    button->setStyle(style);
    KitFocusRing::attach(button, kCornerRadius);
    return style;
}

QSize VelmoPrimaryButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                                const QSize& contentsSize, const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // Contents of 40 × 14 give a button of 56 × 20.
    return contentsSize + QSize(2 * kHorizontalPadding, 2 * kVerticalPadding);
}

void VelmoPrimaryButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                          const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // The cast yields null when the option is of another type, and the text can't be read then.
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    // Sunken is the press itself; State_On only means checked.
    const bool pressed = option->state & State_Sunken;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(enabled ? 1.0 : 0.5);
    const QRectF bounds(option->rect);
    if (pressed && enabled) {
        // Scaling about the centre keeps the button in place: a width of 100 is drawn as 98, one
        // point in from either side. Only the painting shrinks, not the widget's geometry.
        painter->translate(bounds.center());
        painter->scale(kPressedScale, kPressedScale);
        painter->translate(-bounds.center());
    }
    painter->fillPath(continuousRoundedRect(bounds, kCornerRadius), m_color);
    painter->setPen(Qt::white);
    painter->drawText(bounds.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding),
                      Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    painter->restore();
}

} // namespace velm
