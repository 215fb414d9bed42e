#pragma once

#include "platform/AlertVolume.h"
#include "util/VelmorandineError.h"

namespace velm {

/// For desktops whose sound server offers no event-sound volume: every call
/// reports that the facility is not available.
class UnavailableAlertVolume final : public AlertVolume {
public:
    QCoro::Task<int> mute(std::stop_token) override
    {
        throw VelmorandineError::unknownError(QStringLiteral("The alert volume is not available"));
        co_return 0;
    }
    QCoro::Task<void> setVolume(int, std::stop_token) override
    {
        throw VelmorandineError::unknownError(QStringLiteral("The alert volume is not available"));
        co_return;
    }
};

} // namespace velm
