#pragma once

#include <QAccessibleWidget>

namespace velm {

/// A click-to-edit text as assistive technologies see it: while it shows
/// its text, a text read by its name with a press that starts the edit, as
/// a click does; while it is edited, the group of the field and its confirm
/// and cancel buttons.
class InlineTextFieldAccessible : public QAccessibleWidget {
public:
    explicit InlineTextFieldAccessible(QWidget* widget);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

} // namespace velm
