/*
 * Holds the fixed facts of each settings page in one table and the sidebar's make-up in another.
 * The lookups by tab index the first table, and the lookup by identifier searches it.
 * sidebarRowIsLit uses both, so a page without a row can light the row of a related one.
 */
#include "ui/settings/SettingsViewTab.h"

#include <QCoreApplication>

namespace velm {

namespace {

struct TabRecord {
    SettingsViewTab tab;
    const char* raw;
    const char* title;
    const char* icon;
};

// The records stand in the order of the enum, as recordOf uses the enum's value for the index:
// vocabulary is 5, so it is the sixth record. A page added to one goes at the same place in the
// other, or titles and icons shift to the wrong pages.
constexpr TabRecord kTabs[] = {
    {SettingsViewTab::home, "home", QT_TRANSLATE_NOOP("SettingsViewTab", "Home"), "house.fill"},
    {SettingsViewTab::meetings, "meetings", QT_TRANSLATE_NOOP("SettingsViewTab", "Meetings"), "text.page.fill"},
    {SettingsViewTab::modes, "modes", QT_TRANSLATE_NOOP("SettingsViewTab", "Transcribe"), "quote.bubble.fill"},
    {SettingsViewTab::configuration, "configuration", QT_TRANSLATE_NOOP("SettingsViewTab", "Configuration"), "gear"},
    {SettingsViewTab::advConfiguration, "advConfiguration", QT_TRANSLATE_NOOP("SettingsViewTab", "Advanced settings"),
     "gear"},
    {SettingsViewTab::vocabulary, "vocabulary", QT_TRANSLATE_NOOP("SettingsViewTab", "Vocabulary"), "book.closed.fill"},
    {SettingsViewTab::audio, "audio", QT_TRANSLATE_NOOP("SettingsViewTab", "Sound"), "speaker.wave.2.fill"},
    {SettingsViewTab::about, "about", QT_TRANSLATE_NOOP("SettingsViewTab", "About"), "info.circle.fill"},
    {SettingsViewTab::history, "history", QT_TRANSLATE_NOOP("SettingsViewTab", "History"), "fossil.shell.fill"},
    {SettingsViewTab::modelLibrary, "modelLibrary", QT_TRANSLATE_NOOP("SettingsViewTab", "Models library"),
     "book.fill"},
};

const TabRecord& recordOf(SettingsViewTab tab)
{
    return kTabs[static_cast<int>(tab)];
}

} // namespace

QString rawValue(SettingsViewTab tab)
{
    return QString::fromLatin1(recordOf(tab).raw);
}

std::optional<SettingsViewTab> settingsViewTabFromRawValue(const QString& raw)
{
    for (const TabRecord& record : kTabs) {
        // The match is exact and minds the case: "Home" finds nothing.
        if (raw == QLatin1String(record.raw))
            return record.tab;
    }
    return std::nullopt;
}

QString settingsViewTabTitle(SettingsViewTab tab)
{
    // The context must be the one the table's QT_TRANSLATE_NOOP marks carry, or the translation is
    // not found.
    return QCoreApplication::translate("SettingsViewTab", recordOf(tab).title);
}

QString settingsViewTabIcon(SettingsViewTab tab)
{
    return QString::fromLatin1(recordOf(tab).icon);
}

QList<SettingsViewTab> allSettingsViewTabs()
{
    QList<SettingsViewTab> tabs;
    for (const TabRecord& record : kTabs)
        tabs << record.tab;
    return tabs;
}

const QList<SettingsSidebarEntry>& settingsSidebarEntries()
{
    // Built on the first call and kept, so the reference returned stays valid for later callers.
    static const QList<SettingsSidebarEntry> entries = [] {
        const QColor blue(QStringLiteral("#007AFF"));
        const QColor grey(QStringLiteral("#4A4A4A"));
        const auto row = [](SettingsViewTab tab, QColor dark, QColor light,
                            std::optional<SettingsViewTab> also = std::nullopt) {
            return SettingsSidebarEntry{tab, 0, dark, light, also};
        };
        const SettingsSidebarEntry gap{std::nullopt, 10, {}, {}, std::nullopt};
        return QList<SettingsSidebarEntry>{
            row(SettingsViewTab::home, QColor(QStringLiteral("#FF651D")), QColor(QStringLiteral("#FF8148")),
                SettingsViewTab::history),
            gap,
            row(SettingsViewTab::modes, blue, blue),
            row(SettingsViewTab::meetings, blue, blue),
            row(SettingsViewTab::vocabulary, blue, blue),
            gap,
            row(SettingsViewTab::configuration, grey, grey, SettingsViewTab::advConfiguration),
            row(SettingsViewTab::audio, grey, grey),
            row(SettingsViewTab::modelLibrary, grey, grey),
        };
    }();
    return entries;
}

// With "history" shown, the home row fails the first test but its entry names history in
// alsoLitFor, so it is lit. With "about" shown no sidebar row is lit, as no entry names it.
bool sidebarRowIsLit(SettingsViewTab row, const QString& shown)
{
    if (shown == rawValue(row))
        return true;
    for (const SettingsSidebarEntry& entry : settingsSidebarEntries()) {
        // A gap has no tab, and an empty optional equals no row.
        if (entry.tab == row && entry.alsoLitFor && rawValue(*entry.alsoLitFor) == shown)
            return true;
    }
    return false;
}

} // namespace velm
