#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace velm {

/// The four standard edit actions whose menu items the application finds and
/// presses in the frontmost application's Edit menu.
enum class SystemMenuItem { copy, paste, cut, selectAll };

inline constexpr std::array<SystemMenuItem, 4> kAllSystemMenuItems{SystemMenuItem::copy, SystemMenuItem::paste,
                                                                   SystemMenuItem::cut, SystemMenuItem::selectAll};

/// "copy:", "paste:", "cut:" or "selectAll:".
QString rawValue(SystemMenuItem item);
/// The item of a raw value (exact, case-sensitive), none for other texts.
std::optional<SystemMenuItem> systemMenuItemFromRawValue(const QString& rawValue);
/// The case name used in log lines: "copy", "paste", "cut", "selectAll".
QString caseName(SystemMenuItem item);
/// "C", "V", "X" or "A".
QString commandCharacter(SystemMenuItem item);
/// The item's menu titles in 35 languages. Any thread.
const QSet<QString>& localizedTitles(SystemMenuItem item);
/// Whether `title` is one of the item's titles (false without a title).
bool isLocalizedTitle(SystemMenuItem item, const std::optional<QString>& title);

} // namespace velm
