#pragma once

#include "dictation/CompletionEnvironment.h"

#include <functional>

namespace velm {

class ActiveWindow;
class CloudState;
class DictationEngine;
class FocusedElementReader;
class AgentCompanionWiring;
class FrontmostApplicationSource;
class KeyOutput;
class KeyboardLayoutCache;
class ModeManager;
class ModelManager;
class RecordingSessionRegistry;
class ShortcutManager;
class TranscriptionRun;
class VelmoLLM;

/// The end of a dictation's view of the real services. Without a coding-agent
/// companion there are never agent sessions. Main thread only.
class ServiceCompletionEnvironment final : public CompletionEnvironment {
public:
    struct Dependencies {
        DictationEngine& engine;
        TranscriptionRun& run; ///< Holds the prompt context of the dictation.
        ModeManager& modes;
        ModelManager& models;
        RecordingSessionRegistry& sessions;
        ShortcutManager& shortcuts;
        KeyboardLayoutCache& keyboardCache;
        KeyOutput& keyOutput;
        FocusedElementReader& focusedElements;
        FrontmostApplicationSource& frontmost;
        CloudState* cloud = nullptr;     ///< Null: cloud language models fall back to the transcript.
        VelmoLLM* localRunner = nullptr; ///< Null: local language models fall back to the transcript.
        // Parts that are not services yet (windows, sounds, model loading). An
        // empty one does nothing, answers false, or fails a local model load.
        std::function<QCoro::Task<void>(Model)> loadLocalLanguageModel;
        std::function<bool()> recordingViewEnabled;
        std::function<void()> closeRecordingWindow;
        std::function<void(const PasteOutcome&)> tellTextLeftOnClipboard;
        std::function<void()> showSettingsWindow;
        std::function<void()> playStopSound;
        std::function<void()> playNoResultSound;
        /// The accessibility permission is broken so pastes cannot work.
        std::function<bool()> checkPasteBlocked;
        std::function<void(const QString& text, std::shared_ptr<VLUIElement> element, const QString& language)>
            startVocabularyCapture;
        ActiveWindow* activeWindow = nullptr; ///< Null: no window is told from another.
        /// What tells the focused window from another with no read that waits
        /// on another program; empty: activeWindow's identifier.
        std::function<FocusAnchor()> focusAnchor;
    };
    explicit ServiceCompletionEnvironment(Dependencies dependencies);

    RecordingState engineState() override;
    void setEngineState(RecordingState state) override;
    void setEngineResultText(const QString& text) override;
    PromptContext enginePromptContext() override;
    Mode activeMode() override;
    bool activeModeUsesBundledLanguageModel() override;
    bool activeModeAutocapitalizes() override;
    bool autoPasteEnabled() override;
    std::optional<Model> languageModel(const QString& id) override;
    void streamCloudCompletion(const QString& prompt, CloudCompletionHandlers handlers, std::stop_token stop) override;
    std::optional<LocalGenerateFunction> localGenerateFunction() override;
    QCoro::Task<void> loadLocalLanguageModel(Model model) override;
    std::optional<DictationSessionInfo> currentDictationSession() override;
    void saveLanguageModelResult(const QString& result, const QString& prompt, qint64 processingMs) override;
    /// The coding-agent companion; without one there are never agent sessions.
    void setAgentCompanion(AgentCompanionWiring* agents) { m_agents = agents; }
    bool hasActiveAgentSessions() override;
    bool wasAgentModeAtRecordingStart() override;
    void setWasAgentModeAtRecordingStart(bool wasAgentMode) override;
    bool agentActivationPending() override;
    std::optional<QString> displayedAgentSessionId() override;
    bool isActiveAgentSession(const QString& id) override;
    void setAgentPendingShowOnWindowClose(bool pending) override;
    void handleDictatedReply(const QString& text) override;
    std::shared_ptr<VLUIElement> focusedElement() override;
    std::optional<qint32> frontmostProcessIdentifier() override;
    std::optional<quint64> activeWindowIdentifier() override;
    FocusAnchor focusAnchor() override;
    std::optional<PasteConfirmationSnapshot> pasteConfirmationSnapshot(qint32 processIdentifier) override;
    bool checkPasteBlocked() override;
    void refreshPasteKeyCode() override;
    bool shiftIsDown() override;
    void setShortcutActive(const QString& name, bool active) override;
    void postReturnKey() override;
    bool recordingViewEnabled() override;
    void closeRecordingWindow() override;
    void tellTextLeftOnClipboard(const PasteOutcome& outcome) override;
    void showSettingsWindow() override;
    void playStopSound() override;
    void playNoResultSound() override;
    void startVocabularyCapture(const QString& insertedText, std::shared_ptr<VLUIElement> element,
                                const QString& language) override;

private:
    Dependencies m_dependencies;
    AgentCompanionWiring* m_agents = nullptr;
};

} // namespace velm
