#pragma once

#include <QCoroTask>
#include <QCoroTimer>

#include <chrono>

namespace velm {

/// Resumes on a later turn of the event loop. The debug snapshot reads
/// answer from other programs; letting the loop run between them keeps the
/// window's stall as short as one read.
inline QCoro::Task<void> nextEventLoopTurn()
{
    auto waiting = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(waiting);
}

} // namespace velm
