/*
 * Lays out and paints one menu row, and turns mouse events into a hover state and a click signal.
 * Geometry and painting are static functions of a rectangle, so a row can be drawn without a
 * widget; the widget's paint event hands its own state to the same code. Checked and hovering are
 * stored flags that the next repaint reads, and the release handler itself changes neither.
 */
#include "ui/pickers/PickerRowLabel.h"

#include "ui/kit/KitColors.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/SymbolIcons.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace velm {

namespace {

QFont titleFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

constexpr qreal kLabelCheckmarkSize = 10;

} // namespace

PickerRowLabel::PickerRowLabel(QString title, bool checked, IconPainter icon, QWidget* parent)
    : WidgetBase(parent), m_title(std::move(title)), m_checked(checked), m_icon(std::move(icon))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kHeight));
}

PickerRowLabel::PickerRowLabel(QString title, bool checked, const QString& symbolName, QWidget* parent)
    : PickerRowLabel(std::move(title), checked,
                     IconPainter([symbolName](QPainter& painter, const QRectF& rect, const QColor& color) {
                         // In the 18-point column the side is 13, leaving 2.5 points on the left
                         // and right; a rectangle narrower than 13 shrinks the symbol so that it
                         // does not spill out sideways.
                         const qreal side = std::min<qreal>(13, rect.width());
                         SymbolIcons::paint(painter,
                                            QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                                            symbolName, color);
                     }),
                     parent)
{
}

void PickerRowLabel::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

void PickerRowLabel::setHovering(bool hovering)
{
    m_hovering = hovering;
    update();
}

// In a checked row 200 wide the content runs from 6 to 194; the mark and its gap pull the right
// end in to 176 and the title starts at 32, so it gets 144 points, or 162 when unchecked. The
// width stops at 0 in a row too narrow for a title.
QRectF PickerRowLabel::titleRect(const QRectF& rowRect, bool checked)
{
    const QRectF content = rowRect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const qreal right = checked ? content.right() - kLabelCheckmarkSize - kSpacing : content.right();
    return QRectF(content.left() + kIconWidth + kSpacing, content.top(),
                  std::max<qreal>(0, right - content.left() - kIconWidth - kSpacing), content.height());
}

void PickerRowLabel::paint(QPainter& painter, const QRectF& rowRect, const QString& title, bool checked,
                           const IconPainter& icon, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF content = rowRect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (icon)
        icon(painter, QRectF(content.left(), content.top(), kIconWidth, content.height()), color);
    // The same font must measure and draw, or the ellipsis would be placed for a different text
    // width.
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(color);
    const QRectF titleArea = titleRect(rowRect, checked);
    painter.drawText(titleArea, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(title, Qt::ElideRight, titleArea.width()));
    if (checked) {
        QColor mark = color;
        mark.setAlphaF(mark.alphaF() * 0.6f);
        const QRectF markRect(content.right() - kLabelCheckmarkSize, content.center().y() - kLabelCheckmarkSize / 2,
                              kLabelCheckmarkSize, kLabelCheckmarkSize);
        SymbolIcons::paint(painter, markRect, QStringLiteral("checkmark"), mark);
    }
    painter.restore();
}

QSize PickerRowLabel::sizeHint() const
{
    // A title 50 wide asks for 32 + 50 + 18 + 6 = 106 when checked and 88 when not. Rounding up
    // keeps a fractional title width from costing its last letters.
    const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    return QSize(int(std::ceil(kTitleOffset + title + (m_checked ? kSpacing + kLabelCheckmarkSize : 0) + kPadding)),
                 int(kHeight));
}

void PickerRowLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ColorScheme scheme = colorSchemeOf(palette());
    GlassPickerRowStyle{m_hovering}.paint(painter, rect(), scheme);
    paint(painter, rect(), m_title, m_checked, m_icon, primaryLabelColor(scheme));
}

void PickerRowLabel::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void PickerRowLabel::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PickerRowLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release after the pointer was dragged off the row does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace velm
