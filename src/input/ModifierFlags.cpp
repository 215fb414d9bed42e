#include "input/ModifierFlags.h"

namespace velm {
namespace {

struct FlagPair {
    quint64 eventFlag;
    int carbonFlag;
};
constexpr FlagPair kFlagPairs[] = {
    {EventFlags::command, CarbonModifiers::command},
    {EventFlags::shift, CarbonModifiers::shift},
    {EventFlags::option, CarbonModifiers::option},
    {EventFlags::control, CarbonModifiers::control},
};

} // namespace

int carbonFlagsFromEventFlags(quint64 flags)
{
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

QString modifierFlagsDescription(quint64 flags)
{
    QString text;
    if (flags & EventFlags::control)
        text += QStringLiteral("⌃");
    if (flags & EventFlags::option)
        text += QStringLiteral("⌥");
    if (flags & EventFlags::shift)
        text += QStringLiteral("⇧");
    if (flags & EventFlags::command)
        text += QStringLiteral("⌘");
    return text;
}

} // namespace velm
