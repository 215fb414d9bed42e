#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

namespace velm {

/// The agent panel's header as assistive technologies see it: the agent's
/// name and what it works on, read as one group, with the pointer's two
/// commands as actions: disable the agent for this session (the close mark
/// over its logo, or the context menu) and, while permissions are bypassed,
/// revoke that (the badge's ×).
class ChatSurfaceHeaderPillAccessible : public QAccessibleWidget {
public:
    explicit ChatSurfaceHeaderPillAccessible(QWidget* widget);

    static QString disableAction();
    static QString revokeBypassAction();

    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

} // namespace velm
