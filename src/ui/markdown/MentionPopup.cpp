/*
 * Paints a short list of names as a rounded translucent panel and reports which row was pressed.
 * The owner passes all rows and the highlighted index to setRows, which resizes the window and
 * schedules a repaint. Painting and hit testing use the same 4 point margin, row height and row
 * limit, so these must change together.
 */
#include "ui/markdown/MentionPopup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velm {

MentionPopup::MentionPopup(QWidget* owner)
    : WidgetBase(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Leaves the corners outside the rounded panel transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("MentionPopup"));
    resize(kWidth, heightFor(1));
}

void MentionPopup::setRows(const std::vector<Row>& rows, int highlighted)
{
    m_rows = rows;
    m_highlighted = highlighted;
    resize(kWidth, heightFor(int(rows.size())));
    update();
}

void MentionPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The half pixel inset centres the one pixel border on the pixels, so it is drawn sharp and
    // not cut off at the edge.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.96f);
    painter.fillPath(panel, fill);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.15f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(panel);
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    const int shown = std::min<int>(int(m_rows.size()), kMaxVisibleRows);
    for (int i = 0; i < shown; ++i) {
        // Row i starts at 4 + 24 * i, so row 2 covers 52 to 76.
        const QRectF row(4, 4 + i * kRowHeight, width() - 8, kRowHeight);
        if (i == m_highlighted) {
            QColor selected = palette().color(QPalette::Highlight);
            selected.setAlphaF(0.25f);
            QPainterPath background;
            background.addRoundedRect(row, 5, 5);
            painter.fillPath(background, selected);
        }
        const QColor color = m_rows[size_t(i)].color.isValid() ? m_rows[size_t(i)].color
                                                                 : palette().color(QPalette::WindowText);
        painter.setPen(color);
        // The text is inset by 8 on each side, hence the 16 taken off the width available before a
        // name is elided.
        painter.drawText(row.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(m_rows[size_t(i)].name, Qt::ElideRight, int(row.width()) - 16));
    }
}

void MentionPopup::mousePressEvent(QMouseEvent* event)
{
    // Inverts the row layout of paintEvent: a press at y 60 gives 56 / 24, which truncates to row
    // 2. A press below the last visible row gives an index past the limit and is ignored.
    const int index = int((event->position().y() - 4) / kRowHeight);
    const int shown = std::min<int>(int(m_rows.size()), kMaxVisibleRows);
    if (index >= 0 && index < shown && onRowClicked) {
        onRowClicked(m_rows[size_t(index)].name);
    }
}

} // namespace velm
