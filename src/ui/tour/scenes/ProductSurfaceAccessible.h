#pragma once

#include <QAccessibleWidget>

namespace velm {

/// The embedded meeting window as assistive technologies see it: one group
/// named after what it shows, whose contents are reachable only in the
/// steps that let the user try the window.
class ProductSurfaceAccessible : public QAccessibleWidget {
public:
    explicit ProductSurfaceAccessible(QWidget* widget);

    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
};

} // namespace velm
