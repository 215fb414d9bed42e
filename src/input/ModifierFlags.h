#pragma once

#include <QString>
#include <QStringList>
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

/// The names of the keys as the Linux desktops show them in shortcuts
/// ("Ctrl+Alt+Space"): Control is Ctrl, Option is Alt, Command is Super.
/// Stored shortcuts keep the data model's codes; only what is shown uses these.
namespace KeyLabels {
inline constexpr QLatin1StringView control{"Ctrl"};
inline constexpr QLatin1StringView option{"Alt"};
inline constexpr QLatin1StringView shift{"Shift"};
inline constexpr QLatin1StringView command{"Super"};
/// The right Command key alone is a shortcut of its own.
inline constexpr QLatin1StringView rightCommand{"Right Super"};
inline constexpr QLatin1StringView function{"Fn"};
inline constexpr QLatin1StringView capsLock{"Caps Lock"};
/// Between the names of a shortcut's keys in one line of text.
inline constexpr QLatin1StringView separator{"+"};
} // namespace KeyLabels

/// Command, Shift, Option and Control only; every other flag is dropped.
int carbonFlagsFromEventFlags(quint64 flags);
quint64 eventFlagsFromCarbonFlags(int carbonFlags);
/// "Ctrl", "Alt", "Shift", "Super" of the flags present, in that order.
QStringList modifierFlagLabels(quint64 flags);

} // namespace velm
