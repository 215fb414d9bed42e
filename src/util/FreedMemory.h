#pragma once

namespace velm {

/// Memory the allocator kept after large transient work.
namespace FreedMemory {

/// Hands the pages of freed memory back to the system, on a pool thread:
/// the allocator keeps them after a large document was built and laid out,
/// and its peak then stays resident. Where the C library cannot, nothing
/// happens. Any thread; non-blocking.
void returnToSystem();

/// From now on blocks of megabytes are mapped on their own and unmapped when
/// freed. glibc otherwise raises its thresholds to the largest block freed
/// so far (up to 32 MB): after a long note was copied once, its later copies
/// come from the heaps, and a heap's free end of megabytes is never given
/// back (`malloc_trim` leaves a thread's heap untouched). Call once, early.
void returnLargeBlocksWhenFreed();

} // namespace FreedMemory

} // namespace velm
