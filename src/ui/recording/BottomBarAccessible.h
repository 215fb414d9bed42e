#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class BottomBarView;

/// The recording window's bottom bar as assistive technologies see it: a
/// tool bar with one push button per control it shows (mode, microphone,
/// Stop, Cancel, Send, Dismiss), in reading order, each pressed through its
/// action as a click would press it. None of them takes the focus.
class BottomBarAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit BottomBarAccessible(BottomBarView* bar);

    /// Registers the interface for the bar's class (once).
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole() const override { return QAccessible::Button; }
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;
    QStringList itemKeyBindings(int index) const override;

private:
    BottomBarView* bar() const;

    KitItemList m_items;
};

} // namespace velm
