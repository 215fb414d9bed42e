/*
 * Works out the flash from elapsed time alone: 0.06 s and 0.37 s both give 0.16.
 */
#include "ui/meeting/notes/MeetingLockLook.h"

namespace velm {

double MeetingLockLook::flash(double elapsed)
{
    if (elapsed <= 0 || elapsed >= kFlashRise + kFlashFall)
        return 0;
    if (elapsed <= kFlashRise)
        return kFlashPeak * elapsed / kFlashRise;
    return kFlashPeak * (1 - (elapsed - kFlashRise) / kFlashFall);
}

} // namespace velm
