#include "ui/kit/AccessibleAnnouncer.h"

#include "ui/kit/KitAccessibility.h"

#include <QAccessibleWidget>

namespace velm {

namespace {

/// A notification that shows while its window does. The widget itself never
/// shows: Qt would tell of every window's showing as the notification's,
/// which a screen reader reads again with the last announcement's text.
class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = !widget()->window()->isVisible();
        return state;
    }
};

QAccessibleInterface* createAnnouncerAccessible(QObject* object)
{
    return new AnnouncerAccessible(static_cast<QWidget*>(object));
}

} // namespace

AccessibleAnnouncer::AccessibleAnnouncer(QWidget* parent) : WidgetBase(parent)
{
    KitAccessibility::registerInterface("velm::AccessibleAnnouncer", &createAnnouncerAccessible);
    setObjectName(QStringLiteral("AccessibleAnnouncer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    hide();
}

} // namespace velm
