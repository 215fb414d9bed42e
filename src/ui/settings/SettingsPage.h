#pragma once

#include "ui/settings/SettingsViewTab.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// What every page of the settings window is. The page builder makes a
/// page afresh each time it becomes the selected one, through a factory
/// that hands it only its own services; the page reads them (Qt properties
/// and their change signals) and sends intents back as signals. When the
/// user leaves a page the window calls apply(); revert() throws away edits
/// not yet stored. Pages that store each change at once leave both empty.
class SettingsPage : public WidgetBase {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr) : WidgetBase(parent) {}

    /// The page's title (its top bar shows it).
    virtual QString title() const = 0;
    /// Stores what the page holds that is not stored yet.
    virtual void apply() {}
    /// Drops edits not yet stored and shows the stored values again.
    virtual void revert() {}

signals:
    /// Intent: show another page (a link on this page).
    void tabRequested(SettingsViewTab tab);
};

} // namespace velm
