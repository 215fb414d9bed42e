#pragma once

#include <QLayout>
#include <QList>

namespace velm {

/// Lays its items out in reading order on rows that wrap: an item goes to the
/// right of the previous one while it fits and starts a new row when it does
/// not. Items always get their size hint (never compressed; an item wider
/// than the row stands alone and reaches past the edge); rows start at the
/// leading edge, items of a row are top-aligned, each row as tall as its
/// tallest item. No contents margins are added.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    FlowLayout(qreal hspacing, qreal vspacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    qreal hspacing() const { return m_hspacing; }
    qreal vspacing() const { return m_vspacing; }

    /// Size needed for an available width; an infinite width (or a negative
    /// one) puts everything on one row.
    QSizeF measure(qreal availableWidth) const;
    /// Top-left corners of the items inside `bounds`.
    QList<QPointF> place(const QRectF& bounds) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> m_items;
    qreal m_hspacing;
    qreal m_vspacing;
};

} // namespace velm
