#pragma once

#include <QAccessibleWidget>

namespace velm {

/// A toast scene as assistive technologies see it: one group named by the
/// scene's label whose only child is the toast, and only while the toast is
/// visible; the drawn desktop around it is not in the tree.
class ToastDesktopAccessible : public QAccessibleWidget {
public:
    explicit ToastDesktopAccessible(QWidget* widget);

    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
};

} // namespace velm
