#include "dictation/ResultPaster.h"

#include "input/ModifierFlags.h"
#include "input/PasteConfirmation.h"
#include "platform/AccessibleElement.h"
#include "platform/GlobalClickMonitor.h"
#include "util/ControlCharacters.h"
#include "util/Logger.h"
#include "util/StepLog.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace velm {

namespace {

/// For the log, in English.
QString shortfallForLog(PasteShortfall shortfall)
{
    switch (shortfall) {
    case PasteShortfall::unconfirmed: return QStringLiteral("the field cannot be read back to confirm the paste");
    case PasteShortfall::missing: return QStringLiteral("paste keys sent twice, the field did not change");
    case PasteShortfall::otherText:
        return QStringLiteral("paste keys sent, the field changed but does not hold the text");
    case PasteShortfall::keysHeld: return QStringLiteral("keys were still held down, so none were sent");
    case PasteShortfall::keysUnavailable: return QStringLiteral("no keys could be sent on this desktop");
    case PasteShortfall::noFocusedWindow: return QStringLiteral("no window had the keyboard focus");
    case PasteShortfall::ownWindow:
        return QStringLiteral("one of the application's own windows had the keyboard focus, so no keys were sent");
    case PasteShortfall::charactersDropped: return QStringLiteral("some characters could not be typed");
    case PasteShortfall::selectionRefused:
        return QStringLiteral("the terminal pastes the PRIMARY selection, which did not take the text, so no keys "
                              "were sent");
    case PasteShortfall::targetLeft:
        return QStringLiteral("the window or field the text was for lost the keyboard focus, so no keys were sent");
    case PasteShortfall::selectionTaken:
        return QStringLiteral("another program took the clipboard or the selection, so no keys were sent");
    case PasteShortfall::windowUnchanged:
        return QStringLiteral("paste keys sent to a field that cannot be read back, nothing in it changed; the text "
                              "may still land");
    case PasteShortfall::permissionUnanswered:
        return QStringLiteral("the desktop's question whether keys may be sent was not answered");
    case PasteShortfall::none: break;
    }
    return {};
}

/// The keys went and the field shows it did not get the text: the paste
/// may have read a clipboard another program took meanwhile.
bool keysMayHaveMetAnotherClipboard(PasteShortfall shortfall)
{
    return shortfall == PasteShortfall::otherText || shortfall == PasteShortfall::missing ||
           shortfall == PasteShortfall::windowUnchanged;
}

} // namespace

ResultPaster::ResultPaster(PasteClipboard& clipboard, PasteKeys& keys, std::function<PasteSettings()> settings,
                           QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_keys(keys), m_settings(std::move(settings))
{
}

ResultPaster::~ResultPaster() = default;

void ResultPaster::pasteResult(const QString& text, std::function<void(PasteOutcome)> delivered)
{
    Job job;
    // The user is still in the window the text is for; by the time the keys
    // could go, one of ours may have the focus.
    if (keysWouldMissTarget() == PasteShortfall::none)
        job.target = m_keys.focusedTarget(false);
    job.text = text;
    job.delivered = std::move(delivered);
    enqueue(std::move(job));
}

void ResultPaster::pasteResultInto(const QString& text, TargetProfile target,
                                   std::function<void(PasteOutcome)> delivered, Settle settle, QString asDictated)
{
    Job job;
    job.target = std::move(target);
    job.settle = std::move(settle);
    job.asDictated = std::move(asDictated);
    job.text = text;
    job.delivered = std::move(delivered);
    enqueue(std::move(job));
}

void ResultPaster::enqueue(Job job)
{
    logDictationStep("text ready to paste");
    const PasteSettings settings = m_settings();
    // Whatever produced it, the text stays text: no control character would
    // reach a terminal as a key sequence, nor the clipboard the user pastes from.
    job.text = withoutControlCharacters(job.text);
    job.asDictated = withoutControlCharacters(job.asDictated);
    job.simulateKeypresses = settings.simulateKeypressesEnabled;
    job.autoPaste = settings.autoPaste;
    job.delayMs = job.simulateKeypresses ? 0 : int(settings.restoreClipboardTimeDelay * 1000.0);
    const bool clipboardDueBack = settings.clipboardBehaviour != QLatin1String("default");
    job.restore = clipboardDueBack && (job.simulateKeypresses || job.autoPaste);
    job.transient = !settings.clipboardHistoryEnabled;
    m_jobs.push_back(std::move(job));
    if (!m_draining)
        drain();
}

QCoro::Task<void> ResultPaster::drain()
{
    m_draining = true;
    while (!m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // A paste that fails midway still ends in an outcome, and the pastes
        // queued behind it still run.
        auto told = std::make_shared<bool>(false);
        auto caller = std::make_shared<std::function<void(PasteOutcome)>>(std::move(job.delivered));
        job.delivered = [told, caller](PasteOutcome outcome) {
            *told = true;
            if (*caller)
                (*caller)(outcome);
        };
        try {
            auto pasting = paste(std::move(job));
            co_await pasting;
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("Dictation not delivered, left on the clipboard: the paste failed: ") +
                            QString::fromUtf8(error.what()));
            if (!*told && *caller)
                (*caller)(PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::keysUnavailable});
        }
    }
    m_draining = false;
}

QCoro::Task<void> ResultPaster::paste(Job job)
{
    // Before the last paste's looks are let go: settling may compare with them.
    if (job.settle && job.target) {
        auto settling = job.settle(job.text, *job.target);
        co_await settling;
        job.text = withoutControlCharacters(job.text);
    }
    // The looks of the last paste's window are the user's to change from now on.
    const quint64 generation = ++m_pasteGeneration;
    m_terminalPaste.reset();
    forgetLeftLooks();
    // A newer paste takes over the restore that is still waiting.
    std::unique_ptr<PendingRestore> pending = std::move(m_pending);
    if (pending)
        pending->timer->stop();

    std::optional<std::vector<PasteboardItem>> saved;
    if (pending && m_clipboard.isOwnChange()) {
        // The clipboard still holds the previous dictation: the user's own
        // clipboard is the one that paste saved.
        if (job.restore && pending->items)
            saved = std::move(pending->items);
    } else if (job.restore) {
        auto reading = m_clipboard.backupItemsAsync();
        saved = co_await reading;
        logDictationStep("user's clipboard saved");
    }
    // Likewise the PRIMARY selection a previous paste still holds.
    std::optional<SavedPrimary> heldPrimary;
    if (pending && pending->primary && m_clipboard.ownsPrimarySelection())
        heldPrimary = std::move(pending->primary);
    pending.reset();

    // A line break would run the line before it in a terminal's shell
    // (unless the program inside asked for bracketed pastes), and urxvt holds
    // any paste with a line break or tab for a confirmation that swallows the
    // next keys: there the text goes as one line.
    // A text only left on the clipboard keeps its lines for wherever the user pastes it.
    const bool keysGo = job.autoPaste || job.simulateKeypresses;
    if (keysGo && job.target && job.target->terminal())
        job.text = onOneCommandLine(job.text);

    // Writing while the previous paste's target still reads the clipboard
    // would paste this text twice and lose the earlier one.
    auto settling = waitForPasteToSettle();
    co_await settling;
    const bool onClipboard = m_clipboard.setString(job.text, job.transient);
    logDictationStep("text on the clipboard");
    if (onClipboard)
        job.clipboardOwner = m_keys.selectionOwner(false);
    const bool viaPrimary =
        job.autoPaste && !job.simulateKeypresses && job.target && job.target->chord.readsPrimarySelection;
    std::optional<SavedPrimary> savedPrimary;
    bool primaryTook = false;
    if (viaPrimary) {
        savedPrimary = heldPrimary ? std::move(heldPrimary) : SavedPrimary{m_clipboard.primarySelectionText()};
        primaryTook = onClipboard && m_clipboard.setPrimarySelection(job.text);
        if (primaryTook)
            job.primaryOwner = m_keys.selectionOwner(true);
    } else if (heldPrimary) {
        m_clipboard.restorePrimarySelection(heldPrimary->text);
    }

    std::function<void(PasteOutcome)> delivered = std::exchange(job.delivered, {});
    PasteOutcome outcome;
    if (job.simulateKeypresses) {
        auto typing = typeKeys(job);
        outcome = co_await typing;
        if (outcome.delivery == PasteDelivery::leftOnClipboard && !onClipboard)
            outcome.delivery = PasteDelivery::refused;
    } else if (!onClipboard) {
        // The paste keys would paste whatever the clipboard held before.
        outcome.delivery = PasteDelivery::refused;
    } else if (job.autoPaste && viaPrimary && !primaryTook) {
        // Shift+Insert would paste whatever was selected before.
        outcome = {PasteDelivery::leftOnClipboard, PasteShortfall::selectionRefused};
    } else if (job.autoPaste) {
        auto sending = sendPasteKeys(job, saved, savedPrimary);
        outcome = co_await sending;
    } else {
        outcome.delivery = PasteDelivery::clipboardOnly;
    }
    // Keys that pasted something else, or nothing, may have met a clipboard
    // another program took as they went: the user is told the text waits on
    // the clipboard, so it must be there.
    if (outcome.delivery == PasteDelivery::leftOnClipboard && keysMayHaveMetAnotherClipboard(outcome.shortfall) &&
        !holdsSelections(job, false)) {
        logMessage(QStringLiteral("The clipboard changed owner while the paste keys went, offering the text again"));
        if (!m_clipboard.setString(job.text, job.transient))
            outcome = {PasteDelivery::refused, PasteShortfall::none};
    }
    // A text left for the user is the one dictated: the space that joined
    // it to the field's text, or a capital changed for it, belongs there only.
    const bool leftForUser =
        outcome.delivery == PasteDelivery::leftOnClipboard || outcome.delivery == PasteDelivery::incomplete;
    if (leftForUser && !job.asDictated.isEmpty() && job.asDictated != job.text &&
        (holdsSelections(job, false) || m_clipboard.isOwnChange())) {
        if (m_clipboard.setString(job.asDictated, job.transient))
            job.text = job.asDictated;
    }
    const bool reachedField = outcome.delivery == PasteDelivery::pasted || outcome.delivery == PasteDelivery::sent ||
                              outcome.delivery == PasteDelivery::typed;
    // Restoring would take away the only copy the user can paste.
    if (!reachedField && outcome.delivery != PasteDelivery::clipboardOnly)
        job.restore = false;
    if (outcome.delivery == PasteDelivery::leftOnClipboard || outcome.delivery == PasteDelivery::incomplete)
        namePasteKeys(job, outcome);
    logDelivery(outcome);
    // Where the field cannot be read, the next text joins this one only
    // while the window shows what it shows now.
    const bool unreadable = job.target && job.target->window && !job.target->readable && !job.target->terminal();
    if (unreadable && job.looksBefore &&
        (outcome.delivery == PasteDelivery::sent || outcome.delivery == PasteDelivery::typed))
        recordLeftLooks(*job.target->window, *job.looksBefore, generation);
    if (reachedField && job.target && job.target->window && job.target->terminal()) {
        // The keys that went come back as the desktop's key events: a typed
        // text's for a moment, the paste chord's as one press with Control.
        const bool typed = outcome.delivery == PasteDelivery::typed;
        const bool chordHasControl = (job.target->chord.modifiers & CarbonModifiers::control) != 0;
        m_terminalPaste = TerminalPaste{*job.target->window, QDeadlineTimer(typed ? kOwnKeysMs : 0),
                                        !typed && chordHasControl ? 1 : 0, QDeadlineTimer(kOwnChordMs)};
        m_keys.followWindow(*job.target->window);
        followClicks();
    }
    if (outcome.delivery == PasteDelivery::refused)
        Q_EMIT clipboardRefusedText();
    if (delivered)
        delivered(outcome);

    // The selection goes back once the terminal had it; a text left for the
    // user stays there too, for Shift+Insert.
    std::optional<SavedPrimary> primaryBack;
    if (savedPrimary && reachedField)
        primaryBack = std::move(savedPrimary);
    if (job.restore && !saved)
        logErrorMessage(QStringLiteral("Skipping clipboard restore because the original contents were unavailable"));
    if (!job.restore)
        saved.reset();
    if (!saved && !primaryBack)
        co_return;
    auto restore = std::make_unique<PendingRestore>();
    restore->items = std::move(saved);
    restore->primary = std::move(primaryBack);
    restore->timer = std::make_unique<QTimer>();
    restore->timer->setSingleShot(true);
    connect(restore->timer.get(), &QTimer::timeout, this, [this] {
        if (!m_pending)
            return;
        auto items = std::move(m_pending->items);
        auto primary = std::move(m_pending->primary);
        // Deleting the timer inside its own signal is not safe; let it go later.
        m_pending->timer.release()->deleteLater();
        m_pending.reset();
        runRestore(std::move(items), std::move(primary));
    });
    restore->timer->start(std::max(job.delayMs, int(m_pasteReading.remainingTime())));
    m_pending = std::move(restore);
}

PasteShortfall ResultPaster::keysWouldMissTarget()
{
    // Keys that reach no window would paste wherever the focus goes next.
    if (const PasteShortfall blocked = m_keys.keysCannotLand(); blocked != PasteShortfall::none)
        return blocked;
    // Our own window is never where the user was typing.
    if (m_keys.ownWindowFocused())
        return PasteShortfall::ownWindow;
    return PasteShortfall::none;
}

void ResultPaster::namePasteKeys(const Job& job, PasteOutcome& outcome)
{
    // The text may be in the field already: pasting it again would put it there twice.
    if (outcome.shortfall == PasteShortfall::windowUnchanged)
        return;
    // The keys of the window it was meant for, not of the one that took the focus.
    if (!job.target)
        return;
    outcome.pasteKeys = job.target->chord.name;
    const bool readsPrimary = job.target->chord.readsPrimarySelection;
    if (outcome.pasteKeys.isEmpty() || !readsPrimary)
        return;
    // Shift+Insert there pastes the selection, not the clipboard.
    const bool primaryHolds =
        m_clipboard.ownsPrimarySelection() && m_clipboard.primarySelectionText() == std::optional(job.text);
    if (outcome.shortfall == PasteShortfall::selectionRefused ||
        (!primaryHolds && !m_clipboard.setPrimarySelection(job.text)))
        outcome.pasteKeys.clear();
}

QCoro::Task<PasteOutcome> ResultPaster::typeKeys(const Job& job)
{
    auto allowed = m_keys.untilKeysAllowed();
    if (const PasteShortfall unanswered = co_await allowed; unanswered != PasteShortfall::none)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, unanswered};
    auto released = waitForKeysReleased();
    if (!co_await released)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::keysHeld};
    if (const PasteShortfall blocked = keysWouldMissTarget(); blocked != PasteShortfall::none)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, blocked};
    if (targetLeft(job))
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft};
    // The restore is armed only once the typing ended: characters the
    // layout lacks go through the clipboard, and a restore in between
    // would paste the user's clipboard into the target.
    auto typing = m_keys.typeText(job.text);
    const TypingResult typed = co_await typing;
    if (typed.droppedCharacters > 0) {
        // The whole text waits on the clipboard for the user.
        m_clipboard.setString(job.text, job.transient);
        co_return PasteOutcome{PasteDelivery::incomplete, PasteShortfall::charactersDropped};
    }
    if (!job.restore && typed.wroteClipboard && m_clipboard.isOwnChange())
        m_clipboard.setString(job.text, job.transient); // The text stays on the clipboard, as when pasted.
    co_return PasteOutcome{PasteDelivery::typed, PasteShortfall::none};
}

bool ResultPaster::targetLeft(const Job& job)
{
    if (job.target && job.target->leftBeforeRead)
        return true;
    if (!job.target || !job.target->window)
        return false;
    // A window closed or another one in front: the keys would land there.
    if (m_keys.focusedWindow() != job.target->window)
        return true;
    // A busy window manager may go on naming a window as active for seconds
    // after its program ended: the keys would go wherever the input focus
    // went meanwhile, and the text would be lost with no word.
    return m_keys.windowGone(*job.target->window);
}

bool ResultPaster::holdsSelections(const Job& job, bool viaPrimary)
{
    const auto holds = [this](std::optional<quint64> ours, bool primary) {
        if (!ours)
            return primary ? m_clipboard.ownsPrimarySelection() : m_clipboard.isOwnChange();
        return m_keys.selectionOwner(primary) == ours;
    };
    return holds(job.clipboardOwner, false) && (!viaPrimary || holds(job.primaryOwner, true));
}

QCoro::Task<PasteOutcome> ResultPaster::sendPasteKeys(Job& job, std::optional<std::vector<PasteboardItem>>& saved,
                                                      std::optional<SavedPrimary>& savedPrimary)
{
    auto allowed = m_keys.untilKeysAllowed();
    if (const PasteShortfall unanswered = co_await allowed; unanswered != PasteShortfall::none)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, unanswered};
    logDictationStep("keys allowed");
    auto released = waitForKeysReleased();
    if (!co_await released)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::keysHeld};
    logDictationStep("user's keys up");
    if (const PasteShortfall blocked = keysWouldMissTarget(); blocked != PasteShortfall::none)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, blocked};
    if (targetLeft(job))
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft};
    logDictationStep("target checked");
    std::optional<FocusedFieldSnapshot> snapshot = m_keys.captureFocusedEditableField();
    logDictationStep("field read");
    // The field the user was in, where it can be read: not one focused since.
    if (job.target && !job.target->field.isEmpty() &&
        (!snapshot || !snapshot->element || snapshot->element->identity() != job.target->field))
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft};
    if (snapshot)
        snapshot->pasted = job.text;
    const bool terminal = job.target && job.target->terminal();
    // A field that cannot be read back is seen through its window, except
    // in a terminal, where what shows is up to the program inside.
    std::optional<WindowLookHistory> looks;
    if (!snapshot && !terminal && job.target && job.target->window) {
        auto looking = looksBeforeKeys(*job.target->window);
        looks = co_await looking;
        if (looks->isEmpty())
            looks.reset();
        // The looks took a while: a click into another window meanwhile
        // would get the keys.
        if (const PasteShortfall blocked = keysWouldMissTarget(); blocked != PasteShortfall::none)
            co_return PasteOutcome{PasteDelivery::leftOnClipboard, blocked};
        if (targetLeft(job))
            co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft};
    }
    job.looksBefore = looks;
    // A key the user pressed since the keys were last found up (a Ctrl+C as
    // the field was read) may not have reached its program yet: the chord
    // would follow it there, and paste the user's copy. The chord waits
    // until the user let go, by when the program took the copy, which the
    // check below sees.
    if (m_keys.userHoldsKeys()) {
        logMessage(QStringLiteral("The user pressed keys as the paste keys were about to go, waiting for them"));
        auto releasedAgain = waitForKeysReleased();
        if (!co_await releasedAgain)
            co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::keysHeld};
        if (const PasteShortfall blocked = keysWouldMissTarget(); blocked != PasteShortfall::none)
            co_return PasteOutcome{PasteDelivery::leftOnClipboard, blocked};
        if (targetLeft(job))
            co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft};
    }
    const bool viaPrimary = job.target && job.target->chord.readsPrimarySelection;
    // A selection the user made just now (a drag in a terminal, a copy)
    // would be pasted instead of the text: the text is offered again, and
    // what the user took is what goes back afterwards.
    if (!holdsSelections(job, viaPrimary)) {
        logMessage(QStringLiteral("The clipboard or selection changed owner before the paste keys, offering the "
                                  "text again"));
        if (job.clipboardOwner ? m_keys.selectionOwner(false) != job.clipboardOwner : !m_clipboard.isOwnChange()) {
            if (job.restore)
                saved = m_clipboard.backupItems();
            m_clipboard.setString(job.text, job.transient);
        }
        if (viaPrimary && (job.primaryOwner ? m_keys.selectionOwner(true) != job.primaryOwner
                                            : !m_clipboard.ownsPrimarySelection())) {
            savedPrimary = SavedPrimary{m_clipboard.primarySelectionText()};
            m_clipboard.setPrimarySelection(job.text);
        }
        // Our owner window is the one seen after the first write: an owner
        // read now could be the program that took the selection once more.
        if (!holdsSelections(job, viaPrimary))
            co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::selectionTaken};
    }
    const bool posted = job.target ? m_keys.postPasteChord(job.target->chord) : m_keys.postPasteKeystroke();
    if (!posted)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::keysUnavailable};
    logDictationStep("paste keys posted");
    m_pasteReading.setRemainingTime(m_keys.pasteSettleMs());
    // A field that cannot be read back gets the keys on trust once its
    // window showed anything new: they went out with no error, and asking the
    // user to paste again would paste twice.
    if (!snapshot) {
        if (looks) {
            auto watch = m_keys.windowLookChanges(*looks, job.target ? job.target->window : std::nullopt);
            if (!co_await watch)
                co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::windowUnchanged};
        }
        co_return PasteOutcome{PasteDelivery::sent, PasteShortfall::unconfirmed};
    }
    auto watch = m_keys.pasteLanding(*snapshot);
    PasteLanding landing = co_await watch;
    logDictationStep("paste watched");
    // A chord that met the user's held modifiers may have typed its letter.
    if (landing == PasteLanding::otherText) {
        auto takeBack = m_keys.takeBackStrayKey(*snapshot);
        if (co_await takeBack)
            landing = PasteLanding::missing;
    }
    if (landing == PasteLanding::missing) {
        logMessage(
            QStringLiteral("Paste didn't land in %1, sending the paste keys again").arg(snapshot->bundleIdentifier));
        if (job.target)
            m_keys.postPasteChord(job.target->chord);
        else
            m_keys.postPasteKeystroke();
        m_pasteReading.setRemainingTime(m_keys.pasteSettleMs());
        auto again = m_keys.pasteLanding(*snapshot);
        landing = co_await again;
    }
    switch (landing) {
    case PasteLanding::landed: co_return PasteOutcome{PasteDelivery::pasted, PasteShortfall::none};
    case PasteLanding::missing: co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::missing};
    // Keys again would add to what went wrong.
    case PasteLanding::otherText: co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::otherText};
    case PasteLanding::unknown: break;
    }
    co_return PasteOutcome{PasteDelivery::sent, PasteShortfall::unconfirmed};
}

void ResultPaster::watchFocusedWindow()
{
    const quint64 generation = ++m_watchGeneration;
    m_watch.reset();
    // Where no window can be looked at (a Wayland desktop), nothing to watch.
    const auto window = m_keys.focusedWindow();
    if (!window || !m_keys.captureWindowLook())
        return;
    m_watch = WindowWatch{*window, {}, {}};
    m_watch->started.start();
    recordWatchedLooks(generation);
}

void ResultPaster::endWindowWatch()
{
    ++m_watchGeneration;
    m_watch.reset();
}

QCoro::Task<void> ResultPaster::recordWatchedLooks(quint64 generation)
{
    bool fieldAsked = false;
    while (generation == m_watchGeneration && m_watch && !m_watch->started.hasExpired(kWatchMaxMs)) {
        if (m_keys.focusedWindow() == std::optional(m_watch->window) && !m_keys.userHoldsKeys()) {
            // A field that can be read back is judged by its text: a look of
            // a large window costs the GUI thread milliseconds every time.
            // Asked once the start key is up (its grab hides the field).
            if (!std::exchange(fieldAsked, true) && m_keys.captureFocusedEditableField()) {
                logMessage(QStringLiteral("The focused field can be read back: its window is not looked at"));
                endWindowWatch();
                co_return;
            }
            if (const auto look = m_keys.captureWindowLook())
                m_watch->looks.add(*look);
        }
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kWatchPollMs);
        co_await poll;
    }
}

QCoro::Task<WindowLookHistory> ResultPaster::looksBeforeKeys(quint64 window)
{
    WindowLookHistory looks;
    const bool watched = m_watch && m_watch->window == window && !m_watch->looks.isEmpty();
    if (watched) {
        looks = std::move(m_watch->looks);
        // The watch began as the start key went up: the window may have
        // still been drawing its focus back from the key's grab.
        looks.forgetStartingStates();
    }
    endWindowWatch();
    // Where the recording watched the window, the keys go once it shows
    // nothing the watch did not see. Until then it may still be drawing its
    // focus again after the stop key's grab: those looks do not count. What
    // stays new for kBeforeLooksMinMs (a tile the recording window hid, a
    // change of the window's own) counts as changed before the keys.
    // Without a watch, only the moments right before the keys: earlier, the
    // recording window may have shown over the field and changed with it.
    WindowLookHistory recent;
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const auto look = m_keys.captureWindowLook();
        if (watched && look && looks.knows(*look)) {
            looks.add(*look);
            co_return looks;
        }
        if (look)
            recent.add(*look);
        if (clock.hasExpired(kBeforeLooksMinMs))
            break;
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(watched ? kSettlePollMs : kBeforeLooksPollMs);
        co_await poll;
    }
    looks.merge(recent);
    co_return looks;
}

QCoro::Task<void> ResultPaster::recordLeftLooks(quint64 window, WindowLookHistory before, quint64 generation)
{
    m_leftLooks = LeftLooks{window, std::move(before), {}, {}, false};
    // A window that ends leaves its name to the next one the desktop makes.
    m_keys.followWindow(window);
    followClicks();
    ++m_userKeyGeneration;
    std::optional<WindowTiles> first;
    QElapsedTimer clock;
    clock.start();
    // Once the user pressed a key, what changes is theirs, not how the paste left it.
    while (generation == m_pasteGeneration && m_leftLooks && !m_leftLooks->keyUnanswered &&
           clock.elapsed() < kLeftLooksMs) {
        // The user went elsewhere or on typing: what was seen so far is how
        // the paste left the window.
        if (m_keys.focusedWindow() != std::optional(window))
            co_return;
        if (const auto look = m_keys.captureWindowLook()) {
            if (!first)
                first = look;
            if (!first->sameShape(*look) || changedTiles(*first, *look) > kCaretTiles)
                co_return;
            m_leftLooks->after.add(*look);
            auto& shown = m_leftLooks->shown;
            const bool known = std::any_of(shown.begin(), shown.end(),
                                           [&](const WindowTiles& seen) { return seen.tiles == look->tiles; });
            if (!known && shown.size() < kShownLooks)
                shown.push_back(*look);
        }
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kLeftLooksPollMs);
        co_await poll;
    }
}

void ResultPaster::userEditedFocusedWindow()
{
    userActed("A key");
    if (!m_leftLooks || m_keys.focusedWindow() != std::optional(m_leftLooks->window))
        return;
    m_leftLooks->keyUnanswered = true;
    lookAfterUserKey(++m_userKeyGeneration);
}

QCoro::Task<void> ResultPaster::lookAfterUserKey(quint64 generation)
{
    // The key may reach us before its program drew it: a look counts as
    // showing the paste's again only once the window drew anything since.
    std::vector<bool> again(m_leftLooks->shown.size(), false);
    std::vector<WindowTiles> since;
    bool redrawn = false;
    // With one look known from before the key, its caret's other look is
    // not: a caret that blinks on after the key must do so where the paste
    // left it, at the end of the text (a Return in a field of several lines
    // shows it on the next line instead).
    const std::vector<bool> pasteEnd = pasteEndTiles(m_leftLooks->before, m_leftLooks->after);
    bool atPasteEnd = true;
    QElapsedTimer clock;
    clock.start();
    const auto keepAsLeft = [this, &since] {
        // The key changed nothing: what showed since is the paste's (a caret blinking on).
        for (const WindowTiles& look : since)
            m_leftLooks->after.add(look);
        m_leftLooks->keyUnanswered = false;
        logMessage(QStringLiteral("The window shows nothing new with the user's keys after the last paste"));
    };
    while (generation == m_userKeyGeneration && m_leftLooks) {
        // Gone elsewhere: the key stays unanswered, and the text no longer joins.
        if (m_keys.focusedWindow() != std::optional(m_leftLooks->window))
            co_return;
        const auto& shown = m_leftLooks->shown;
        if (const auto look = m_keys.captureWindowLook()) {
            redrawn = redrawn || (!since.empty() && !showsAgain(since.front(), *look, m_leftLooks->after));
            since.push_back(*look);
            for (size_t i = 0; redrawn && i < again.size(); ++i)
                again[i] = again[i] || showsAgain(shown[i], *look, m_leftLooks->after);
            if (shown.size() == 1)
                atPasteEnd = atPasteEnd && differsOnlyIn(shown.front(), *look, pasteEnd);
            const bool allAgain =
                !again.empty() && std::all_of(again.begin(), again.end(), [](bool shownAgain) { return shownAgain; });
            if (allAgain && (shown.size() > 1 || atPasteEnd)) {
                keepAsLeft();
                co_return;
            }
        }
        if (clock.hasExpired(kLeftLooksMs)) {
            // A window with no caret blinking that drew nothing since the key.
            const bool still = !redrawn && !since.empty() &&
                               std::any_of(shown.begin(), shown.end(), [&](const WindowTiles& look) {
                                   return showsAgain(look, since.front(), m_leftLooks->after);
                               });
            if (still) {
                keepAsLeft();
                co_return;
            }
            logMessage(QStringLiteral("The window shows a change with the user's keys after the last paste"));
            forgetLeftLooks();
            co_return;
        }
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kLeftLooksPollMs);
        co_await poll;
    }
}

void ResultPaster::setClickMonitor(GlobalClickMonitor* clicks)
{
    m_clicks = clicks;
    if (m_clicks)
        connect(m_clicks, &GlobalClickMonitor::pressed, this, [this] { userClicked(); });
}

void ResultPaster::followClicks()
{
    if (m_clicks && !m_clicksFollowed)
        m_clicksFollowed = m_clicks->start();
}

void ResultPaster::userClicked()
{
    userActed("A click");
    if (!m_leftLooks)
        return;
    logMessage(QStringLiteral("A click after the last paste: the next text does not join it"));
    forgetLeftLooks();
}

void ResultPaster::userPressedControlKey()
{
    userActed("A key", true);
}

void ResultPaster::userActed(const char* what, bool controlKey)
{
    if (!m_terminalPaste || m_keys.focusedWindow() != std::optional(m_terminalPaste->window))
        return;
    // The keys of our own paste come back as the desktop's key events.
    if (!m_terminalPaste->ownKeys.hasExpired())
        return;
    if (controlKey && m_terminalPaste->ownControlKeys > 0 && !m_terminalPaste->ownChord.hasExpired()) {
        --m_terminalPaste->ownControlKeys;
        return;
    }
    logMessage(QStringLiteral("%1 in the terminal after the last paste: the next text does not join it")
                   .arg(QLatin1String(what)));
    m_terminalPaste.reset();
    stopClicksUnlessJoinable();
}

void ResultPaster::forgetLeftLooks()
{
    m_leftLooks.reset();
    stopClicksUnlessJoinable();
}

void ResultPaster::stopClicksUnlessJoinable()
{
    if (m_clicksFollowed && !m_leftLooks && !m_terminalPaste) {
        m_clicks->stop();
        m_clicksFollowed = false;
    }
}

bool ResultPaster::lastPasteLooksKept(quint64 window)
{
    if (m_terminalPaste && m_terminalPaste->window == window) {
        if (!m_keys.windowEnded(window))
            return true;
        m_terminalPaste.reset();
        stopClicksUnlessJoinable();
        return false;
    }
    if (!m_leftLooks || m_leftLooks->window != window)
        return false;
    if (m_keys.windowEnded(window)) {
        logMessage(QStringLiteral("The window of the last paste ended; one of the same name is another window"));
        forgetLeftLooks();
        return false;
    }
    return true;
}

bool ResultPaster::windowAsLastPasteLeftIt(quint64 window)
{
    if (!lastPasteLooksKept(window))
        return false;
    if (m_terminalPaste) {
        const bool same = m_keys.focusedWindow() == std::optional(window);
        logMessage(QStringLiteral("The terminal had %1 since the last paste")
                       .arg(same ? QStringLiteral("no key of the user's") : QStringLiteral("the focus elsewhere")));
        return same;
    }
    if (!m_leftLooks || m_leftLooks->window != window || m_keys.focusedWindow() != std::optional(window))
        return false;
    if (m_leftLooks->keyUnanswered) {
        logMessage(QStringLiteral("The window shows a change after the last paste"));
        return false;
    }
    const auto look = m_keys.captureWindowLook();
    const bool same = look && showsAsPasteLeftIt(m_leftLooks->before, m_leftLooks->after, *look);
    logMessage(QStringLiteral("The window shows %1 after the last paste")
                   .arg(!look  ? QStringLiteral("nothing to compare")
                        : same ? QStringLiteral("what it showed")
                               : QStringLiteral("a change")));
    return same;
}

QCoro::Task<bool> ResultPaster::waitForKeysReleased()
{
    QDeadlineTimer deadline(m_keyReleaseWaitMs);
    while (m_keys.userHoldsKeys()) {
        if (deadline.hasExpired())
            co_return false;
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kKeyReleasePollMs);
        co_await poll;
    }
    co_return true;
}

void ResultPaster::logDelivery(const PasteOutcome& outcome)
{
    switch (outcome.delivery) {
    case PasteDelivery::pasted:
        logMessage(QStringLiteral("Dictation delivered: paste keys sent, the text is in the field"));
        return;
    case PasteDelivery::sent:
        logMessage(QStringLiteral("Dictation delivered: paste keys sent to a field that cannot be read back"));
        return;
    case PasteDelivery::typed: logMessage(QStringLiteral("Dictation delivered: typed as key presses")); return;
    case PasteDelivery::incomplete:
        logErrorMessage(QStringLiteral("Dictation incomplete: typed, but some characters could be neither typed nor "
                                       "pasted; the whole text is on the clipboard"));
        return;
    case PasteDelivery::clipboardOnly:
        logMessage(QStringLiteral("Dictation delivered: left on the clipboard, automatic paste is off"));
        return;
    case PasteDelivery::refused:
        logErrorMessage(QStringLiteral("Dictation not delivered: the clipboard did not take the text, so no keys "
                                       "were sent"));
        return;
    case PasteDelivery::leftOnClipboard: break;
    }
    logMessage(QStringLiteral("Dictation not delivered, left on the clipboard: ") + shortfallForLog(outcome.shortfall));
}

QCoro::Task<void> ResultPaster::waitForPasteToSettle()
{
    const qint64 remaining = m_pasteReading.remainingTime();
    if (remaining <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(int(remaining));
    co_await timer;
}

void ResultPaster::runRestore(std::optional<std::vector<PasteboardItem>> items, std::optional<SavedPrimary> primary)
{
    if (items) {
        if (m_clipboard.isOwnChange()) {
            m_clipboard.restoreItems(*items);
            logDictationStep("user's clipboard back");
        } else {
            logMessage(QStringLiteral("Skipping clipboard restore because the clipboard changed since the paste"));
        }
    }
    // Someone selected text since: that selection is the user's now.
    if (primary && m_clipboard.ownsPrimarySelection())
        m_clipboard.restorePrimarySelection(primary->text);
}

} // namespace velm
