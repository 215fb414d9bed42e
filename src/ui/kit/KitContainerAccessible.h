#pragma once

#include <QAccessibleWidget>

namespace velm {

/// A plain container widget, as Qt would describe it, except that its
/// decorative and covered children are not among its children.
class KitContainerAccessible : public QAccessibleWidget {
public:
    explicit KitContainerAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QList<QWidget*> children() const;
};

} // namespace velm
