#pragma once

#include "platform/GlobalClickMonitor.h"

namespace velm {

/// Desktop clicks the test sends by hand; counts its subscriptions.
class ScriptedGlobalClickMonitor final : public GlobalClickMonitor {
public:
    bool start() override
    {
        ++starts;
        return running = available;
    }
    void stop() override { running = false; }

    /// Delivered only while subscribed, as the real backend does.
    void click(QPoint position)
    {
        if (running)
            emit pressed(position);
    }

    bool available = true;
    bool running = false;
    int starts = 0;
};

} // namespace velm
