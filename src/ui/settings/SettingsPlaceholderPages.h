#pragma once

#include "ui/settings/SettingsPage.h"

class QLabel;

namespace velm {

class TopBar;

/// A page whose own view is not part of this build yet: its top bar with
/// the page's title and one line that names the page.
class PlaceholderSettingsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit PlaceholderSettingsPage(SettingsViewTab tab, QWidget* parent = nullptr);
    QString title() const override;
    SettingsViewTab tab() const { return m_tab; }
    QLabel* message() const { return m_message; }

private:
    SettingsViewTab m_tab;
    QLabel* m_message;
};

/// What "about" and any identifier that is no page show: one line of text.
class FallbackSettingsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit FallbackSettingsPage(QWidget* parent = nullptr);
    QString title() const override { return {}; }
    static QString text();
};

} // namespace velm
