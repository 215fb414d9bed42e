/*
 * Holds one process-wide flag, created on first use and then shared.
 */
#include "util/DataFolderAccess.h"

namespace velm {

Atomic<bool>& dataFolderAccessDenied()
{
    static Atomic<bool> flag(false);
    return flag;
}

} // namespace velm
