#pragma once

#include <QString>

namespace velm {

/// The sound server as a whole: is it answering, and restarting it.
class SoundServer {
public:
    virtual ~SoundServer() = default;
    /// Asks the server something small; returns once it has answered
    /// (whether it accepted the connection or refused it). May block for as
    /// long as a hung server does: callers put their own limit on it.
    virtual void probe() = 0;
    /// Restarts the user's sound server; true when the restart command ran
    /// and exited with status 0. Blocking.
    virtual bool restart() = 0;
};

} // namespace velm
