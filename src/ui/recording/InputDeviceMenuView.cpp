#include "ui/recording/InputDeviceMenuView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kBadgeSize = 22;
constexpr qreal kHorizontalInset = 6;
constexpr qreal kBadgeSpacing = 8;
constexpr qreal kIconSize = 12;

QColor inkAt(bool dark, qreal opacity)
{
    QColor color = dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(opacity);
    return color;
}

} // namespace

InputDeviceMenuView::InputDeviceMenuView(InputDeviceMenuModel& model, std::function<void()> closePanel, QWidget* parent)
    : QWidget(parent), m_model(model), m_closePanel(std::move(closePanel))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    refresh();
}

void InputDeviceMenuView::refresh()
{
    m_rows = m_model.rows();
    updateGeometry();
    resize(sizeHint());
    update();
}

void InputDeviceMenuView::setDragHighlighted(std::optional<QString> option)
{
    m_dragHighlighted = std::move(option);
    update();
}

void InputDeviceMenuView::setHoveredOption(std::optional<QString> option)
{
    if (m_hovered == option)
        return;
    m_hovered = std::move(option);
    update();
}

QRectF InputDeviceMenuView::rowRect(int index) const
{
    return {kContentInset, kContentInset + index * (kRowHeight + kRowSpacing), kWidth - 2 * kContentInset, kRowHeight};
}

QSize InputDeviceMenuView::sizeHint() const
{
    const auto count = qreal(m_rows.size());
    const qreal height = 2 * kContentInset + count * kRowHeight + std::max<qreal>(0, count - 1) * kRowSpacing;
    return {int(kWidth), int(std::ceil(height))};
}

int InputDeviceMenuView::rowAt(QPointF point) const
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (rowRect(i).contains(point))
            return i;
    }
    return -1;
}

void InputDeviceMenuView::mouseMoveEvent(QMouseEvent* event)
{
    const int index = rowAt(event->position());
    setHoveredOption(index < 0 ? std::nullopt : std::optional<QString>(m_rows[size_t(index)].option));
}

void InputDeviceMenuView::leaveEvent(QEvent*)
{
    setHoveredOption(std::nullopt);
}

void InputDeviceMenuView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = rowAt(event->position());
    if (index < 0)
        return;
    // Copied: choosing may refresh the rows under us.
    const QString option = m_rows[size_t(index)].option;
    m_model.choose(option);
    refresh();
    if (m_closePanel)
        m_closePanel();
}

void InputDeviceMenuView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    for (int i = 0; i < int(m_rows.size()); ++i)
        paintRow(painter, m_rows[size_t(i)], rowRect(i), dark);
}

void InputDeviceMenuView::paintRow(QPainter& painter, const InputDeviceMenuRow& row, QRectF rect, bool dark) const
{
    const bool lit = m_hovered == row.option || m_dragHighlighted == row.option;
    if (lit) {
        QPainterPath background;
        background.addRoundedRect(rect, kRowCornerRadius, kRowCornerRadius);
        painter.fillPath(background, inkAt(dark, 0.08));
    }

    const QRectF badge(rect.left() + kHorizontalInset, rect.center().y() - kBadgeSize / 2, kBadgeSize, kBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(row.selected ? accentColor() : inkAt(dark, dark ? 0.08 : 0.06));
    painter.drawEllipse(badge);
    const QColor iconInk = row.selected ? QColor(Qt::white) : inkAt(dark, dark ? 0.65 : 0.55);
    const QRectF icon(badge.center() - QPointF(kIconSize / 2, kIconSize / 2), QSizeF(kIconSize, kIconSize));
    SymbolIcons::paint(painter, icon, row.symbol, iconInk);

    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    const qreal textLeft = badge.right() + kBadgeSpacing;
    const QRectF textRect(textLeft, rect.top(), rect.right() - kHorizontalInset - textLeft, rect.height());
    const QString text = QFontMetricsF(font).elidedText(row.label, Qt::ElideRight, textRect.width());
    painter.setPen(dark ? QColor(Qt::white) : QColor(Qt::black));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

} // namespace velm
