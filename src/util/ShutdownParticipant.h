#pragma once

#include <QCoroTask>

namespace velm {

/// Something that holds unfinished user data while it runs (a dictation, a
/// meeting) and must close it properly before the process ends.
class ShutdownParticipant {
public:
    virtual ~ShutdownParticipant() = default;
    /// Stops what runs and writes what it holds (audio closed, metadata and
    /// database row written), then releases its resources. Never throws.
    /// Main thread only.
    virtual QCoro::Task<void> finishForQuit() = 0;
};

} // namespace velm
