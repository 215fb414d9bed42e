#pragma once

#include <QAccessibleWidget>

#include <functional>

class QAbstractButton;

namespace velm {

/// A painted button as assistive technologies see it: a push button (or a
/// check box while checkable) named by its accessible name, its text or,
/// for an icon-only button, the meaning of its icon; pressed, checked,
/// focus and availability as states; press or toggle as its action.
class KitButtonAccessible : public QAccessibleWidget {
public:
    struct Options {
        /// Names a button that has neither an accessible name nor a text.
        std::function<QString()> fallbackName;
        /// NoRole: a check box while checkable, else a push button.
        QAccessible::Role role = QAccessible::NoRole;
        /// A button that shows an on/off state without being checkable (a star).
        std::function<bool()> checked;
    };

    explicit KitButtonAccessible(QAbstractButton* button);
    KitButtonAccessible(QAbstractButton* button, Options options);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    QAbstractButton* button() const;

private:
    bool isToggle() const;

    Options m_options;
};

} // namespace velm
