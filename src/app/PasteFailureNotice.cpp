#include "app/PasteFailureNotice.h"

#include "dictation/ResultPaster.h"
#include "platform/DesktopNotifications.h"

namespace velm {

void tellRefusedClipboardWrites(ResultPaster& paster, DesktopNotifications& notifications)
{
    QObject::connect(&paster, &ResultPaster::clipboardRefusedText, &paster, [&notifications] {
        notifications.show({QStringLiteral("Your text was not pasted"),
                            QStringLiteral("The clipboard did not take your dictated text. Copy it from the "
                                           "history window."),
                            {}});
    });
}

} // namespace velm
