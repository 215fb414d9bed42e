/*
 * Draws a checkable row by hand: the box at boxRect, its fill and outline from the two colour
 * functions, then the tick and the label. The checked state lives in the base button and is read
 * on each paint. Measuring and painting share the same size and spacing constants, so the two stay
 * in step when one changes.
 */
#include "ui/modes/ContextCheckbox.h"

#include "ui/kit/ColorScheme.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

ContextCheckbox::ContextCheckbox(const QString& label, QWidget* parent) : ButtonBase(parent)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    // sizeHint measures the label in this font and paintEvent draws with it.
    QFont regular = font();
    regular.setPixelSize(13);
    regular.setWeight(QFont::Normal);
    setFont(regular);
}

QRect ContextCheckbox::boxRect() const
{
    // Integer division rounds down: in a row 19 high the box starts at y = 1.
    return QRect(0, (height() - kBoxSize) / 2, kBoxSize, kBoxSize);
}

QColor ContextCheckbox::fillColor(bool on, bool dark)
{
    if (on)
        return dark ? QColor(0, 0, 0) : QColor(0, 0, 0, 217);
    return dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 20);
}

QColor ContextCheckbox::outlineColor(bool dark)
{
    return dark ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 26);
}

QSize ContextCheckbox::sizeHint() const
{
    return QSize(kBoxSize + kSpacing + fontMetrics().horizontalAdvance(text()) + 1,
                 std::max(kBoxSize, fontMetrics().height()));
}

bool ContextCheckbox::hitButton(const QPoint& position) const
{
    // The box, the gap and the label all flip the option.
    return rect().contains(position);
}

void ContextCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QRectF box(boxRect());
    QPainterPath shape;
    shape.addRoundedRect(box, kBoxRadius, kBoxRadius);
    painter.fillPath(shape, fillColor(isChecked(), dark));
    painter.setPen(QPen(outlineColor(dark), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (isChecked()) {
        // A bold check mark, as a 10-point bold glyph would be.
        QPainterPath mark;
        // These offsets are fixed for a 16-point box; the mark does not scale with kBoxSize.
        mark.moveTo(box.left() + 4.2, box.top() + 8.3);
        mark.lineTo(box.left() + 6.9, box.top() + 11);
        mark.lineTo(box.left() + 11.8, box.top() + 5.2);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(mark);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // The label starts at x = 22, the box's 16 plus the gap of 6.
    painter.drawText(QRectF(kBoxSize + kSpacing, 0, width() - kBoxSize - kSpacing, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace velm
