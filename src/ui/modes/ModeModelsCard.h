#pragma once

#include "catalog/Model.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QHBoxLayout;

namespace velm {

class ConfigurationToggle;
class ModeEditorSession;
class ModelPickerSource;
class NotificationCenter;
class PanelEnvironment;
class SettingsManager;
class TierModelLookup;
class VelmoModelPicker;
class VelmoToggleSwitch;

/// The mode's voice model and language model rows and, where the voice
/// model streams, the realtime switch. A voice model id that no catalogue
/// knows is replaced by the first one offered when the rows appear; a model
/// only hidden here stays and is named as not available. An empty language
/// model stays empty until the user picks one; a voice mode has no language
/// model row. Main thread only.
class ModeModelsCard : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ModeEditorSession& editor;
        const TierModelLookup& lookup;
        /// The pickers' progress, readiness and download actions.
        ModelPickerSource& pickerSource;
        /// The pickers' favourites.
        SettingsManager& settings;
        NotificationCenter& notifications;
        std::function<QList<Model>()> visibleVoiceModels;
        std::function<QList<Model>()> visibleLanguageModels;
        /// The whole catalogue lists, hidden models included; null: empty.
        std::function<QList<Model>()> voiceModels;
        std::function<QList<Model>()> languageModels;
        /// Whether realtime output of the voice model excludes speaker separation.
        std::function<bool(const QString& voiceModelID)> realtimeExcludesSpeakers;
        /// Null: the shared one.
        PanelEnvironment* panelEnvironment = nullptr;
    };

    explicit ModeModelsCard(Dependencies dependencies, QWidget* parent = nullptr);

    VelmoModelPicker* voiceModelPicker() const { return m_voice; }
    VelmoModelPicker* languageModelPicker() const { return m_language; }
    QWidget* languageModelRow() const { return m_languageRow; }
    ConfigurationToggle* realtimeToggle() const { return m_realtime; }
    QWidget* realtimeRow() const { return m_realtimeRow; }
    /// Shown while the mode has no voice model.
    QLabel* noEngineNote() const { return m_noEngineNote; }
    QLabel* realtimeCaption() const { return m_realtimeCaption; }
    /// The dictation page's switch beside the voice model picker.
    VelmoToggleSwitch* inlineRealtimeSwitch() const { return m_inlineRealtime; }
    bool realtimeBlocked() const;
    /// What the inline switch's tooltip says now.
    QString inlineRealtimeTooltip() const;
    /// The realtime row's help: the catalogue's streaming models by name.
    QString realtimeHelpText() const;

    void refresh();
    /// The catalogue changed: the lists are read again, and a picker whose
    /// catalogue list gained or lost a model is rebuilt with fresh state.
    void catalogueChanged();

private:
    VelmoModelPicker* makePicker(const QString& id, const QString& selection);
    VelmoModelPicker* makeVoicePicker();
    VelmoModelPicker* makeLanguagePicker();
    qsizetype voiceCatalogueSize() const;
    qsizetype languageCatalogueSize() const;
    /// What the button shows for a stored id the offered list lacks.
    std::optional<Model> voiceFallback() const;
    std::optional<Model> languageFallback() const;

    Dependencies m_deps;
    VelmoModelPicker* m_voice = nullptr;
    VelmoModelPicker* m_language = nullptr;
    QWidget* m_languageRow = nullptr;
    ConfigurationToggle* m_realtime = nullptr;
    QWidget* m_realtimeRow = nullptr;
    QLabel* m_realtimeCaption = nullptr;
    VelmoToggleSwitch* m_inlineRealtime = nullptr;
    QLabel* m_noEngineNote = nullptr;
    QHBoxLayout* m_voiceLine = nullptr;
    QHBoxLayout* m_languageLine = nullptr;
    qsizetype m_voiceCount = 0;
    qsizetype m_languageCount = 0;
};

} // namespace velm
