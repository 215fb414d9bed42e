#pragma once

#include "ui/settings/SettingsViewTab.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace velm {

class SettingsPage;

/// Maps a page identifier to the page the settings window shows. Areas add
/// a factory for their page; a page without one shows a placeholder that
/// names it; "about" and identifiers that are no page show the fallback.
class SettingsPageBuilder {
public:
    /// Makes the page, parented to `parent`; it holds the services it needs.
    using Factory = std::function<SettingsPage*(QWidget* parent)>;

    void add(SettingsViewTab tab, Factory factory);
    bool has(SettingsViewTab tab) const { return m_factories.contains(int(tab)); }
    /// A new page for the identifier, never null.
    SettingsPage* build(const QString& tabID, QWidget* parent) const;

private:
    QHash<int, Factory> m_factories;
};

} // namespace velm
