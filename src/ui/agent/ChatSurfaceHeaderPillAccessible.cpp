/*
 * Presents the pill to assistive technologies as one grouping. Its name and actions are built from
 * the pill's state at each query, with nothing cached, and an invoked action leaves as one of the
 * pill's signals.
 */
#include "ui/agent/ChatSurfaceHeaderPillAccessible.h"

#include "ui/agent/ChatSurfaceHeaderPill.h"

#include <QCoreApplication>

namespace velm {

// `widget` must be a ChatSurfaceHeaderPill: the methods below cast it without a check.
ChatSurfaceHeaderPillAccessible::ChatSurfaceHeaderPillAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Grouping)
{
}

QString ChatSurfaceHeaderPillAccessible::disableAction()
{
    return QCoreApplication::translate("ChatSurface", "Disable for session");
}

QString ChatSurfaceHeaderPillAccessible::revokeBypassAction()
{
    return QCoreApplication::translate("ChatSurface", "Revoke bypass permissions");
}

QString ChatSurfaceHeaderPillAccessible::text(QAccessible::Text type) const
{
    const auto* pill = static_cast<const ChatSurfaceHeaderPill*>(widget());
    switch (type) {
    case QAccessible::Name: {
        QStringList parts{pill->agent()};
        if (!pill->subtitle().isEmpty())
            parts << pill->subtitle();
        if (pill->showsBypassBadge())
            parts << QCoreApplication::translate("ChatSurface", "bypassing permissions");
        if (const QString waiting = pill->waitingCountText(); !waiting.isEmpty())
            parts << QCoreApplication::translate("ChatSurface", "%1 more waiting").arg(waiting);
        return parts.join(QStringLiteral(", "));
    }
    default: return QAccessibleWidget::text(type);
    }
}

// Replaces the base class's actions rather than adding to them.
QStringList ChatSurfaceHeaderPillAccessible::actionNames() const
{
    QStringList names{disableAction()};
    if (static_cast<const ChatSurfaceHeaderPill*>(widget())->showsBypassBadge())
        names << revokeBypassAction();
    return names;
}

void ChatSurfaceHeaderPillAccessible::doAction(const QString& actionName)
{
    auto* pill = static_cast<ChatSurfaceHeaderPill*>(widget());
    // Matched by translated text, so both sides must come from the functions actionNames() uses.
    // The badge is checked again, as it may have gone since the list was read.
    if (actionName == disableAction())
        emit pill->disableRequested();
    else if (actionName == revokeBypassAction() && pill->showsBypassBadge())
        emit pill->revokeBypassRequested();
}

} // namespace velm
