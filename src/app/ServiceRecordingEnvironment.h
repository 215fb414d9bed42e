/*
 * Declares one object that serves two interfaces, recording control's and model readiness's, so
 * both see the same mode manager, model manager and alerts. The services arrive together in
 * Dependencies at construction, while the agent companion is attached later through
 * setAgentCompanion.
 */
#pragma once

#include "app/ModelReadiness.h"
#include "app/RecordingEnvironment.h"

#include <functional>

namespace velm {

class AgentCompanionWiring;

class ApplicationState;
class ClipboardManager;
class AxManager;
class ModeManager;
class ModelManager;
class Recorder;
class ShortcutManager;

/// Recording control's and model readiness's view of the real services.
/// Main thread only.
class ServiceRecordingEnvironment final : public RecordingEnvironment, public ModelReadinessEnvironment {
public:
    // The references have no defaults, so whoever builds this must bind them all, and the services
    // must outlive the environment. The callbacks start empty and are tested before use.
    struct Dependencies {
        Recorder& recorder;
        ModeManager& modes;
        ModelManager& models;
        ShortcutManager& shortcuts;
        ClipboardManager& clipboard;
        ApplicationState& state;
        AxManager* accessibility = nullptr; ///< Null: no frontmost application or selection is known.
        // The windows recording control shows; parts not built leave one empty.
        std::function<void()> presentRecordingView;
        std::function<void()> showRecorderPill;
        std::function<void()> closeRecordingWindow;
        std::function<void(bool)> setModeChangeShown;
        std::function<void()> prefetchPasteContext;
        std::function<void(const QString& reason)> endVocabularySession;
    };
    explicit ServiceRecordingEnvironment(Dependencies dependencies);
    /// The coding-agent companion; without one there are never agent sessions.
    void setAgentCompanion(AgentCompanionWiring* agents) { m_agents = agents; }

    // RecordingEnvironment
    bool isMicrophoneAuthorized() override;
    void startMicrophone(bool claim) override;
    // Both accessibility reads return tasks: the answer arrives only after awaiting, and nullopt
    // covers a missing accessibility service too.
    QCoro::Task<std::optional<FrontmostContext>> frontmostApplication() override;
    QCoro::Task<std::optional<QString>> selectedText() override;
    Mode activeMode() override;
    std::optional<Mode> modeForURL(const QString& url) override;
    std::optional<Mode> modeForApplication(const QString& applicationName) override;
    QString lastSelectedModeKey() override;
    void activateMode(const QString& key, bool notify) override;
    void setShortcutActive(const QString& name, bool active) override;
    bool recordingViewEnabled() override;
    void presentRecordingView() override;
    void showRecorderPill() override;
    void closeRecordingWindow() override;
    void setModeChangeShown(bool shown) override;
    bool hasActiveAgentSessions() override;
    void setWasAgentModeAtRecordingStart(bool wasAgentMode) override;
    void focusAgentReply() override;
    void cancelAgentSend() override;
    void prefetchPasteContext() override;
    QString recentClipboardText(double seconds) override;
    void endVocabularySession(const QString& reason) override;
    void preloadRealtimeConnection(const Mode& mode, bool wasAgentMode) override;
    void showCriticalAlert(const QString& message, const QString& informativeText) override;

    // ModelReadinessEnvironment
    ActiveVoiceModel activeVoiceModel() override;
    // Takes the id of a model that activeVoiceModel reported as not ready. Despite the name it may
    // start a download as well as show an alert.
    void showModelDownloadWindow(const QString& modelID) override;
    bool needsLocalLanguageModel() override;
    QCoro::Task<void> loadLanguageModelForDictation() override;

private:
    // Held by value, but the services behind its references and pointers are not owned.
    Dependencies m_dependencies;
    // Not owned and never deleted here. The companion must outlive this object or be detached by
    // passing null to setAgentCompanion.
    AgentCompanionWiring* m_agents = nullptr;
};

} // namespace velm
