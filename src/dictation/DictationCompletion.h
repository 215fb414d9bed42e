#pragma once

#include "modes/Mode.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace velm {

class AgentReplyTarget;
class ApplicationState;
class CompletionFeedback;
class CompletionKeys;
class CompletionModes;
class DictationProgress;
class DictationSessionRecord;
class ModeScriptRunner;
class NotificationCenter;
class PasteTarget;
class TextInsertion;
class UserDefaults;

/// The last step of a dictation: cleans the final text, completes the
/// engine, and either hands the text to a coding agent's reply or inserts it,
/// then presses Return when asked, starts the vocabulary capture, closes the
/// recording window or shows the result in the pill, stores a language
/// model's answer, plays the end sound and runs the mode's script.
/// Main thread only.
class DictationCompletion : public QObject {
    Q_OBJECT
public:
    /// Time between the paste's delivery and the automatic Return.
    static constexpr int kAutoSubmitDelayMs = 150;
    /// Time before the history tab is selected.
    static constexpr int kHistoryTabDelayMs = 100;

    struct Dependencies {
        DictationProgress& progress;
        CompletionModes& modes;
        DictationSessionRecord& sessions;
        AgentReplyTarget& agents;
        PasteTarget& target;
        CompletionKeys& keys;
        CompletionFeedback& feedback;
        TextInsertion& insertion;
        ApplicationState& state;
        UserDefaults& defaults;
        NotificationCenter& bus;
        ModeScriptRunner& scripts;
    };

    explicit DictationCompletion(Dependencies dependencies, QObject* parent = nullptr);
    ~DictationCompletion() override;

    /// A model's answer or a transcript as it is inserted: the response tags
    /// of the velm type taken off, reasoning removed, trimmed.
    static QString cleanedText(const QString& text, ModeType type);

    /// Called once per dictation with the final text. `processed`: the text
    /// is a language model's answer, rendered from `prompt` in `processingMs`.
    void handleCompletion(const QString& text, const Mode& mode, bool processed, const QString& prompt,
                          qint64 processingMs);
    /// Presses Return after the paste when the user asked for it (Shift held
    /// and "autoSubmitAfterPaste" on); never before the paste went out.
    void scheduleAutoSubmit(bool afterPaste);
    /// Runs the mode's script with the result as data; logs a failure.
    QCoro::Task<void> runModeScript(Mode mode, QString resultText);
    /// Brings "clipboardBehaviour" to "default" or "bypass" once per launch.
    static void migrateClipboardBehaviourPreference(UserDefaults& defaults);
    /// The observer of "openHistoryWindow": the settings window on its history tab.
    void openHistory();

private:
    void playEndSound(bool emptyResult);

    DictationProgress& m_progress;
    CompletionModes& m_modes;
    DictationSessionRecord& m_sessions;
    AgentReplyTarget& m_agents;
    PasteTarget& m_target;
    CompletionKeys& m_keys;
    CompletionFeedback& m_feedback;
    TextInsertion& m_insertion;
    ApplicationState& m_state;
    UserDefaults& m_defaults;
    NotificationCenter& m_bus;
    ModeScriptRunner& m_scripts;
    std::unique_ptr<QTimer> m_autoSubmitTimer;
};

} // namespace velm
