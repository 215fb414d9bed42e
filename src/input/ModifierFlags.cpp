/*
 * Translates modifier masks between event flags and Carbon bits through one shared table, and
 * lists the labels of the flags present.
 */
#include "input/ModifierFlags.h"

namespace velm {
namespace {

struct FlagPair {
    quint64 eventFlag;
    int carbonFlag;
};
// Both directions walk this table, so a flag without a row, such as Fn or Caps Lock, is dropped
// either way.
constexpr FlagPair kFlagPairs[] = {
    {EventFlags::command, CarbonModifiers::command},
    {EventFlags::shift, CarbonModifiers::shift},
    {EventFlags::option, CarbonModifiers::option},
    {EventFlags::control, CarbonModifiers::control},
};

} // namespace

int carbonFlagsFromEventFlags(quint64 flags)
{
    // Command and Shift, 0x120000, give 256 | 512 = 768.
    int carbon = 0;
    for (const FlagPair& pair : kFlagPairs)
        if (flags & pair.eventFlag)
            carbon |= pair.carbonFlag;
    return carbon;
}

quint64 eventFlagsFromCarbonFlags(int carbonFlags)
{
    quint64 flags = 0;
    for (const FlagPair& pair : kFlagPairs)
        if (carbonFlags & pair.carbonFlag)
            flags |= pair.eventFlag;
    return flags;
}

QStringList modifierFlagLabels(quint64 flags)
{
    // The order of these checks is the order of the labels.
    QStringList labels;
    if (flags & EventFlags::control)
        labels.append(KeyLabels::control);
    if (flags & EventFlags::option)
        labels.append(KeyLabels::option);
    if (flags & EventFlags::shift)
        labels.append(KeyLabels::shift);
    if (flags & EventFlags::command)
        labels.append(KeyLabels::command);
    return labels;
}

} // namespace velm
