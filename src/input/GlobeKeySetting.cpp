/*
 * Fixed answers for a desktop without Globe key functions; the override request is ignored.
 */
#include "input/GlobeKeySetting.h"

namespace velm {

bool globeKeyFunctionsAvailable()
{
    return false;
}

int globeKeyUsageType()
{
    return 4;
}

void applyGlobeKeyOverride(bool fnKeyShortcutPresent)
{
    (void)fnKeyShortcutPresent;
}

} // namespace velm
