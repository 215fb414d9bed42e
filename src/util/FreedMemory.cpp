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

} // namespace velm
