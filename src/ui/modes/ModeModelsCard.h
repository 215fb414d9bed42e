#pragma once

#include "catalog/Model.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace velm {

class ConfigurationToggle;
class ModeEditorSession;
class TierModelLookup;
class VelmoPicker;

/// The mode's voice model and language model rows and, where the voice
/// model streams, the realtime switch. A voice model id that no catalogue
/// knows is replaced by the first one offered when the rows appear; a model
/// only hidden here stays and is named as not available. An empty language
/// model stays empty until the user picks one. Main thread only.
class ModeModelsCard : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ModeEditorSession& editor;
        const TierModelLookup& lookup;
        std::function<QList<Model>()> visibleVoiceModels;
        std::function<QList<Model>()> visibleLanguageModels;
        /// Whether realtime output of the voice model excludes speaker separation.
        std::function<bool(const QString& voiceModelID)> realtimeExcludesSpeakers;
    };

    explicit ModeModelsCard(Dependencies dependencies, QWidget* parent = nullptr);

    VelmoPicker* voiceModelPicker() const { return m_voice; }
    VelmoPicker* languageModelPicker() const { return m_language; }
    ConfigurationToggle* realtimeToggle() const { return m_realtime; }
    QWidget* realtimeRow() const { return m_realtimeRow; }
    QLabel* realtimeCaption() const { return m_realtimeCaption; }

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Dependencies m_deps;
    VelmoPicker* m_voice = nullptr;
    VelmoPicker* m_language = nullptr;
    ConfigurationToggle* m_realtime = nullptr;
    QWidget* m_realtimeRow = nullptr;
    QLabel* m_realtimeCaption = nullptr;
    bool m_repaired = false;
};

} // namespace velm
