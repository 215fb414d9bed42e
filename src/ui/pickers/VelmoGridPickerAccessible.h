#pragma once

#include <QAccessibleWidget>

namespace velm {

/// A grid picker's button as assistive technologies see it: a button that
/// opens its grid of choices, named as the caller named it, with a press
/// that opens or closes the grid as a click does.
class VelmoGridPickerAccessible : public QAccessibleWidget {
public:
    explicit VelmoGridPickerAccessible(QWidget* widget);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

} // namespace velm
