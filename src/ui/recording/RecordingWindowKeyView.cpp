/*
 * Sizes and paints one key cap. The width follows from the label alone, and both sizeHint and
 * paintCap take it from capWidth, so the widget and a cap painted by another view come out equally
 * wide. paintEvent only works out the colour scheme and hands its stored measures to the static
 * paintCap.
 */
#include "ui/recording/RecordingWindowKeyView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

namespace {

const QString kEscape = QStringLiteral("Esc");

// Runs clockwise from the top-left corner; Qt counts angles counter-clockwise, hence the -90
// sweeps. Each radius is cut to half the shorter side so that neighbouring arcs cannot overlap.
QPainterPath capPath(const QRectF& r, qreal radius, qreal bottomRight)
{
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    bottomRight = std::min({bottomRight, r.width() / 2, r.height() / 2});
    QPainterPath path;
    path.moveTo(r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.arcTo(QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight), 0,
               -90);
    path.lineTo(r.left() + radius, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

RecordingWindowKeyView::RecordingWindowKeyView(const QString& label, qreal height, qreal radius,
                                               qreal bottomTrailingRadius, QWidget* parent)
    : WidgetBase(parent), m_label(label), m_height(height), m_radius(radius), m_bottomTrailingRadius(bottomTrailingRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

int RecordingWindowKeyView::displayWidth(const QString& label)
{
    int width = 0;
    // toUcs4 joins surrogate pairs, so a character beyond the 16-bit range is counted once, as two
    // widths, instead of as two halves.
    for (char32_t scalar : label.toUcs4())
        width += scalar > 0x2E7F ? 2 : 1;
    return width;
}

qreal RecordingWindowKeyView::capWidth(const QString& label)
{
    // The max keeps an empty label at 18 instead of 12; "Ctrl" gives 18 + 6 * 3 = 36.
    return 18 + 6 * std::max(displayWidth(label) - 1, 0);
}

QSize RecordingWindowKeyView::sizeHint() const
{
    // Rounded up so that a fractional height is not cut off at the widget's edge.
    return {int(std::ceil(capWidth(m_label))), int(std::ceil(m_height))};
}

void RecordingWindowKeyView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCap(painter, {0, 0}, m_label, colorSchemeOf(palette()) == ColorScheme::dark, m_height, m_radius,
             m_bottomTrailingRadius);
}

void RecordingWindowKeyView::paintCap(QPainter& painter, const QPointF& origin, const QString& label, bool dark,
                                      qreal height, qreal radius, qreal bottomTrailingRadius)
{
    // The font and pen are changed below; save and restore hand the caller's painter back as it
    // was.
    painter.save();
    const QRectF cap(origin, QSizeF(capWidth(label), height));
    painter.fillPath(capPath(cap, radius, bottomTrailingRadius), dark ? whiteAt(0.16) : blackAt(0.1));

    // Only the exact label "Esc" gets the small corner text; another spelling is centred like the
    // rest.
    const bool escape = label == kEscape;
    QFont font = painter.font();
    font.setPixelSize(escape ? 9 : 11);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(dark ? whiteAt(0.8) : blackAt(0.8));
    if (escape)
        painter.drawText(cap.adjusted(3, 0, 0, -3), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("esc"));
    else
        painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

} // namespace velm
