#pragma once

#include "ui/settings/RetentionChoiceModel.h"
#include "ui/settings/SettingsPage.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace velm {

class AppearanceService;
class ConfigurationToggle;
class GlobeKeyActions;
class NotificationCenter;
class RecordingRetention;
class RecordingWindowSelectorView;
class SettingsScrollView;
class SettingsCard;
class ShortcutManager;
class ShortcutsConfigurationView;
class TopBar;
class UserDefaults;
class VelmoPicker;

/// The "Configuration" page: the recording window and theme tiles, the
/// global shortcuts, and the application rows (updates, launch at login,
/// error logging, how long recordings are kept), ending with the way to the
/// advanced page. Every change is stored and takes effect when made.
class ConfigurationView : public SettingsPage {
    Q_OBJECT
public:
    static constexpr auto kLaunchOnLoginKey = "launchOnLogin";
    static constexpr auto kErrorLoggingEnabledKey = "errorLoggingEnabled";
    static constexpr auto kAutomaticUpdateChecksKey = "automaticallyCheckForUpdates";

    struct Dependencies {
        UserDefaults& defaults;
        NotificationCenter& bus;
        AppearanceService& appearance;
        ShortcutManager& shortcuts;
        GlobeKeyActions& globeKey;
        /// Null when the recording database is not open.
        const RecordingRetention* retention = nullptr;
        std::function<std::optional<RetentionPolicy>()> retentionPolicy;
        int modeCount = 1;
        // The application's recorder flags.
        std::function<bool()> isMinimized;
        std::function<bool()> alwaysShowMiniRecorder;
        std::function<void(bool)> setAlwaysShowMiniRecorder;
        // Launch at login: writes or removes the autostart entry; reads whether it is in force.
        std::function<void(bool)> setLaunchOnLogin;
        std::function<bool()> isLaunchOnLoginEnabled;
        // Updates: the check the user asks for, and the automatic checks.
        std::function<void()> checkForUpdates;
        std::function<void(bool)> setAutomaticUpdateChecks;
        /// Updates come from the package source unless a feed is set; without
        /// one the update rows are left out (a check could only fail).
        bool updateFeedConfigured = false;
        /// The microphone button of the top bar; may be empty.
        std::function<QWidget*(QWidget* parent)> microphoneButton;
    };

    explicit ConfigurationView(Dependencies dependencies, QWidget* parent = nullptr);

    QString title() const override;

    RecordingWindowSelectorView* recordingWindowSelector() const { return m_selector; }
    ShortcutsConfigurationView* shortcuts() const { return m_shortcuts; }
    RetentionChoiceModel& retention() { return m_retention; }
    VelmoPicker* retentionPicker() const { return m_retentionPicker; }
    QMessageBox* retentionAlert() const { return m_retentionAlert; }
    /// Null without an update feed, as the check-for-updates button.
    ConfigurationToggle* automaticUpdatesToggle() const { return m_autoUpdates; }
    ConfigurationToggle* launchOnLoginToggle() const { return m_launchOnLogin; }
    ConfigurationToggle* errorLoggingToggle() const { return m_errorLogging; }
    QPushButton* checkForUpdatesButton() const { return m_checkForUpdates; }
    /// The line under the application rows that says when a change did not take.
    QLabel* statusMessage() const { return m_status; }
    SettingsCard* advancedCard() const { return m_advancedCard; }
    TopBar* topBar() const { return m_topBar; }
    SettingsScrollView* scrollView() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildApplicationGroup(QWidget* parent);
    QWidget* buildRetentionPicker(QWidget* parent);
    void launchOnLoginChanged(bool on);
    void showRetentionAlert();
    void updateRetentionPicker();
    void showStatus(const QString& text);

    Dependencies m_deps;
    RetentionChoiceModel m_retention;
    TopBar* m_topBar = nullptr;
    SettingsScrollView* m_scroll = nullptr;
    RecordingWindowSelectorView* m_selector = nullptr;
    ShortcutsConfigurationView* m_shortcuts = nullptr;
    QPushButton* m_checkForUpdates = nullptr;
    ConfigurationToggle* m_autoUpdates = nullptr;
    ConfigurationToggle* m_launchOnLogin = nullptr;
    ConfigurationToggle* m_errorLogging = nullptr;
    VelmoPicker* m_retentionPicker = nullptr;
    QObject* m_retentionTooltip = nullptr;
    QPointer<QMessageBox> m_retentionAlert;
    QLabel* m_status = nullptr;
    SettingsCard* m_advancedCard = nullptr;
};

} // namespace velm
