#pragma once

#include "catalog/ProcessingTier.h"
#include "modes/ModeTypes.h"
#include "ui/modes/ModeActivationCard.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/PlaybackSuppressionPicker.h"

#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velm {

class DictationSettingsFlow;
class InlineTextField;
class ModeInstructionsSection;
class ModeModelsCard;
class ModeOptionCards;
class ProcessingTierSelector;
class SettingsCard;
class SettingsScrollView;
class TierModelDownloads;
class TierModelLookup;
class ToneRow;
class TopBar;
class VelmoGridPicker;
class OrganizationPolicySource;
class DictationSettingsSectionView;
class ModeManager;
class ModelPickerSource;
class NotificationCenter;
class PanelEnvironment;
class PresetCardClip;
class SettingsManager;
class UserDefaults;
class VelmoPresetPicker;

/// The editor of one mode, in its two presentations: a page of the modes
/// list (back button, icon and name in the header) or the Transcribe page's
/// dictation editor (the language, tone and Cloud | Offline section). Below
/// the first card, "Advanced settings" opens the models (dictation), the
/// recording and output options and, in the modes list, the delete card.
/// Every change is saved through the mode store at once; a failed save is
/// shown under the header. Main thread only.
class ModeSettingsView : public WidgetBase {
    Q_OBJECT
public:
    using Presentation = ModeEditorSession::Presentation;

    /// The tier selector, downloads, lookup and store outlive the view.
    struct Dependencies {
        ModeManager& modes;
        UserDefaults& defaults;
        const TierModelLookup& lookup;
        ProcessingTierSelector& selector;
        TierModelDownloads& downloads;
        /// The model pickers' progress and download actions.
        ModelPickerSource& pickerSource;
        /// The model pickers' favourites.
        SettingsManager& settings;
        NotificationCenter& notifications;
        /// The pickers' panels; null: the shared one.
        PanelEnvironment* panelEnvironment = nullptr;
        const OrganizationPolicySource* policy = nullptr;
        /// Null: every tier is allowed.
        std::function<bool(ProcessingTier)> tierAllowed;
        /// Whether the product's account key is stored; null: it is.
        std::function<bool()> accountKeyStored;
        std::function<QStringList()> preferredLanguages;
        std::function<void(const QString& modelID)> startDownload;
        std::function<QList<Model>()> visibleVoiceModels;
        std::function<QList<Model>()> visibleLanguageModels;
        /// The whole catalogue lists, hidden models included; null: empty.
        std::function<QList<Model>()> voiceModels;
        std::function<QList<Model>()> languageModels;
        /// Calls `changed` (while `context` lives) whenever the catalogue
        /// lists change; null: the page never hears of it.
        std::function<void(QObject* context, std::function<void()> changed)> watchCatalogue;
        std::function<bool(const QString& voiceModelID)> realtimeExcludesSpeakers;
        /// False when a stored organisation policy forbids recording system audio.
        std::function<bool()> systemAudioAllowed;
        bool muffleAvailable = false;
        /// The tap-mixer monitor's findings for the playback picker; null: none.
        std::function<PlaybackSuppressionPicker::TapMixerFindings()> tapMixers;
        /// The "Hold to speak" hint; null: none.
        std::function<QWidget*(QWidget* parent)> pushToTalkHint;
        /// The top bar's microphone button; null: none.
        std::function<QWidget*(QWidget* parent)> microphoneButton;
        /// Asks before a mode is deleted (title, message); true: delete.
        /// Null: a message box with "Delete" and "Cancel".
        std::function<bool(QWidget* parent, const QString& title, const QString& message)> confirmDelete;
        /// The activation and shortcut card's services (modes list only); null: no card.
        const ModeActivationCard::Services* activation = nullptr;
    };
    struct Options {
        Mode mode;
        bool isNewMode = false;
        Presentation presentation = Presentation::dictation;
        /// "Add another mode"; null: the link is not shown.
        std::function<void()> onAddMode;
        std::function<void()> onBack;
    };

    static constexpr int kContentWidth = 550;

    ModeSettingsView(Dependencies dependencies, Options options, QWidget* parent = nullptr);
    ~ModeSettingsView() override;

    ModeEditorSession& editor() const { return *m_editor; }
    Presentation presentation() const { return m_options.presentation; }

    bool advancedSettingsExpanded() const { return m_expanded; }
    void toggleAdvancedSettings();

    SettingsScrollView* scrollView() const { return m_scroll; }
    QLabel* saveErrorLabel() const { return m_saveError; }
    QAbstractButton* advancedSettingsButton() const { return m_advancedButton; }
    /// The row under the first card: "Advanced settings" (and "Add another mode").
    QWidget* advancedSettingsRow() const { return m_advancedRow; }
    static constexpr int kCardsFadeMs = 250;
    QPushButton* addModeButton() const { return m_addMode; }
    QWidget* advancedContent() const { return m_advanced; }
    ModeOptionCards* optionCards() const { return m_optionCards; }
    ModeModelsCard* modelsCard() const { return m_modelsCard; }
    DictationSettingsSectionView* dictationSection() const { return m_section; }
    QWidget* deleteCard() const { return m_deleteCard; }
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    /// Custom modes' instructions, context and examples; null elsewhere.
    ModeInstructionsSection* instructionsSection() const { return m_instructions; }
    /// The delete card's confirmation; deletes and leaves on "Delete".
    void confirmAndDelete();
    /// The activation and shortcut card; null in the dictation page or without its services.
    ModeActivationCard* activationCard() const { return m_activationCard; }
    InlineTextField* nameField() const { return m_name; }
    VelmoGridPicker* iconPicker() const { return m_icon; }
    QWidget* pushToTalkHint() const { return m_hint; }
    /// The modes list's preset picker and tone row; null in the dictation page.
    VelmoPresetPicker* presetPicker() const { return m_preset; }
    ToneRow* toneRow() const { return m_tone; }
    /// The first card's animated height; null in the dictation page.
    PresetCardClip* presetCardClip() const { return m_clip; }
    SettingsCard* presetCard() const { return m_firstCard; }

    /// Chooses a preset: a mode being created is made and stored with it;
    /// an existing mode changes its type.
    void selectPreset(ModeType type);

signals:
    void deleteRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFirstCard(QWidget* parent);
    QWidget* buildAdvancedRow(QWidget* parent);
    QWidget* buildAdvancedContent(QWidget* parent);
    QWidget* buildInstructionsCard(QWidget* parent);
    QWidget* buildDeleteCard(QWidget* parent);
    void refreshInstructions();
    void refreshSaveError();
    void refreshHeader();
    void refreshPresetRow();
    void placeHint();
    void scrollToAdvancedBottom();
    void fadeInCardsBelowPreset();

    Dependencies m_deps;
    Options m_options;
    ModeEditorSession* m_editor = nullptr;
    DictationSettingsFlow* m_flow = nullptr;
    SettingsScrollView* m_scroll = nullptr;
    TopBar* m_topBar = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_newModeTitle = nullptr;
    InlineTextField* m_name = nullptr;
    VelmoGridPicker* m_icon = nullptr;
    QLabel* m_saveError = nullptr;
    DictationSettingsSectionView* m_section = nullptr;
    ToneRow* m_tone = nullptr;
    SettingsCard* m_firstCard = nullptr;
    VelmoPresetPicker* m_preset = nullptr;
    QWidget* m_presetInfo = nullptr;
    std::optional<ModeType> m_describedType;
    QHBoxLayout* m_presetLine = nullptr;
    PresetCardClip* m_clip = nullptr;
    bool m_showsToneRow = false;
    QWidget* m_advancedRow = nullptr;
    QAbstractButton* m_advancedButton = nullptr;
    QPushButton* m_addMode = nullptr;
    QWidget* m_advanced = nullptr;
    ModeModelsCard* m_modelsCard = nullptr;
    ModeOptionCards* m_optionCards = nullptr;
    QWidget* m_deleteCard = nullptr;
    QAbstractButton* m_deleteButton = nullptr;
    QWidget* m_instructionsCard = nullptr;
    ModeInstructionsSection* m_instructions = nullptr;
    ModeActivationCard* m_activationCard = nullptr;
    QWidget* m_hint = nullptr;
    bool m_expanded = false;
};

} // namespace velm
