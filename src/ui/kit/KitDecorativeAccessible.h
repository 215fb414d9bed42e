#pragma once

#include <QAccessibleWidget>

namespace velm {

/// A decorative widget as assistive technologies see it: nothing. It has no
/// role and no children, and reports itself invisible, so readers skip it
/// even where its parent (a Qt container) still lists it.
class KitDecorativeAccessible : public QAccessibleWidget {
public:
    explicit KitDecorativeAccessible(QWidget* widget);

    QAccessible::State state() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    QStringList actionNames() const override { return {}; }
};

} // namespace velm
