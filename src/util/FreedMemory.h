#pragma once

namespace velm {

/// Memory the allocator kept after large transient work.
namespace FreedMemory {

/// Hands the pages of freed memory back to the system, on a pool thread:
/// the allocator keeps them after a large document was built and laid out,
/// and its peak then stays resident. Where the C library cannot, nothing
/// happens. Any thread; non-blocking.
void returnToSystem();

} // namespace FreedMemory

} // namespace velm
