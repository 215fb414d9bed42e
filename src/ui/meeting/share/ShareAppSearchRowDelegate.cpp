/*
 * Paints a search result from the model's icon and display text over an optional hover fill, and
 * reports the fixed row height to the list.
 */
#include "ui/meeting/share/ShareAppSearchRowDelegate.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"

#include <QIcon>
#include <QPainter>

namespace velm {

void ShareAppSearchRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(option.palette) == ColorScheme::dark;
    QColor primary = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QRectF row = QRectF(option.rect);
    if (option.state & QStyle::State_MouseOver) {
        QColor fill = primary;
        fill.setAlphaF(0.08f);
        painter->fillPath(continuousRoundedRect(row, 7), fill);
    }
    // For a row 260 wide and 34 high at the origin, content spans 8 to 252, the icon 8 to 30
    // across and 6 to 28 down, and the text starts at 39 with 213 points left before it is elided.
    const QRectF content = row.adjusted(8, 0, -8, 0);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QRectF iconRect(content.left(), content.center().y() - 11, 22, 22);
    if (!icon.isNull())
        icon.paint(painter, iconRect.toRect());
    QFont font = option.font;
    font.setPixelSize(13);
    painter->setFont(font);
    primary.setAlphaF(0.85f);
    painter->setPen(primary);
    const QRectF text = content.adjusted(22 + 9, 0, 0, 0);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, int(text.width())));
    painter->restore();
}

QSize ShareAppSearchRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Before the view has a width, 260 stands in: the popup's 280 less its two 10-point margins.
    return {option.rect.width() > 0 ? option.rect.width() : 260, kRowHeight};
}

} // namespace velm
