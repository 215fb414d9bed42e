#pragma once

#include "ui/settings/HistoryRow.h"
#include "ui/settings/SettingsPage.h"

#include <functional>

namespace velm {

class HistoryManager;
class NotificationCenter;
class RecentRecordingsView;
class SettingsScrollView;
class TopBar;

/// The home page: the recent dictations under the "Home" top bar, whose
/// trailing end holds the microphone button.
class HomeView : public SettingsPage {
    Q_OBJECT
public:
    /// Parts that other areas supply; each may be empty.
    struct Parts {
        /// The microphone button of the top bar; an empty slot until then.
        std::function<QWidget*(QWidget* parent)> microphoneButton;
        /// The usage statistics panel above the recent dictations.
        std::function<QWidget*(QWidget* parent)> statistics;
        /// The history row the recent dictations are listed with; without
        /// it the section has its header and states but no rows.
        HistoryRow::Factory historyRow;
    };

    HomeView(HistoryManager& history, NotificationCenter& bus, Parts parts, QWidget* parent = nullptr);

    QString title() const override;
    TopBar* topBar() const { return m_topBar; }
    SettingsScrollView* scrollView() const { return m_scroll; }
    RecentRecordingsView* recentRecordings() const { return m_recent; }

private:
    TopBar* m_topBar;
    SettingsScrollView* m_scroll;
    RecentRecordingsView* m_recent;
};

} // namespace velm
