/*
 * Plays everything the end of a dictation talks to, so that the real completion code can run
 * without windows, keys or models. One fake environment implements all the neighbour interfaces:
 * tests set its public fields to script the answers and read the counters and lists that the calls
 * fill. CompletionRig wires the real script runner, text insertion, completion and language model
 * stage to that single object, so a state set by one is seen by the others. A paste is recorded
 * first, then delivered at once or held until the test calls it. The crash report collector is
 * separate and works through the global reporter.
 */
#pragma once

#include "accessibility/VLUIElement.h"
#include "dictation/ApplicationState.h"
#include "dictation/CompletionEnvironment.h"
#include "dictation/DictationCompletion.h"
#include "dictation/LanguageModelStage.h"
#include "dictation/ModeScriptRunner.h"
#include "dictation/ResultPaster.h"
#include "dictation/TextInsertion.h"
#include "platform/AccessibleElement.h"
#include "processing/RunnerLeaseManager.h"
#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velm::test {

/// A text element of another application: role, value and selection.
class TextElement final : public AccessibleElement {
public:
    // A value or selection left out is reported as having no value, which differs from an empty
    // string or a caret at 0.
    TextElement(QString role, std::optional<QString> value, std::optional<TextRange> selection, bool singleLine = false)
        : m_role(std::move(role)), m_value(std::move(value)), m_selection(selection), m_singleLine(singleLine)
    {
    }
    AccessibilityRead<QString> stringAttribute(const QString&) override { return {}; }
    AccessibilityRead<bool> boolAttribute(const QString& name) override
    {
        // Always answers this name, also with false; other names get a default-made read.
        if (name == kAXSingleLineAttribute)
            return {m_singleLine};
        return {};
    }
    std::optional<TextRange> selectedTextRange() override { return m_selection; }
    void setMessagingTimeout(double) override {}
    // Position and size are fixed, so the element always has a frame. Names not listed, and
    // optional attributes that were not given, fall through to the noValue failure at the end.
    AccessibilityRead<AccessibilityValue> attributeValue(const QString& name) override
    {
        if (name == QLatin1String("AXRole"))
            return {m_role};
        if (name == QLatin1String("AXPosition"))
            return {QPointF(10, 10)};
        if (name == QLatin1String("AXSize"))
            return {QSizeF(200, 20)};
        if (name == QLatin1String("AXValue") && m_value)
            return {*m_value};
        if (name == QLatin1String("AXSelectedTextRange") && m_selection)
            return {*m_selection};
        return AccessibilityRead<AccessibilityValue>::failure(AccessibilityError::noValue);
    }

private:
    QString m_role;
    std::optional<QString> m_value;
    std::optional<TextRange> m_selection;
    bool m_singleLine = false;
};

/// A focused element snapshot; `cursor` is the caret (no selection);
/// `singleLine`: the toolkit says the field holds one line.
inline std::shared_ptr<VLUIElement> focusedElement(const QString& role, const std::optional<QString>& value = {},
                                                   std::optional<qsizetype> cursor = {}, bool singleLine = false)
{
    std::optional<TextRange> selection;
    // Tests whether a cursor was given, not its number, so a caret at position 0 still becomes a
    // selection of length 0.
    if (cursor)
        selection = TextRange{*cursor, 0};
    return VLUIElement::makeBasic(std::make_shared<TextElement>(role, value, selection, singleLine));
}

/// One paste handed to the engine; the test delivers it when it likes.
struct HandedPaste {
    QString text;
    // Empty when the paste came without a callback, so check it before calling. It reports the
    // outcome set at the time of the call, not at the time of the paste.
    std::function<void()> delivered;
};

/// Every neighbour of the end of a dictation, scripted; records what it is asked.
class FakeCompletionEnvironment : public CompletionEnvironment, public TextPaste {
public:
    // Engine
    QString resultText;
    RecordingState state = RecordingState::processing;
    // Filled only by setEngineState; a test that writes state directly leaves no entry here.
    std::vector<RecordingState> states;
    QStringList shownTexts; ///< Every setEngineResultText.
    PromptContext promptContext;
    // Both paste calls add to this list, but dictatedTexts, targets and settles grow only with
    // pastes into a target. Their indexes match this one as long as every paste comes that way.
    std::vector<HandedPaste> pastes;
    /// The text as dictated that came with each paste into a target.
    std::vector<QString> dictatedTexts;
    /// The profile each paste was handed with, and the one the keys report.
    std::vector<TargetProfile> targets;
    /// Whether each paste into a target came with a settling step, and how
    /// many of those steps ended.
    std::vector<bool> settles;
    int settled = 0;
    bool keysHeld = false;
    TargetProfile focused;
    /// The window that shows exactly what the last paste left there.
    std::optional<quint64> windowAsLeft;
    /// The window whose looks after the last paste are still on record.
    std::optional<quint64> looksKept = 7;
    int windowLooks = 0; ///< Times asked whether a window shows as left.
    /// How the engine's paste says each text went.
    PasteOutcome pasteOutcome;
    // Set to false to hold back the callbacks and let the test call delivered itself, for example
    // to see what happens while a paste is still under way.
    bool deliverPastesAtOnce = true;
    // Modes
    Mode mode;
    bool bundled = false;
    bool autocapitalizes = true;
    bool autoPaste = true;
    // Models
    std::vector<Model> models;
    std::optional<LocalGenerateFunction> generate;
    // While unset, a cloud request gets no answer: neither text nor an error reaches the handlers.
    std::function<void(const QString&, CloudCompletionHandlers, std::stop_token)> cloud;
    std::function<QCoro::Task<void>(Model)> load;
    QStringList loadedModels;
    // Sessions
    std::optional<DictationSessionInfo> session;
    struct Stored {
        QString result;
        QString prompt;
        qint64 ms = 0;
    };
    std::vector<Stored> stored;
    // Agent
    bool agentSessions = false;
    bool wasAgentMode = false;
    bool activationPending = false;
    std::optional<QString> displayedSession;
    QStringList activeSessionIds;
    bool pendingShowOnWindowClose = false;
    QStringList replies;
    // Accessibility and keys
    std::shared_ptr<VLUIElement> element;
    /// The window with the keyboard focus; none: the desktop does not say.
    std::optional<quint64> window;
    int elementReads = 0;
    std::optional<qint32> frontmostPid = 42;
    /// The program in front as the desktop last told it, where it names no window.
    std::optional<qint32> programInFront;
    std::function<std::optional<PasteConfirmationSnapshot>(qint32)> snapshot;
    bool pasteBlocked = false;
    int pasteKeyRefreshes = 0;
    bool shift = false;
    QStringList shortcutChanges; ///< "name=on" / "name=off".
    int returnKeys = 0;
    std::function<void()> onReturnKey;
    // Windows and neighbours
    bool viewEnabled = true;
    int windowCloses = 0;
    int clipboardNotices = 0;
    /// Closes of the recording window while it showed a clipboard notice.
    int noticesClosed = 0;
    bool noticeShown = false;
    PasteShortfall lastClipboardShortfall = PasteShortfall::none;
    int settingsShown = 0;
    QStringList sounds;
    QStringList vocabularySessions;

    RecordingState engineState() override { return state; }
    void setEngineState(RecordingState newState) override
    {
        state = newState;
        states.push_back(newState);
    }
    void setEngineResultText(const QString& text) override
    {
        resultText = text;
        shownTexts << text;
    }
    PromptContext enginePromptContext() override { return promptContext; }
    // The lists are filled before pasteResult, which may run the callback at once, so a callback
    // that looks at them finds its own entry. Whether there is a settling step is noted before the
    // step is moved away. With immediate delivery, the callback runs before the step begins.
    void pasteResultInto(const QString& text, TargetProfile target, std::function<void(PasteOutcome)> delivered,
                         Settle settle, QString asDictated) override
    {
        dictatedTexts.push_back(asDictated);
        settles.push_back(bool(settle));
        targets.push_back(target);
        pasteResult(text, std::move(delivered));
        // The task runs up to its first suspension here and goes on by itself after this call
        // returns, so a test has to watch settled to know that it ended.
        if (settle)
            runSettle(pastes.size() - 1, std::move(settle), text, std::move(target));
    }
    /// Runs a paste's settling step; the paste's text and target become what it left.
    QCoro::Task<void> runSettle(size_t index, Settle settle, QString text, TargetProfile target)
    {
        // The step works on this coroutine's own text and target, which stay in its frame across a
        // suspension. Until it ends, the lists show the paste as it was handed over.
        auto settling = settle(text, target);
        co_await settling;
        // Goes by index, since more pastes may arrive during the wait and a reference into the
        // vector would not survive its growth.
        pastes[index].text = text;
        targets[index] = target;
        ++settled;
    }
    bool userHoldsKeys() override { return keysHeld; }
    // The terminal flag is set if either the scripted profile or the caller says so. Only the copy
    // is changed, so focused stays as the test set it.
    TargetProfile focusedTarget(bool terminalWidget) override
    {
        TargetProfile target = focused;
        target.chord.terminal = target.chord.terminal || terminalWidget;
        return target;
    }
    bool windowAsLastPasteLeftIt(quint64 window) override
    {
        ++windowLooks;
        // With windowAsLeft unset no window matches, as an empty optional never equals one that
        // holds a number. The look is counted either way.
        return windowAsLeft == std::optional(window);
    }
    // Not counted as a look. By default only window 7 is on record; with looksKept reset, the
    // answer is false for every window.
    bool lastPasteLooksKept(quint64 window) override { return looksKept && window == looksKept; }
    void pasteResult(const QString& text, std::function<void(PasteOutcome)> delivered) override
    {
        std::function<void()> deliver;
        // Reads pasteOutcome when it runs, so a test that holds the delivery can still change the
        // outcome.
        if (delivered)
            deliver = [this, delivered] { delivered(pasteOutcome); };
        // Recorded before delivery, so a callback already finds the paste in the list.
        pastes.push_back({text, deliver});
        if (deliverPastesAtOnce && deliver)
            deliver();
    }
    Mode activeMode() override { return mode; }
    bool activeModeUsesBundledLanguageModel() override { return bundled; }
    bool activeModeAutocapitalizes() override { return autocapitalizes; }
    bool autoPasteEnabled() override { return autoPaste; }
    std::optional<Model> languageModel(const QString& id) override
    {
        // The first model with the id wins, and an unknown id gives nullopt.
        for (const Model& model : models)
            if (model.id == id)
                return model;
        return std::nullopt;
    }
    void streamCloudCompletion(const QString& prompt, CloudCompletionHandlers handlers, std::stop_token stop) override
    {
        if (cloud)
            cloud(prompt, std::move(handlers), stop);
    }
    std::optional<LocalGenerateFunction> localGenerateFunction() override { return generate; }
    QCoro::Task<void> loadLocalLanguageModel(Model model) override
    {
        // Noted before the load runs, so a load that fails or never ends is listed too.
        loadedModels << model.id;
        if (load) {
            auto loading = load(model);
            co_await loading;
        }
    }
    std::optional<DictationSessionInfo> currentDictationSession() override { return session; }
    void saveLanguageModelResult(const QString& result, const QString& prompt, qint64 ms) override
    {
        stored.push_back({result, prompt, ms});
    }
    bool hasActiveAgentSessions() override { return agentSessions; }
    bool wasAgentModeAtRecordingStart() override { return wasAgentMode; }
    // Writes the field that wasAgentModeAtRecordingStart reads, so a change made by the code under
    // test shows up in its later questions.
    void setWasAgentModeAtRecordingStart(bool value) override { wasAgentMode = value; }
    bool agentActivationPending() override { return activationPending; }
    std::optional<QString> displayedAgentSessionId() override { return displayedSession; }
    bool isActiveAgentSession(const QString& id) override { return activeSessionIds.contains(id); }
    void setAgentPendingShowOnWindowClose(bool pending) override { pendingShowOnWindowClose = pending; }
    void handleDictatedReply(const QString& text) override { replies << text; }
    std::shared_ptr<VLUIElement> focusedElement() override
    {
        // Counts each read, which lets a test check that the element is not asked for more often
        // than needed. The same pointer is returned until the test changes it.
        ++elementReads;
        return element;
    }
    std::optional<qint32> frontmostProcessIdentifier() override { return frontmostPid; }
    std::optional<quint64> activeWindowIdentifier() override { return window; }
    // Built from window and programInFront alone. frontmostPid is scripted apart from these, so a
    // test that moves the focus may have to set both.
    FocusAnchor focusAnchor() override { return FocusAnchor{window, programInFront}; }
    std::optional<PasteConfirmationSnapshot> pasteConfirmationSnapshot(qint32 pid) override
    {
        return snapshot ? snapshot(pid) : std::nullopt;
    }
    bool checkPasteBlocked() override { return pasteBlocked; }
    void refreshPasteKeyCode() override { ++pasteKeyRefreshes; }
    bool shiftIsDown() override { return shift; }
    void setShortcutActive(const QString& name, bool active) override
    {
        shortcutChanges << name + (active ? QStringLiteral("=on") : QStringLiteral("=off"));
    }
    void postReturnKey() override
    {
        // Counted before the hook runs, so the hook sees its own key press included.
        ++returnKeys;
        if (onReturnKey)
            onReturnKey();
    }
    bool recordingViewEnabled() override { return viewEnabled; }
    void closeRecordingWindow() override
    {
        ++windowCloses;
        // The exchange lowers the flag as it reads it, so a notice is counted once: one notice
        // followed by two closes gives two windowCloses but one noticesClosed.
        noticesClosed += std::exchange(noticeShown, false) ? 1 : 0;
    }
    void tellTextLeftOnClipboard(const PasteOutcome& outcome) override
    {
        ++clipboardNotices;
        noticeShown = true;
        // Only the latest shortfall is kept, while the counter tells how many notices there were.
        lastClipboardShortfall = outcome.shortfall;
    }
    void showSettingsWindow() override { ++settingsShown; }
    void playStopSound() override { sounds << QStringLiteral("stop"); }
    void playNoResultSound() override { sounds << QStringLiteral("noResult"); }
    void startVocabularyCapture(const QString& text, std::shared_ptr<VLUIElement>, const QString& language) override
    {
        // Stored as text, a bar and the language. The element is ignored.
        vocabularySessions << text + QLatin1Char('|') + language;
    }
};

/// Collects what would go to the crash reporter while alive.
class CrashReports {
public:
    struct Report {
        QString domain;
        int code = 0;
        QString description;
    };
    CrashReports() : m_reporter(std::make_shared<Reporter>()) { setCrashReporter(m_reporter); }
    // Clears the global reporter rather than putting an earlier one back, so two of these must not
    // overlap: when one ends, the other collects nothing more.
    ~CrashReports() { setCrashReporter(nullptr); }
    std::vector<Report> reports() const
    {
        // Errors may be captured on other threads, so the list is copied under the lock and the
        // caller gets a snapshot.
        std::lock_guard lock(m_reporter->mutex);
        return m_reporter->reports;
    }

private:
    struct Reporter final : CrashReporter {
        void start(const CrashReporterOptions&) override {}
        bool isStarted() const override { return true; }
        void captureError(const std::exception& error) override
        {
            std::lock_guard lock(mutex);
            // The program's own errors keep their domain and code. Other exceptions are stored
            // with a question mark, code 0 and the text of what().
            if (const auto* known = dynamic_cast<const Error*>(&error))
                reports.push_back({known->domain(), known->code(), known->localizedDescription()});
            else
                reports.push_back({QStringLiteral("?"), 0, QString::fromUtf8(error.what())});
        }
        void addBreadcrumb(const QString&, const QString&) override {}
        void bindSpanToScope(std::shared_ptr<Span>) override {}
        void unbindSpanFromScope(const std::shared_ptr<Span>&) override {}
        std::shared_ptr<Span> scopeSpan() const override { return nullptr; }
        mutable std::mutex mutex;
        std::vector<Report> reports;
    };
    // Shared with the global reporter, so a caller that still holds it can finish after this
    // object is gone.
    std::shared_ptr<Reporter> m_reporter;
};

/// The end of a dictation wired to a fake environment, as the composition root wires it.
struct CompletionRig {
    // Members are built in the order of their declaration, not of this list, so everything passed
    // to the stage here exists by then.
    explicit CompletionRig(LanguageModelStage::Config config = {}, double scriptLimitSeconds = 5.0,
                           QString scriptShell = QStringLiteral("/bin/sh"))
        : scripts(scriptLimitSeconds, std::move(scriptShell)),
          stage({environment, environment, environment, environment, completion, leases, state, bus}, std::move(config))
    {
    }
    // The order matters: each member takes references to ones above it, and on destruction the
    // users go before what they use. Moving environment below insertion, for example, would bind
    // references to an object not yet built.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    FakeCompletionEnvironment environment;
    ModeScriptRunner scripts;
    RunnerLeaseManager leases;
    // The same object is passed once for each interface it plays, so the position in the list
    // decides the role.
    TextInsertion insertion{
        {environment, environment, environment, environment, environment, environment, state, defaults, bus}};
    DictationCompletion completion{{environment, environment, environment, environment, environment, environment,
                                    environment, insertion, state, defaults, bus, scripts}};
    LanguageModelStage stage;
};

} // namespace velm::test
