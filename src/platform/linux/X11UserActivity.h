#pragma once

#include "platform/UserActivity.h"
#include "platform/linux/X11Display.h"

namespace velm {

/// The X server's idle time (MIT-SCREEN-SAVER extension).
class X11UserActivity final : public UserActivity {
public:
    explicit X11UserActivity(const QString& displayName = {});
    std::optional<std::chrono::milliseconds> timeSinceLastInput() override;

private:
    X11Display m_display;
    std::optional<bool> m_hasExtension; ///< Asked at the first call.
};

} // namespace velm
