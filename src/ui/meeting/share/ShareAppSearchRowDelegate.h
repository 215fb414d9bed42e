#pragma once

#include <QStyledItemDelegate>

namespace velm {

/// One row of the application search: the icon in 22 points, 9 points, the
/// name in 13 points on one line (elided), 34 points high, a faint rounded
/// fill under the pointer. Icons are drawn at their size or not at all.
class ShareAppSearchRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 34;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velm
