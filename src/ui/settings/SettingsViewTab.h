#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// The pages of the settings window. The raw values are the stored and
/// posted identifiers ("home", "modes", ...).
enum class SettingsViewTab {
    home,
    meetings,
    modes,
    configuration,
    advConfiguration,
    vocabulary,
    audio,
    about,
    history,
    modelLibrary,
};

QString rawValue(SettingsViewTab tab);
/// The page with that identifier; none for any other text.
std::optional<SettingsViewTab> settingsViewTabFromRawValue(const QString& raw);
/// The sidebar title, translated.
QString settingsViewTabTitle(SettingsViewTab tab);
/// The symbol name of the page's icon (drawn through SymbolIcons).
QString settingsViewTabIcon(SettingsViewTab tab);
QList<SettingsViewTab> allSettingsViewTabs();

/// One entry of the sidebar: a row for a page, or a gap of some points.
struct SettingsSidebarEntry {
    std::optional<SettingsViewTab> tab; ///< none: a gap
    qreal gap = 0;
    QColor darkTile;
    QColor lightTile;
    /// A page without a row of its own that lights this row.
    std::optional<SettingsViewTab> alsoLitFor;
};

/// The sidebar's rows and gaps, top to bottom.
const QList<SettingsSidebarEntry>& settingsSidebarEntries();

/// Whether the row of `row` is lit while `shown` is the selected page id.
bool sidebarRowIsLit(SettingsViewTab row, const QString& shown);

} // namespace velm
