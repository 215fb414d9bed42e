/*
 * Carries out the last step of a dictation: it cleans and shows the result, then hands it to a
 * waiting agent or to text insertion. The agent road returns early; the paste road goes on to
 * auto-submit, vocabulary capture, the recording window, the cancel key and saving. The end sound
 * of the paste road, the mode's script and the history window run from timers in later turns of
 * the event loop, guarded by a QPointer. migrateClipboardBehaviourPreference() stands apart and
 * only rewrites stored settings.
 */
#include "dictation/DictationCompletion.h"

#include "dictation/ApplicationState.h"
#include "dictation/CompletionEnvironment.h"
#include "dictation/CompletionSettings.h"
#include "dictation/K4DictationTranscription.h"
#include "dictation/ModeScriptRunner.h"
#include "dictation/TextInsertion.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace velm {

using namespace completion;

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DictationCompletion::DictationCompletion(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_progress(dependencies.progress), m_modes(dependencies.modes),
      m_sessions(dependencies.sessions), m_agents(dependencies.agents), m_target(dependencies.target),
      m_keys(dependencies.keys), m_feedback(dependencies.feedback), m_insertion(dependencies.insertion),
      m_state(dependencies.state), m_defaults(dependencies.defaults), m_bus(dependencies.bus),
      m_scripts(dependencies.scripts)
{
}

DictationCompletion::~DictationCompletion() = default;

QString DictationCompletion::cleanedText(const QString& text, ModeType type)
{
    // The same clean-up as the answers the regional service's model returns.
    return cleanServerLanguageModelText(text, type == ModeType::velm);
}

// `processed` controls nothing but the saving of the answer, which is also the only use of
// `prompt` and `processingMs`. The cleaned text, not the raw one, is shown, inserted, saved and
// passed to the script.
void DictationCompletion::handleCompletion(const QString& text, const Mode& mode, bool processed, const QString& prompt,
                                           qint64 processingMs)
{
    const QString result = cleanedText(text, mode.type);
    m_progress.setEngineState(RecordingState::complete);
    m_progress.setEngineResultText(result);

    const bool agentReplyMode = m_agents.hasActiveAgentSessions();
    const bool wasAgentModeAtStart = m_agents.wasAgentModeAtRecordingStart();
    logMessage(QStringLiteral("handleCompletion: isAgentResponseMode=") + yesNo(agentReplyMode) +
               QStringLiteral(", wasAgentModeAtStart=") + yesNo(wasAgentModeAtStart) +
               QStringLiteral(", resultString.isEmpty=") + yesNo(result.isEmpty()));
    // The flag counts for one dictation only, so it is reset on both roads. The copy read above is
    // still needed further down.
    m_agents.setWasAgentModeAtRecordingStart(false);

    // Both must hold. If a session appeared only during the recording, the text is pasted and the
    // agent shown afterwards; if the session has ended meanwhile, the text is pasted too.
    if (agentReplyMode && wasAgentModeAtStart) {
        if (!result.isEmpty()) {
            m_agents.handleDictatedReply(result);
        } else {
            logMessage("Empty transcription in agent mode, keeping agent UI open");
            m_feedback.playNoResultSound();
        }
        return;
    }

    // Paste road. Only a result that goes out counts as a completion: it
    // holds back an agent's request for a moment, so that the user sees the
    // result first; a dictated reply has none to see.
    m_state.lastCompletionTime = QDateTime::currentDateTimeUtc();
    const auto earlyPaste = m_insertion.pasteContext().takeEarlyPaste();
    bool wentThrough = false;
    bool automatic = false;
    bool blocked = false;
    bool autoSubmit = false;
    bool toldLeftOnClipboard = false;
    std::shared_ptr<VLUIElement> element;
    QString insertedText;
    if (!result.isEmpty()) {
        bool pasted = false;
        bool pastesAutomatically = true;
        // An early paste has already sent the text, so it is not inserted a second time; its
        // element and text are used for the vocabulary capture.
        if (earlyPaste) {
            element = earlyPaste->element;
            insertedText = earlyPaste->text;
        } else {
            // The mode's own choice wins over the application's. insertText() is called even when
            // automatic paste is off.
            pastesAutomatically = mode.autoPaste.value_or(m_modes.autoPasteEnabled());
            const TextInsertion::Insertion insertion = m_insertion.insertText(result);
            pasted = insertion.pasted;
            element = insertion.element;
            insertedText = insertion.text;
            // Each non-empty result reaches scheduleAutoSubmit() once: here when automatic paste
            // is off, otherwise below, where a blocked paste is also known.
            if (!pastesAutomatically)
                scheduleAutoSubmit(pasted);
        }
        // The paste may have been judged already (an early paste, or one
        // that ended before it waited for anything): a text left on the
        // clipboard did not go through, and its notice stays in the window.
        toldLeftOnClipboard = m_insertion.latestTextToldLeftOnClipboard();
        if (pastesAutomatically) {
            blocked = m_target.checkPasteBlocked();
            // Stays false when automatic paste is off, even if insertText() reports a paste. With
            // pasted true and blocked true it is false too, so no Return follows and no vocabulary
            // capture starts.
            wentThrough = (pasted || earlyPaste) && !blocked && !toldLeftOnClipboard;
            scheduleAutoSubmit(wentThrough);
            automatic = true;
            // Repeats the conditions of scheduleAutoSubmit() so that the vocabulary capture knows
            // whether Return will follow; a change to one has to be made in the other.
            autoSubmit = wentThrough && boolSetting(m_defaults, kAutoSubmitAfterPaste, false) && m_keys.shiftIsDown();
        }

        if (boolSetting(m_defaults, kAutoVocabCaptureEnabled, false)) {
            if (!wentThrough) {
                logDebug("[VocabCapture] no session: paste target is not an input field");
            } else if (autoSubmit) {
                logDebug("[VocabCapture] no session: auto-submit active");
            } else if (!element) {
                logDebug("[VocabCapture] no session: no paste target element");
            } else {
                logDebug(QStringLiteral("[VocabCapture] paste completed (early=") + yesNo(bool(earlyPaste)) +
                         QStringLiteral("), starting session"));
                m_feedback.startVocabularyCapture(insertedText, element, m_modes.activeMode().language);
            }
        }
    }

    // Recording window.
    const bool agentInterfaceUp =
        m_state.displayState() == ApplicationState::DisplayState::agentPendingSend || m_agents.agentActivationPending();
    bool windowClosed = false;
    if (!agentInterfaceUp && !toldLeftOnClipboard) {
        const bool closesAfterPaste = boolSetting(m_defaults, kCloseRecordingViewEnabled, true);
        // A paste that went through closes the window even with the setting off. One that did not
        // closes it only if the setting is on and pasting is not blocked. An empty result closes
        // it in any case, as there is nothing to show.
        if (wentThrough || (closesAfterPaste && !blocked) || result.isEmpty()) {
            m_feedback.closeRecordingWindow();
            windowClosed = true;
        } else if ((!automatic || blocked) && m_feedback.recordingViewEnabled() && m_state.isMinimized()) {
            // Reached only with text that did not go through, so a minimised window opens up to
            // show the result.
            m_state.setDisplayState(ApplicationState::DisplayState::resultText);
            m_bus.post(notifications::showAuxPanel, true);
        }
    }

    // The recording is over, whether its text went in or waits on the
    // clipboard with its notice in sight: the cancel key is the user's again,
    // in every program. A waiting agent's request keeps it for its own cancel.
    if (!agentInterfaceUp)
        m_keys.setShortcutActive(QStringLiteral("cancelRecording"), false);

    // An agent session that waited behind this dictation is shown again when the window closes.
    if (agentReplyMode && !wasAgentModeAtStart && !windowClosed) {
        // The displayed session may have ended during the dictation, so it is checked before it is
        // marked to be shown.
        const std::optional<QString> displayed = m_agents.displayedAgentSessionId();
        if (displayed && m_agents.isActiveAgentSession(*displayed))
            m_agents.setAgentPendingShowOnWindowClose(true);
    }

    if (processed && m_sessions.currentDictationSession())
        m_sessions.saveLanguageModelResult(result, prompt, processingMs);

    playEndSound(result.isEmpty());

    QPointer<DictationCompletion> self(this);
    // The mode and the result are captured by value, since the caller's references may be gone
    // when the timer fires. The returned task is dropped: a QCoro task starts at once and runs on
    // without its handle.
    QTimer::singleShot(0, this, [self, mode, result] {
        if (self)
            self->runModeScript(mode, result);
    });
}

void DictationCompletion::playEndSound(bool emptyResult)
{
    QPointer<DictationCompletion> self(this);
    QTimer::singleShot(0, this, [self, emptyResult] {
        if (!self)
            return;
        if (emptyResult)
            self->m_feedback.playNoResultSound();
        else
            self->m_feedback.playStopSound();
    });
}

void DictationCompletion::scheduleAutoSubmit(bool afterPaste)
{
    // Shift is read now, not when Return is posted, so the user may let go of it in between.
    if (!afterPaste || !boolSetting(m_defaults, kAutoSubmitAfterPaste, false) || !m_keys.shiftIsDown())
        return;
    // Return goes out only once the paste has: pressed earlier it would send
    // the message without the dictated text.
    QPointer<DictationCompletion> self(this);
    m_insertion.whenLatestPasteDelivered([self] {
        if (!self)
            return;
        // Replacing the timer destroys the previous one, so a Return still pending from an earlier
        // dictation is dropped.
        self->m_autoSubmitTimer = std::make_unique<QTimer>();
        self->m_autoSubmitTimer->setSingleShot(true);
        // Qt's default coarse timer may be off by about 5 percent of the interval.
        self->m_autoSubmitTimer->setTimerType(Qt::PreciseTimer);
        connect(self->m_autoSubmitTimer.get(), &QTimer::timeout, self.data(), [self] { self->m_keys.postReturnKey(); });
        self->m_autoSubmitTimer->start(kAutoSubmitDelayMs);
    });
}

// Takes its arguments by value so that the coroutine owns them while the script runs.
QCoro::Task<void> DictationCompletion::runModeScript(Mode mode, QString resultText)
{
    if (!mode.scriptEnabled || mode.script.isEmpty())
        co_return;
    auto run = m_scripts.run(mode.script, resultText);
    // Past this point only local values are used, so the object may be gone by the time the script
    // ends. Of the outcomes only a failure is logged.
    const ModeScriptRunner::Outcome outcome = co_await run;
    if (outcome.status == ModeScriptRunner::Outcome::Status::failed)
        logErrorMessage(QStringLiteral("Failed to run script: ") + outcome.failure);
}

void DictationCompletion::migrateClipboardBehaviourPreference(UserDefaults& defaults)
{
    const QString behaviourKey = kClipboardBehaviour;
    // The old Boolean becomes a behaviour only if none is stored yet: true gives "bypass", false
    // gives "default". An existing behaviour wins. The old key is removed either way, so a second
    // run skips this step.
    if (defaults.contains(kRestoreClipboardEnabled)) {
        if (!defaults.contains(behaviourKey)) {
            const bool restore = defaults.boolValue(kRestoreClipboardEnabled);
            defaults.setValue(behaviourKey, restore ? QStringLiteral("bypass") : QStringLiteral("default"));
        }
        defaults.remove(kRestoreClipboardEnabled);
    }
    // An absent setting stays absent; nothing is written in its place.
    if (!defaults.contains(behaviourKey))
        return;
    const QString behaviour = defaults.stringValue(behaviourKey);
    // "restore" becomes "bypass" with the clipboard history switched on. The next run finds
    // "bypass" and leaves the history setting alone, so a user who turns it off later keeps that
    // choice.
    if (behaviour == QLatin1String("restore")) {
        defaults.setValue(kClipboardHistoryEnabled, true);
        defaults.setValue(behaviourKey, QStringLiteral("bypass"));
    } else if (behaviour != QLatin1String("bypass") && behaviour != QLatin1String("default")) {
        logErrorMessage(QStringLiteral("Normalising unrecognised clipboardBehaviour ") + behaviour);
        defaults.setValue(behaviourKey, QStringLiteral("bypass"));
    }
}

// Asks for the window first and for the tab after a delay of kHistoryTabDelayMs.
void DictationCompletion::openHistory()
{
    QPointer<DictationCompletion> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_feedback.showSettingsWindow();
    });
    QTimer::singleShot(kHistoryTabDelayMs, this, [self] {
        if (!self)
            return;
        // Stored before the notification goes out, so that whoever receives it finds the tab
        // already set.
        self->m_state.setPendingSettingsTab(QStringLiteral("history"));
        self->m_bus.post(notifications::openSettingsWindow);
    });
}

} // namespace velm
