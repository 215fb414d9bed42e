#pragma once

#include "ui/settings/SettingsPage.h"

#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
#include <QMessageBox>
class QPushButton;
class QVBoxLayout;

namespace velm {

class AppFolderMove;
class ConfigurationToggle;
class ExperimentalFeatureIcon;
class FolderSelectionView;
class SettingsScrollView;
class TopBar;
class UserDefaults;
class VelmoPicker;

/// The "Advanced settings" page: the tray click and the recording window,
/// how long the voice model stays loaded, audio pre-processing, where the
/// application folder lives (with a move of the whole folder), file sync,
/// what the clipboard holds after a paste and the other text-input rows,
/// the coding-agent plugins and experimental models. Every row stores its
/// value at once; the parts that use it read it at their next use.
class AdvancedSettings : public SettingsPage {
    Q_OBJECT
public:
    static constexpr auto kMenubarClickStartsRecordingKey = "menubarClickStartsRecording";
    static constexpr auto kRecordingViewEnabledKey = "recordingViewEnabled";
    static constexpr auto kCloseRecordingViewEnabledKey = "closeRecordingViewEnabled";
    static constexpr auto kAutoPasteEnabledKey = "autoPasteEnabled";
    static constexpr auto kAutoSubmitAfterPasteKey = "autoSubmitAfterPaste";
    static constexpr auto kClipboardBehaviourKey = "clipboardBehaviour";
    static constexpr auto kClipboardHistoryEnabledKey = "clipboardHistoryEnabled";
    static constexpr auto kSimulateKeypressesEnabledKey = "simulateKeypressesEnabled";
    static constexpr auto kEnableSilenceRemovalKey = "enableSilenceRemoval";
    static constexpr auto kEnableDynamicNormalizationKey = "enableDynamicNormalization";

    /// File sync as the page shows it.
    struct FileSync {
        std::function<bool()> isEnabled;
        std::function<bool()> isEnabling;
        std::function<void(bool)> setEnabled;
        std::function<QString()> userEmail;
    };

    struct Dependencies {
        UserDefaults& defaults;
        AppFolderMove& folderMove;
        /// The folder shown in the folder row: the user data folder.
        std::function<QString()> appFolder;
        FileSync fileSync;
        std::function<bool()> showExperimentalModels;
        std::function<void(bool)> setShowExperimentalModels;
        /// The coding-agent plugins section (gap, heading and card); null or
        /// empty: the section is absent.
        std::function<QWidget*(QWidget* parent)> agentPlugins;
        /// The microphone button of the top bar; may be empty.
        std::function<QWidget*(QWidget* parent)> microphoneButton;
    };

    explicit AdvancedSettings(Dependencies dependencies, QWidget* parent = nullptr);

    QString title() const override;

    /// The clipboard behaviour's title: the table's, else the stored text itself.
    static QString clipboardTitle(const QString& stored);
    static QString clipboardDescription(const QString& stored);
    /// The duration row shown for a stored value: its row, else the third.
    static int shownDelayRow(const UserDefaults& defaults);

    /// Shows the file sync row's current form (the wiring calls it on a change).
    void refreshFileSync();
    /// Reads the experimental-models switch again.
    void refreshExperimentalModels();

    ConfigurationToggle* toggle(const QString& key) const;
    QWidget* row(const QString& key) const;
    VelmoPicker* delayPicker() const { return m_delay; }
    VelmoPicker* clipboardPicker() const { return m_clipboard; }
    FolderSelectionView* folderChooser() const { return m_folderChooser; }
    QLabel* folderPath() const { return m_folderPath; }
    QLabel* folderStatus() const { return m_folderStatus; }
    QMessageBox* moveAlert() const { return m_moveAlert; }
    QMessageBox* refusalAlert() const { return m_refusalAlert; }
    ConfigurationToggle* fileSyncToggle() const { return m_fileSyncToggle; }
    QPushButton* addEmailButton() const { return m_addEmail; }
    QWidget* agentSection() const { return m_agents; }
    TopBar* topBar() const { return m_topBar; }
    /// Shows the move confirmation for `folder`, as a pick in the chooser does.
    void folderPicked(const QString& folder);

private:
    QWidget* group(const QString& title, QWidget* parent, QVBoxLayout*& rows);
    QWidget* addRow(QVBoxLayout* rows, const QString& key, const QString& title, const QString& help, QWidget* control,
                    bool divider = true);
    ConfigurationToggle* storedToggle(const QString& key, bool fallback);
    void buildApplication(QWidget* column);
    void buildVoiceModel(QWidget* column);
    void buildAudioProcessing(QWidget* column);
    void buildFolder(QWidget* column);
    void buildTextInput(QWidget* column);
    void buildModels(QWidget* column);
    VelmoPicker* buildDelayPicker(QWidget* parent);
    VelmoPicker* buildClipboardPicker(QWidget* parent);
    void confirmMove();
    void showRefusal(const QString& message);
    void updateDependentRows();

    Dependencies m_deps;
    TopBar* m_topBar = nullptr;
    SettingsScrollView* m_scroll = nullptr;
    QHash<QString, ConfigurationToggle*> m_toggles;
    QHash<QString, QWidget*> m_rows;
    QHash<QString, QWidget*> m_dividers;
    VelmoPicker* m_delay = nullptr;
    VelmoPicker* m_clipboard = nullptr;
    QLabel* m_folderPath = nullptr;
    QLabel* m_folderStatus = nullptr;
    FolderSelectionView* m_folderChooser = nullptr;
    std::optional<QString> m_selectedFolder;
    QPointer<QMessageBox> m_moveAlert;
    QPointer<QMessageBox> m_refusalAlert;
    QWidget* m_fileSyncControl = nullptr;
    ExperimentalFeatureIcon* m_fileSyncBadge = nullptr;
    ConfigurationToggle* m_fileSyncToggle = nullptr;
    QPushButton* m_addEmail = nullptr;
    ExperimentalFeatureIcon* m_modelsBadge = nullptr;
    QWidget* m_agents = nullptr;
};

} // namespace velm
