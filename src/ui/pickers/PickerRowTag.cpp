/*
 * Renders a small text tag as an image whose letters are transparent, then draws that image
 * wherever it is needed. The size, colour and image come from static functions, so a tag can be
 * painted into another widget's row as well as by the tag widget itself. The widget only adds the
 * hover state, in which an explicit value overrides the one reported by the row.
 */
#include "ui/pickers/PickerRowTag.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velm {

namespace {
constexpr qreal kTagHorizontalPadding = 4;
constexpr qreal kTagVerticalPadding = 3;
constexpr qreal kTagCornerRadius = 4.32;
} // namespace

PickerRowTag::PickerRowTag(QString label, QWidget* parent) : WidgetBase(parent), m_label(std::move(label))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PickerRowTag::setExplicitHovering(std::optional<bool> hovering)
{
    m_explicitHovering = hovering;
    update();
}

void PickerRowTag::setRowHovering(bool hovering)
{
    m_rowHovering = hovering;
    update();
}

QFont PickerRowTag::font()
{
    QFont font;
    font.setPixelSize(8);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::PercentageSpacing, 105);
    return font;
}

QSizeF PickerRowTag::sizeFor(const QString& label)
{
    const QFontMetricsF metrics(font());
    // The text is rounded up before the padding is added: a label 40.3 wide gives 41 + 8 = 49
    // points.
    return {std::ceil(metrics.horizontalAdvance(label)) + 2 * kTagHorizontalPadding,
            std::ceil(metrics.height()) + 2 * kTagVerticalPadding};
}

QColor PickerRowTag::color(bool hovering, ColorScheme scheme)
{
    if (hovering)
        return whiteAt(0.8);
    return forScheme(scheme, blackAt(0.25), whiteAt(0.3));
}

// The cut-out needs an image of its own: erasing directly on the target would also remove what was
// already painted behind the tag. With the device pixel ratio set, a 49-point width at scale 2
// takes 98 pixels while the drawing below still works in points.
QImage PickerRowTag::image(const QString& label, bool hovering, ColorScheme scheme, qreal scale)
{
    const QSizeF size = sizeFor(label);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(QPointF(), size), kTagCornerRadius), color(hovering, scheme));
    // The letters punch holes through the plate.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setFont(font());
    // Only the pen's alpha counts in this mode; an opaque pen removes the plate completely under
    // the letters.
    painter.setPen(Qt::black);
    painter.drawText(QRectF(QPointF(), size), Qt::AlignCenter, label);
    return image;
}

void PickerRowTag::paint(QPainter& painter, QPointF topLeft, const QString& label, bool hovering, ColorScheme scheme)
{
    // Rendering at the target's own pixel ratio keeps the letters sharp on high-density screens.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(topLeft, image(label, hovering, scheme, scale));
}

QSize PickerRowTag::sizeHint() const
{
    return sizeFor(m_label).toSize();
}

void PickerRowTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(), m_label, isHovering(), colorSchemeOf(palette()));
}

} // namespace velm
