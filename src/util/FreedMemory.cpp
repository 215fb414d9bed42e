#include "util/FreedMemory.h"

#include <QThreadPool>

#if defined(VELM_HAVE_MALLOC_TRIM)
#include <malloc.h>
#endif

namespace velm {

void FreedMemory::returnToSystem()
{
#if defined(VELM_HAVE_MALLOC_TRIM)
    // Trimming walks every arena: never on the GUI thread.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

void FreedMemory::returnLargeBlocksWhenFreed()
{
#if defined(VELM_HAVE_MALLOC_TRIM)
    // Below this a block comes from the heaps as glibc would: what is
    // allocated and freed per frame (a window's picture) stays cheap.
    constexpr int kLargeBlockBytes = 4 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
#endif
}

} // namespace velm
