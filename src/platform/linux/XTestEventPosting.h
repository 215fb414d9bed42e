#pragma once

#include "platform/AccessibilityStatus.h"

#include <QString>

namespace velm {

/// Key events are posted through the X server's XTEST extension; without it
/// (or without an X server) nothing can be typed into other applications.
class XTestEventPosting final : public EventPostingAccess {
public:
    /// `display` empty means $DISPLAY.
    explicit XTestEventPosting(QString display = {});
    bool mayPostEvents() override;

private:
    QString m_display;
};

} // namespace velm
