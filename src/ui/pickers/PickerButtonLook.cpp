/*
 * Measures and paints a picker button: a label and chevron, centred together, over an optional
 * pill and highlight. One layout function decides elision and position for both painting and the
 * indicator rectangle, so the reported chevron matches the drawn one. The preferred size adds up
 * the same margins and spacing, so a button of that size shows its text in full.
 */
#include "ui/pickers/PickerButtonLook.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/PopUpIndicator.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

namespace {

/// The room the chevron takes in the label; its square is drawn wider,
/// since the symbol's own box has clear margins around the stroke.
constexpr qreal kChevronWidth = 7;
constexpr qreal kChevronSpacing = 6;
// Centred on the 7-point slot, the 12-point box reaches 2.5 points past it on either side.
constexpr qreal kChevronBox = 12;

QFont labelFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

/// The label's text as shown, and where it starts, in `rect`.
struct LabelLayout {
    QString shown;
    qreal left = 0;
    qreal textWidth = 0;
    QRectF content;
};

// Elides the text to what the chevron leaves, then centres text and chevron as one group. In a
// rect 100 wide starting at 0, the content is 88 wide and the text may take 75; text of 40 uses 53
// with the chevron, so it starts at 6 + 35 / 2 = 23.5.
LabelLayout layoutLabel(const QRectF& rect, const QString& text)
{
    LabelLayout layout;
    layout.content = rect.adjusted(6, 0, -6, 0);
    const QFontMetricsF metrics(labelFont());
    const QRectF textRect = layout.content.adjusted(0, 0, -(kChevronSpacing + kChevronWidth), 0);
    layout.shown = metrics.elidedText(text, Qt::ElideRight, textRect.width());
    // Measured after elision, so the chevron sits right behind the visible text.
    layout.textWidth = metrics.horizontalAdvance(layout.shown);
    const qreal used = layout.textWidth + kChevronSpacing + kChevronWidth;
    // The floor of zero pins a group that is too wide to the left margin instead of letting it
    // spill out.
    layout.left = layout.content.left() + std::max<qreal>(0, (layout.content.width() - used) / 2);
    return layout;
}

QRectF indicatorAt(const LabelLayout& layout)
{
    const QPointF centre(layout.left + layout.textWidth + kChevronSpacing + kChevronWidth / 2,
                         layout.content.center().y());
    return {centre.x() - kChevronBox / 2, centre.y() - kChevronBox / 2, kChevronBox, kChevronBox};
}

} // namespace

QSizeF PickerButtonLook::labelSize(const QString& text)
{
    const QFontMetricsF metrics(labelFont());
    // Rounded up so the text never gets less than its own width: 40.2 becomes 41, and with 13 for
    // the chevron and 12 for the margins the button is 66 wide.
    return {std::ceil(metrics.horizontalAdvance(text)) + kChevronSpacing + kChevronWidth + 12,
            std::ceil(metrics.height()) + 12};
}

QRectF PickerButtonLook::indicatorRect(const QRectF& rect, const QString& text)
{
    return indicatorAt(layoutLabel(rect, text));
}

void PickerButtonLook::paint(QPainter& painter, const QRectF& rect, const QString& text, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter opacity applies to everything drawn below, so pill, text and chevron fade together.
    if (!enabled)
        painter.setOpacity(0.45);
    // A disabled button never lights up, even if its hover or open flag is still set.
    const bool lit = enabled && (hovering || open);
    if (pill) {
        PillStyle{8, 0.5}.paint(painter, rect, scheme);
        if (lit)
            painter.fillPath(continuousRoundedRect(rect, 8), forScheme(scheme, blackAt(0.05), whiteAt(0.06)));
    } else if (lit) {
        painter.fillPath(continuousRoundedRect(rect, 6), forScheme(scheme, blackAt(0.06), whiteAt(0.08)));
    }
    const QColor color = pill ? PillStyle::textColor(scheme) : primaryLabelColor(scheme);
    const LabelLayout layout = layoutLabel(rect, text);
    painter.setFont(labelFont());
    painter.setPen(color);
    // One extra point of width absorbs rounding between measuring and drawing the text.
    painter.drawText(QRectF(layout.left, layout.content.top(), layout.textWidth + 1, layout.content.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, layout.shown);
    QColor chevron = color;
    // Scales the colour's own alpha, so a label colour that is already translucent gives a fainter
    // chevron.
    chevron.setAlphaF(chevron.alphaF() * 0.6f);
    PopUpIndicator::paint(painter, indicatorAt(layout), chevron);
    painter.restore();
}

} // namespace velm
