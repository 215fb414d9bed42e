#pragma once

#include "audio/RecordingState.h"
#include "catalog/Model.h"
#include "dictation/PasteOutcome.h"
#include "dictation/TargetProfile.h"
#include "modes/Mode.h"
#include "processing/LanguageModelProcessor.h"
#include "processing/PromptContext.h"
#include "util/PasteConfirmationMonitor.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velm {

class VLUIElement;

/// What the end of a dictation reads of the current dictation session.
struct DictationSessionInfo {
    /// The voice model's own request already produced the language model's answer.
    bool usedBundledLanguageModel = false;
    std::optional<QString> llmResult;
};

/// The three outcomes of one streamed cloud completion; each is called on the
/// main thread, the delta any number of times before one of the other two.
struct CloudCompletionHandlers {
    std::function<void(const QString& textSoFar)> onDelta;
    std::function<void(const QString& answer)> onComplete;
    std::function<void(const QString& message)> onError;
};

// What the end of a dictation (language-model stage, completion step, paste
// context and insertion) needs from the parts around it, one small interface
// per role: each step takes only the roles it uses. The composition root
// adapts the real services; tests use a fake. Main thread only.

/// The dictation engine's state and shown result.
class DictationProgress {
public:
    virtual ~DictationProgress() = default;
    virtual RecordingState engineState() = 0;
    virtual void setEngineState(RecordingState state) = 0;
    /// Shows the text (a model's answer so far, or the final text) as the
    /// dictation's result.
    virtual void setEngineResultText(const QString& text) = 0;
    /// The context gathered when the recording started.
    virtual PromptContext enginePromptContext() = 0;
};

/// The active mode and the paste preference.
class CompletionModes {
public:
    virtual ~CompletionModes() = default;
    virtual Mode activeMode() = 0;
    /// The active mode's voice model returns the language model's answer
    /// from the same cloud request.
    virtual bool activeModeUsesBundledLanguageModel() = 0;
    virtual bool activeModeAutocapitalizes() = 0;
    /// The application's "autoPasteEnabled", used when a mode has no choice of its own.
    virtual bool autoPasteEnabled() = 0;
};

/// The language models that rewrite a transcript.
class LanguageModelAccess {
public:
    virtual ~LanguageModelAccess() = default;
    virtual std::optional<Model> languageModel(const QString& id) = 0;
    /// Streams a completion of `prompt` with the active mode's cloud model.
    /// A stop request ends the request; its later outcomes may still arrive.
    virtual void streamCloudCompletion(const QString& prompt, CloudCompletionHandlers handlers,
                                       std::stop_token stop) = 0;
    /// The local runner's generation; none when the runner does not exist.
    virtual std::optional<LocalGenerateFunction> localGenerateFunction() = 0;
    /// Loads a local model for dictation (not for a summary); throws on failure.
    virtual QCoro::Task<void> loadLocalLanguageModel(Model model) = 0;
};

/// The current dictation's recording session.
class DictationSessionRecord {
public:
    virtual ~DictationSessionRecord() = default;
    virtual std::optional<DictationSessionInfo> currentDictationSession() = 0;
    /// Stores the answer on the current dictation session; nothing without one.
    virtual void saveLanguageModelResult(const QString& result, const QString& prompt, qint64 processingMs) = 0;
};

/// The coding-agent companion, which may take the text as a reply.
class AgentReplyTarget {
public:
    virtual ~AgentReplyTarget() = default;
    virtual bool hasActiveAgentSessions() = 0;
    virtual bool wasAgentModeAtRecordingStart() = 0;
    virtual void setWasAgentModeAtRecordingStart(bool wasAgentMode) = 0;
    virtual bool agentActivationPending() = 0;
    virtual std::optional<QString> displayedAgentSessionId() = 0;
    virtual bool isActiveAgentSession(const QString& id) = 0;
    virtual void setAgentPendingShowOnWindowClose(bool pending) = 0;
    /// Puts the text into the reply draft of the agent session.
    virtual void handleDictatedReply(const QString& text) = 0;
};

/// Where the text goes, as accessibility sees it.
class PasteTarget {
public:
    virtual ~PasteTarget() = default;
    virtual std::shared_ptr<VLUIElement> focusedElement() = 0;
    virtual std::optional<qint32> frontmostProcessIdentifier() = 0;
    /// The window with the keyboard focus, by the desktop's name for it;
    /// none where the desktop does not say.
    virtual std::optional<quint64> activeWindowIdentifier() { return std::nullopt; }
    /// What tells the focused window from another, with no read that waits
    /// on another program.
    virtual FocusAnchor focusAnchor() { return FocusAnchor{activeWindowIdentifier(), std::nullopt}; }
    /// The focused element of a process as the paste confirmation looks at it.
    virtual std::optional<PasteConfirmationSnapshot> pasteConfirmationSnapshot(qint32 processIdentifier) = 0;
    /// The accessibility permission is broken so pastes cannot work (shows
    /// its prompt the first time).
    virtual bool checkPasteBlocked() = 0;
};

/// The keyboard around the paste.
class CompletionKeys {
public:
    virtual ~CompletionKeys() = default;
    /// Reads the key that types "v" in the current layout again.
    virtual void refreshPasteKeyCode() = 0;
    /// Shift was held in the latest key event of the shortcut manager.
    virtual bool shiftIsDown() = 0;
    virtual void setShortcutActive(const QString& name, bool active) = 0;
    /// Posts Return (key code 36) down and up without modifiers.
    virtual void postReturnKey() = 0;
};

/// What the user sees and hears at the end: windows, sounds, the vocabulary capture.
class CompletionFeedback {
public:
    virtual ~CompletionFeedback() = default;
    virtual bool recordingViewEnabled() = 0;
    virtual void closeRecordingWindow() = 0;
    /// The text could not be seen landing and waits on the clipboard: the
    /// recording window says so ("Copied — press Ctrl+V"); the outcome's
    /// shortfall tells the user what stopped the paste where they can do
    /// something about it, and its keys how to paste the text.
    virtual void tellTextLeftOnClipboard(const PasteOutcome& outcome) = 0;
    virtual void showSettingsWindow() = 0;
    virtual void playStopSound() = 0;
    virtual void playNoResultSound() = 0;
    virtual void startVocabularyCapture(const QString& insertedText, std::shared_ptr<VLUIElement> element,
                                        const QString& language) = 0;
};

/// Every role at once, for an adapter or a fake that serves them all.
class CompletionEnvironment : public DictationProgress,
                              public CompletionModes,
                              public LanguageModelAccess,
                              public DictationSessionRecord,
                              public AgentReplyTarget,
                              public PasteTarget,
                              public CompletionKeys,
                              public CompletionFeedback {};

} // namespace velm
