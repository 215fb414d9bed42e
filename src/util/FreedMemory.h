#pragma once

#include <functional>

class QObject;

namespace velm {

/// Memory the allocator kept after large transient work.
namespace FreedMemory {

/// Hands the pages of freed memory back to the system, on a pool thread:
/// the allocator keeps them after large work (a long document built and
/// laid out, a meeting saved, a window's pictures) and its peak then stays
/// resident. Call at idle points. Where the C library cannot, nothing
/// happens. Any thread; non-blocking.
void returnToSystem();
/// The same; `done` then runs on the main thread, unless `context` (a
/// main-thread object) is gone by then. Any thread.
void returnToSystemThen(QObject* context, std::function<void()> done);
/// The same, done before it returns on a worker that has just let go of
/// what a large piece of work built, so that the work's result is seen only
/// once its memory is back. It holds the heap while it walks it (a few
/// milliseconds over a large one): on the GUI thread it is left to a pool
/// thread, as returnToSystem().
void returnToSystemHere();

/// From now on blocks of up to 32 MB come from the heap, and what is freed
/// stays there (its free end up to 32 MB) for the next allocation until
/// returnToSystem(): a window-sized picture made every
/// frame (a resize, a blur, the minimise warp's snapshot on a large screen)
/// then reuses warm pages instead of having them mapped and zeroed afresh.
/// All threads share one heap, so that returnToSystem() reaches every
/// free page (glibc's trim leaves the free end of other threads' heaps
/// alone). Call once, first thing in main, before any thread starts.
void reuseFreedBlocks();

} // namespace FreedMemory

} // namespace velm
