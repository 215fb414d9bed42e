/*
 * Stacks the cards from the top down, works out a target rectangle for each and either sets it at
 * once or springs the card to it. The targets of the last pass are kept, as comparing them with
 * the new ones tells which cards are new, moved or at rest. New items, a resize and a child's
 * layout request all lead to relayout().
 */
#include "ui/modes/ModeCardColumn.h"

#include "ui/kit/TabOrder.h"
#include "ui/motion/SpringAnimation.h"

#include <QEvent>

namespace velm {

ModeCardColumn::ModeCardColumn(QWidget* parent) : WidgetBase(parent)
{
    setObjectName(QStringLiteral("ModeCardColumn"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ModeCardColumn::setItems(const QList<QWidget*>& items)
{
    QList<QPointer<QWidget>> next;
    for (QWidget* item : items) {
        next.append(item);
        if (item->parentWidget() != this)
            item->setParent(this);
        item->show();
    }
    // The old targets stay until relayout() has compared them, so a card that was already here
    // glides from its old place. Cards missing from the new list are neither hidden nor deleted
    // here.
    m_items = next;
    relayout();
    orderTabStops();
}

void ModeCardColumn::orderTabStops()
{
    // Cards are made as modes come and move with their order: Tab goes down
    // the column as it is drawn, after the stop that comes before the column.
    QList<QWidget*> drawn;
    for (const QPointer<QWidget>& item : std::as_const(m_items))
        if (item)
            drawn << TabOrder::madeOrderOf(item);
    QWidget* first = nullptr;
    for (QWidget* widget : TabOrder::chainOf(this))
        if (widget != this && widget->focusPolicy() != Qt::NoFocus) {
            first = widget;
            break;
        }
    if (!first)
        return;
    QWidget* before = first->previousInFocusChain();
    // Walks back to the nearest focusable widget outside the column. Coming round to the first
    // stop means there is none, and then the cards are arranged on their own.
    while (before && before != first && (before->focusPolicy() == Qt::NoFocus || isAncestorOf(before)))
        before = before->previousInFocusChain();
    if (!before || before == first) {
        TabOrder::arrange(drawn);
        return;
    }
    drawn.prepend(before);
    TabOrder::arrange(drawn);
}

void ModeCardColumn::relayout()
{
    int y = 0;
    QHash<QWidget*, QRect> targets;
    for (const QPointer<QWidget>& item : std::as_const(m_items)) {
        if (!item)
            continue;
        const QRect target(0, y, width(), item->sizeHint().height());
        targets.insert(item, target);
        y += target.height() + kSpacing;
        const bool placed = m_targets.contains(item);
        SpringAnimation*& spring = m_springs[item];
        // The spring changes the position and not the size, so a card with a new size takes its
        // whole rectangle at once, as do new and hidden cards.
        if (!placed || !m_animated || item->geometry().size() != target.size() || !isVisible()) {
            if (spring)
                spring->stop();
            item->setGeometry(target);
            continue;
        }
        if (m_targets.value(item) == target && (!spring || spring->state() != QAbstractAnimation::Running))
            continue;
        if (!spring) {
            // The card owns its spring, so the two are destroyed together.
            spring = new SpringAnimation(0.15, 0.85, item);
            QWidget* moved = item;
            connect(spring, &QVariantAnimation::valueChanged, moved,
                    [moved](const QVariant& value) { moved->move(value.toPoint()); });
        }
        spring->stop();
        spring->setStartValue(item->pos());
        spring->setEndValue(target.topLeft());
        spring->startSpring();
    }
    // Springs of cards that left the column go with their cards.
    for (auto it = m_springs.begin(); it != m_springs.end();) {
        if (!targets.contains(it.key()))
            it = m_springs.erase(it);
        else
            ++it;
    }
    m_targets = targets;
    updateGeometry();
}

QSize ModeCardColumn::sizeHint() const
{
    int height = 0;
    for (const QPointer<QWidget>& item : m_items)
        if (item)
            height += item->sizeHint().height() + kSpacing;
    return QSize(550, height + kBottomRoom);
}

void ModeCardColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool animated = m_animated;
    m_animated = false; // a new width is taken at once
    relayout();
    m_animated = animated;
}

bool ModeCardColumn::event(QEvent* event)
{
    // The column has no layout object, so a card whose size hint changed reports it by this event.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

} // namespace velm
