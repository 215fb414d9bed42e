#pragma once

#include <QString>
#include <QtGlobal>

namespace velm {

/// The platform event-flag bits of the data model (device-independent part).
namespace EventFlags {
inline constexpr quint64 capsLock = 0x10000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;
} // namespace EventFlags

/// The Carbon modifier mask of stored and applied shortcuts.
namespace CarbonModifiers {
inline constexpr int command = 256;
inline constexpr int shift = 512;
inline constexpr int option = 2048;
inline constexpr int control = 4096;
inline constexpr int function = 0x20000;
} // namespace CarbonModifiers

/// Command, Shift, Option and Control only; every other flag is dropped.
int carbonFlagsFromEventFlags(quint64 flags);
quint64 eventFlagsFromCarbonFlags(int carbonFlags);
/// "⌃", "⌥", "⇧", "⌘" of the flags present, in that order.
QString modifierFlagsDescription(quint64 flags);

} // namespace velm
