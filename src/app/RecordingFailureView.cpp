/*
 * Paints a warning triangle and a wrapped message by hand, with no child widgets. Setting a reason
 * stores it, names the widget for screen readers and asks for a repaint, and the paint handler
 * then reads the stored text.
 */
#include "app/RecordingFailureView.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

namespace {
constexpr int kInset = 20;
constexpr int kSymbolSize = 16;
constexpr int kSpacing = 8;
} // namespace

RecordingFailureView::RecordingFailureView(QWidget* parent) : QWidget(parent)
{
    // Clicks go through to whatever lies beneath the message.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RecordingFailureView::setReason(const QString& reason)
{
    m_reason = reason;
    setAccessibleName(reason);
    update();
}

void RecordingFailureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // All positions follow from the current size: a widget 400 wide gives an area from 20, so the
    // text starts at 20 + 16 + 8 = 44.
    const QRect area = rect().adjusted(kInset, kInset, -kInset, -kInset);

    // The warning triangle with its exclamation mark cut out.
    const QRectF symbol(area.left(), area.center().y() - kSymbolSize / 2.0, kSymbolSize, kSymbolSize);
    QPainterPath triangle;
    triangle.moveTo(symbol.center().x(), symbol.top());
    triangle.lineTo(symbol.right(), symbol.bottom());
    triangle.lineTo(symbol.left(), symbol.bottom());
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(255, 149, 0));
    // The mark is no real hole but a stroke in the palette's window colour.
    QPen mark(palette().window().color(), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(mark);
    const double x = symbol.center().x();
    painter.drawLine(QPointF(x, symbol.top() + 6), QPointF(x, symbol.bottom() - 5));
    painter.drawPoint(QPointF(x, symbol.bottom() - 2.5));

    QFont font = this->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(palette().windowText().color());
    const QRect text = area.adjusted(kSymbolSize + kSpacing, 0, 0, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, m_reason);
}

} // namespace velm
