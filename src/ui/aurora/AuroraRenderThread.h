#pragma once

#include <functional>

class QThread;

namespace velm {

/// The one thread of the process that draws the processor's glow frames,
/// named "Aurora render": started on first use, stopped when the
/// application ends. Jobs run one at a time in the order posted, so every
/// glow of the process shares one worker and a busy machine loses one core
/// at most to them.
class AuroraRenderThread {
public:
    /// Runs `job` on the render thread. Any thread; non-blocking. Nothing
    /// runs once the application has ended.
    static void post(std::function<void()> job);
    /// The thread (started), for checks of where the frames are drawn.
    static QThread* thread();
};

} // namespace velm
