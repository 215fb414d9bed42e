#include "ui/kit/AccessibleAnnouncement.h"

#include <QAccessible>
#include <QWidget>

#include <utility>

namespace velm::AccessibleAnnouncement {

namespace {
Observer& observer()
{
    static Observer watching;
    return watching;
}
} // namespace

void announce(QWidget* carrier, const QString& text)
{
    if (!carrier || text.isEmpty())
        return;
    carrier->setAccessibleName(text);
    QAccessibleEvent alert(carrier, QAccessible::Alert);
    if (observer())
        observer()(alert);
    QAccessible::updateAccessibility(&alert);
}

QWidget* makeAnnouncer(QWidget* parent)
{
    auto* announcer = new QWidget(parent);
    announcer->setObjectName(QStringLiteral("AccessibleAnnouncer"));
    announcer->setFocusPolicy(Qt::NoFocus);
    announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
    announcer->setFixedSize(0, 0);
    return announcer;
}

void setObserver(Observer watching)
{
    observer() = std::move(watching);
}

} // namespace velm::AccessibleAnnouncement
