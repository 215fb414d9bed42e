#pragma once

#include "catalog/Model.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace velm {

class ConfigurationToggle;
class ModeEditorSession;
class ModelPickerSource;
class NotificationCenter;
class PanelEnvironment;
class SettingsManager;
class TierModelLookup;
class VelmoModelPicker;

/// The mode's voice model and language model rows and, where the voice
/// model streams, the realtime switch. A voice model id that no catalogue
/// knows is replaced by the first one offered when the rows appear; a model
/// only hidden here stays and is named as not available. An empty language
/// model stays empty until the user picks one; a voice mode has no language
/// model row. Main thread only.
class ModeModelsCard : public QWidget {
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
    QLabel* realtimeCaption() const { return m_realtimeCaption; }

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    VelmoModelPicker* makePicker(const QString& id, const QString& selection);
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
    bool m_repaired = false;
};

} // namespace velm
