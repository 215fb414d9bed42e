#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class SpringAnimation;

/// The column of cards of the modes list, laid out by hand so that a card
/// that changes place glides there on a spring (response 0.15 s, damping
/// 0.85) instead of jumping. Cards span the column's width, 8 points apart,
/// with room below the last one for the tips. Main thread only.
class ModeCardColumn : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kBottomRoom = 80;

    explicit ModeCardColumn(QWidget* parent = nullptr);

    /// The cards in display order (children of this column).
    void setItems(const QList<QWidget*>& items);
    const QList<QPointer<QWidget>>& items() const { return m_items; }
    /// False: cards jump to their places.
    void setAnimated(bool animated) { m_animated = animated; }
    /// Where each card is going.
    QRect targetGeometry(QWidget* item) const { return m_targets.value(item); }
    /// Places every card again (after a card's height changed).
    void relayout();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    /// Tab goes through the items from the top down.
    void orderTabStops();

    QList<QPointer<QWidget>> m_items;
    QHash<QWidget*, QRect> m_targets;
    QHash<QWidget*, SpringAnimation*> m_springs;
    bool m_animated = true;
};

} // namespace velm
