/*
 * Connects the transcript view to Qt accessibility: after install() has run, the registered
 * factory wraps a view in a static-text interface whose name is read from the view at each query.
 */
#include "ui/recording/RealtimeTranscriptAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/recording/RealtimeTranscriptView.h"

namespace velm {

RealtimeTranscriptAccessible::RealtimeTranscriptAccessible(RealtimeTranscriptView* view)
    : QAccessibleWidget(view, QAccessible::StaticText)
{
}

void RealtimeTranscriptAccessible::install()
{
    // The initialiser of a function-local static runs once, so calling install() again registers
    // nothing more.
    static const bool registered = [] {
        KitAccessibility::registerInterface("velm::RealtimeTranscriptView", [](QObject* object) -> QAccessibleInterface* {
            return new RealtimeTranscriptAccessible(static_cast<RealtimeTranscriptView*>(object));
        });
        return true;
    }();
    Q_UNUSED(registered);
}

QString RealtimeTranscriptAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return static_cast<const RealtimeTranscriptView*>(widget())->plainText();
    return QAccessibleWidget::text(t);
}

} // namespace velm
