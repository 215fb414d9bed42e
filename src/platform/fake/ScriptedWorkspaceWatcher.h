#pragma once

#include "platform/WorkspaceChangeWatcher.h"

namespace velm {

/// Workspace switches the test makes by hand.
class ScriptedWorkspaceWatcher final : public WorkspaceChangeWatcher {
public:
    bool start() override { return running = available; }
    void stop() override { running = false; }

    /// Delivered only while subscribed, as the real backend does.
    void switchWorkspace()
    {
        if (running)
            emit workspaceChanged();
    }

    bool available = true;
    bool running = false;
};

} // namespace velm
