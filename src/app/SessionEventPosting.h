#pragma once

#include "platform/AccessibilityStatus.h"

#include <memory>

namespace velm {

struct DesktopSession;
struct SessionInputBackends;

/// The launch check's "may post keys" for the key route the session chose:
/// the X server's XTEST extension on X11; on Wayland whether the compositor
/// gave us its virtual keyboard. The portal route and a desktop with no
/// route are told by their own desktop-session notices, which say what to
/// do; an accessibility warning would send the user to a panel that cannot
/// change either.
std::unique_ptr<EventPostingAccess> makeSessionEventPosting(const DesktopSession& session,
                                                            const SessionInputBackends& backends);

} // namespace velm
