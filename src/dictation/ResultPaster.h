#pragma once

#include "dictation/PasteOutcome.h"
#include "dictation/TargetProfile.h"
#include "input/PasteClipboard.h"
#include "input/PasteConfirmation.h"
#include "input/TextTyper.h"
#include "input/WindowLooks.h"
#include "platform/Pasteboard.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace velm {

class GlobalClickMonitor;

/// Key output and the landing check as the paste needs them. Main thread.
class PasteKeys {
public:
    virtual ~PasteKeys() = default;
    /// The focused window's paste chord (with the key that types "v" in the
    /// current layout, or Shift+Insert in some terminals). False when no key
    /// could be sent (the desktop offers no route).
    virtual bool postPasteKeystroke() = 0;
    /// Posts the chord a target profile chose; false when no key could be sent.
    virtual bool postPasteChord(const CommandKeystrokes::PasteChord& chord)
    {
        Q_UNUSED(chord);
        return postPasteKeystroke();
    }
    /// The focused window and its paste chord (`terminalWidget`: the focused
    /// widget is a terminal), the part of a target profile the keys know.
    virtual TargetProfile focusedTarget(bool terminalWidget)
    {
        TargetProfile target;
        target.window = focusedWindow();
        target.chord.name = pasteKeysName();
        target.chord.readsPrimarySelection = pasteReadsPrimarySelection();
        target.chord.terminal = terminalWidget || focusedWindowIsTerminal();
        return target;
    }
    /// The window with the keyboard focus now; none where the desktop does not say.
    virtual std::optional<quint64> focusedWindow() { return std::nullopt; }
    /// The window of that name no longer exists, whatever the desktop still
    /// names as focused; false where that cannot be told. Asked once per
    /// text, right before its keys.
    virtual bool windowGone(quint64 window)
    {
        Q_UNUSED(window);
        return false;
    }
    /// From now on, whether that window ends is kept: a new window given
    /// its name later is another window.
    virtual void followWindow(quint64 window) { Q_UNUSED(window); }
    /// The window followed under that name ended since; false where that
    /// cannot be told.
    virtual bool windowEnded(quint64 window)
    {
        Q_UNUSED(window);
        return false;
    }
    /// The display's owner of the clipboard (`primary`: of the PRIMARY
    /// selection) now, as the server has it; none where that cannot be asked.
    virtual std::optional<quint64> selectionOwner(bool primary)
    {
        Q_UNUSED(primary);
        return std::nullopt;
    }
    /// The focused window's paste chord pastes the PRIMARY selection.
    virtual bool pasteReadsPrimarySelection() { return false; }
    /// The focused window's paste chord as the user presses it.
    virtual QString pasteKeysName() { return QStringLiteral("Ctrl+V"); }
    /// The focused window is a terminal emulator: what it gets may reach a
    /// shell as its input.
    virtual bool focusedWindowIsTerminal() { return false; }
    /// Types the text; characters the layout lacks may go through the
    /// clipboard, which the caller puts back (it owns the paste's restore).
    virtual QCoro::Task<TypingResult> typeText(QString text) = 0;
    /// The focused field and its value before the paste, where the field
    /// can be read back; none otherwise.
    virtual std::optional<FocusedFieldSnapshot> captureFocusedEditableField() = 0;
    /// Watches the field after the chord until its value changes, or for as
    /// long as a paste into that program may take to show.
    virtual QCoro::Task<PasteLanding> pasteLanding(FocusedFieldSnapshot snapshot) = 0;
    /// What the focused window shows, for a field that cannot be read back;
    /// none where that cannot be seen.
    virtual std::optional<WindowTiles> captureWindowLook() { return std::nullopt; }
    /// Whether `window` (none: the focused one) showed the paste soon after
    /// the chord, against what it showed `before` (true where that cannot be
    /// told), wherever the focus went since.
    virtual QCoro::Task<bool> windowLookChanges(WindowLookHistory before, std::optional<quint64> window)
    {
        Q_UNUSED(before);
        Q_UNUSED(window);
        co_return true;
    }
    /// How long after the paste chord the target may still be reading the
    /// clipboard; the clipboard is not written again before.
    virtual int pasteSettleMs() const { return 0; }
    /// Whether the user still holds keys down (the chord that stopped the
    /// dictation, say). Keys sent now would join them, or go to the
    /// shortcut's keyboard grab instead of the focused window.
    virtual bool userHoldsKeys() { return false; }
    /// Why keys sent now would reach no window, as the desktop tells it
    /// (nothing has the keyboard focus, or no key can be sent at all); none
    /// when they may land.
    virtual PasteShortfall keysCannotLand() { return PasteShortfall::none; }
    /// The window with the keyboard focus is one of the application's own:
    /// a paste would land in it, not in the user's field.
    virtual bool ownWindowFocused() { return false; }
    /// Waits while the desktop asks the user whether keys may be sent;
    /// permissionUnanswered when the wait ended with the question still
    /// open, none otherwise.
    virtual QCoro::Task<PasteShortfall> untilKeysAllowed() { co_return PasteShortfall::none; }
    /// The paste chord typed its key's character instead of pasting (its
    /// modifiers met the user's, still held): takes it back. Whether the
    /// field holds the snapshot's value again.
    virtual QCoro::Task<bool> takeBackStrayKey(FocusedFieldSnapshot snapshot)
    {
        Q_UNUSED(snapshot);
        co_return false;
    }
};

/// The settings a paste reads when it is asked for.
struct PasteSettings {
    QString clipboardBehaviour = QStringLiteral("bypass");
    bool clipboardHistoryEnabled = false;
    bool simulateKeypressesEnabled = false;
    double restoreClipboardTimeDelay = 1.0; ///< Seconds.
    bool autoPaste = true;                  ///< The mode's, else the global setting.
};

/// Where a dictation's text goes once it is fitted to the cursor. Main thread.
class TextPaste {
public:
    virtual ~TextPaste() = default;
    /// Queues the paste into the focused window as it is now and returns at
    /// once. `delivered` runs once the text went out (or was left on the
    /// clipboard) with how it went; it may never run when the paste is dropped.
    virtual void pasteResult(const QString& text, std::function<void(PasteOutcome)> delivered) = 0;
    /// Fits a text and its target again right before the text goes on the
    /// clipboard, where the stop key could not see the field as it is.
    using Settle = std::function<QCoro::Task<void>(QString& text, TargetProfile& target)>;
    /// The same into `target`, read when the recording stopped: the keys go
    /// only to that window (and field, where it can be read). `settle`, if
    /// any, runs once first. `asDictated`: the text before it was fitted to
    /// the cursor, what a text left on the clipboard for the user holds
    /// (empty: `text` itself).
    virtual void pasteResultInto(const QString& text, TargetProfile target, std::function<void(PasteOutcome)> delivered,
                                 Settle settle = {}, QString asDictated = {}) = 0;
    /// The user holds a key down now.
    virtual bool userHoldsKeys() { return false; }
    /// The keys' part of the focused target's profile.
    virtual TargetProfile focusedTarget(bool terminalWidget) = 0;
    /// Whether `window` has the focus and shows exactly what it showed after
    /// the last text went into it (a field that cannot be read back): its
    /// caret is where that text ended. False where that cannot be seen.
    virtual bool windowAsLastPasteLeftIt(quint64 window)
    {
        Q_UNUSED(window);
        return false;
    }
    /// Whether what `window` showed after the last text went into it is
    /// still what a look is compared with: no key of the user's showed a
    /// change there since, no click came, no newer text went elsewhere.
    /// Where it is not, the window will never show as that paste left it.
    virtual bool lastPasteLooksKept(quint64 window)
    {
        Q_UNUSED(window);
        return false;
    }
    /// A recording starts: what the focused window shows until its text
    /// comes tells what changes in it by itself, should its field prove one
    /// that cannot be read back.
    virtual void watchFocusedWindow() {}
    /// The recording's target needs no such looks.
    virtual void endWindowWatch() {}
};

/// Puts a dictation's text into the focused application: typed or pasted,
/// with the user's clipboard put back afterwards and a still-pending restore
/// handed over to the next paste. Pastes run one after another in call order;
/// a typed text ends before the restore is armed, so the paster is the only
/// one that puts the user's clipboard back. Keys go out only once the user
/// let go of the keyboard. A terminal that pastes the PRIMARY selection gets
/// it too, put back with the clipboard. Keys sent with no error to a field
/// that cannot be read back count as delivered, unless the program runs a
/// terminal we do not know (then they may not have pasted, and the text stays
/// on the clipboard, told); a paste seen missing, or
/// keys that could not go out, leave the text on the clipboard instead of
/// restoring, and say so; every delivery is logged (never the text). Main
/// thread only.
class ResultPaster : public QObject, public TextPaste {
    Q_OBJECT
public:
    ResultPaster(PasteClipboard& clipboard, PasteKeys& keys, std::function<PasteSettings()> settings,
                 QObject* parent = nullptr);
    ~ResultPaster() override;

    /// Longest wait for the user to let go of the keys before ours go out.
    static constexpr int kKeyReleaseWaitMs = 3000;
    static constexpr int kKeyReleasePollMs = 10;

    /// Reads the settings now and queues the paste; returns at once.
    /// `delivered` runs once the paste's keys went out (after the landing
    /// check) or the typing ended; with no automatic paste, once the text is
    /// on the clipboard.
    void pasteResult(const QString& text, std::function<void(PasteOutcome)> delivered = {}) override;
    void pasteResultInto(const QString& text, TargetProfile target, std::function<void(PasteOutcome)> delivered = {},
                         Settle settle = {}, QString asDictated = {}) override;
    bool userHoldsKeys() override { return m_keys.userHoldsKeys(); }
    TargetProfile focusedTarget(bool terminalWidget) override { return m_keys.focusedTarget(terminalWidget); }
    bool windowAsLastPasteLeftIt(quint64 window) override;
    bool lastPasteLooksKept(quint64 window) override;
    /// Where the user's clicks can be seen; unset: never. Followed only
    /// while a window is kept as the last paste left it.
    void setClickMonitor(GlobalClickMonitor* clicks);
    /// The user pressed a key that types or moves the caret with the focused
    /// window in front (FieldEditKeys). In the window the last paste went
    /// into, the caret may have moved with nothing new in sight (a line
    /// broken while the caret blinked off): the next text joins the last one
    /// only once the window showed again each look it had before the key
    /// (as after a Return in a field of one line, which does nothing).
    void userEditedFocusedWindow();
    /// The user pressed a mouse button: the caret may be anywhere now, and
    /// the next text no longer joins the last one.
    void userClicked();
    /// The user pressed a key with Control held (and no Alt or Super) with
    /// the focused window in front: in a terminal the line may be gone
    /// (Control+U) or run, and the next text no longer joins the last one.
    void userPressedControlKey();
    /// How long after a text typed into a terminal its keys may still come
    /// back through the desktop's key events as if the user's; and how long
    /// the paste chord's own Control key press may take to.
    static constexpr int kOwnKeysMs = 100;
    static constexpr int kOwnChordMs = 1000;
    void watchFocusedWindow() override;
    void endWindowWatch() override;
    /// How often the target is looked at right before the keys, and for
    /// how long (a clock ticking shows), where no watch saw it before.
    static constexpr int kBeforeLooksPollMs = 100;
    static constexpr int kBeforeLooksMinMs = 250;
    /// How often the focused window is looked at while a recording runs: a
    /// caret's on and off both show within one blink.
    static constexpr int kWatchPollMs = 250;
    /// A watch no text took ends then.
    static constexpr int kWatchMaxMs = 15 * 60 * 1000;
    /// How often the window is looked at again while it shows something its
    /// watch never saw (its focus drawn again once the stop key is let go).
    static constexpr int kSettlePollMs = 20;
    /// How long the window is watched after a text went in, for every look
    /// it shows as the program left it (a blinking caret shows two).
    static constexpr int kLeftLooksMs = 1300;
    /// More tiles than a caret's changing between two looks: the user is at work.
    static constexpr size_t kCaretTiles = 2;
    static constexpr int kLeftLooksPollMs = 100;
    /// Whole looks kept of a window after a paste; a caret blinking shows two.
    static constexpr size_t kShownLooks = 8;
    /// How long the keys wait for the user to let go (kKeyReleaseWaitMs).
    void setKeyReleaseWaitMs(int ms) { m_keyReleaseWaitMs = ms; }
    bool hasPendingRestore() const { return bool(m_pending); }
    /// No paste is queued or running (a restore may still wait).
    bool isIdle() const { return !m_draining; }

Q_SIGNALS:
    /// The clipboard did not take a text that was to be pasted or left on
    /// it, so the text reached neither the target nor the clipboard.
    void clipboardRefusedText();

private:
    struct Job {
        QString text;
        bool restore = false;
        bool transient = false;
        bool simulateKeypresses = false;
        int delayMs = 0;
        bool autoPaste = false;
        /// The window (and field) the text is for; none where no window
        /// could take it when the paste was asked for.
        std::optional<TargetProfile> target;
        std::function<void(PasteOutcome)> delivered;
        TextPaste::Settle settle;
        /// The text before it was fitted to the field (a space to join the
        /// text before the caret): what waits on the clipboard when the
        /// paste did not go through. Empty: `text`.
        QString asDictated;
        /// The server's owners of the clipboard and PRIMARY right after our
        /// writes; the keys go only while they still are.
        std::optional<quint64> clipboardOwner;
        std::optional<quint64> primaryOwner;
        /// What the target showed before the keys, where that is how the
        /// paste is judged.
        std::optional<WindowLookHistory> looksBefore;
    };
    /// What the PRIMARY selection held before a paste wrote it.
    struct SavedPrimary {
        std::optional<QString> text;
    };
    struct PendingRestore {
        std::unique_ptr<QTimer> timer;
        std::optional<std::vector<PasteboardItem>> items;
        std::optional<SavedPrimary> primary;
    };
    void enqueue(Job job);
    QCoro::Task<void> drain();
    QCoro::Task<void> paste(Job job);
    void runRestore(std::optional<std::vector<PasteboardItem>> items, std::optional<SavedPrimary> primary);
    /// Types the text; how it went.
    QCoro::Task<PasteOutcome> typeKeys(const Job& job);
    QCoro::Task<void> waitForPasteToSettle();
    /// False when the user still held keys at the end of the wait.
    QCoro::Task<bool> waitForKeysReleased();
    /// Sends the chord and watches the field; how the text ended up. A
    /// selection taken from us meanwhile is offered again, and what took it
    /// becomes what is put back.
    QCoro::Task<PasteOutcome> sendPasteKeys(Job& job, std::optional<std::vector<PasteboardItem>>& saved,
                                            std::optional<SavedPrimary>& savedPrimary);
    /// The focus left the window (or the readable field) the text is for.
    bool targetLeft(const Job& job);
    /// Whether the clipboard (and PRIMARY, `viaPrimary`) still hold our text
    /// as the server has it now.
    bool holdsSelections(const Job& job, bool viaPrimary);
    /// Why keys sent now would not reach the user's field; none when they may.
    PasteShortfall keysWouldMissTarget();
    /// Names in `outcome` the keys that paste a text left for the user, and
    /// has them paste it: a terminal that pastes PRIMARY gets it there too.
    void namePasteKeys(const Job& job, PasteOutcome& outcome);
    static void logDelivery(const PasteOutcome& outcome);
    /// Keeps what `window` shows for kLeftLooksMs while it has the focus.
    QCoro::Task<void> recordLeftLooks(quint64 window, WindowLookHistory before, quint64 generation);

    /// The looks of `window` before the keys: where the recording watched
    /// it, those and one right before the keys that shows nothing they did
    /// not; else kBeforeLooksMinMs of them.
    QCoro::Task<WindowLookHistory> looksBeforeKeys(quint64 window);
    /// Looks at the watched window every kWatchPollMs while it has the
    /// focus and no key is held (a shortcut's grab may show it unfocused);
    /// not at all where its focused field can be read back.
    QCoro::Task<void> recordWatchedLooks(quint64 generation);
    struct WindowWatch {
        quint64 window = 0;
        WindowLookHistory looks;
        QElapsedTimer started;
    };
    std::optional<WindowWatch> m_watch;
    quint64 m_watchGeneration = 0;

    /// What a window showed before and right after the last text went into it.
    struct LeftLooks {
        quint64 window = 0;
        WindowLookHistory before;
        WindowLookHistory after;
        /// The whole looks of `after`, each once (a blinking caret shows two).
        std::vector<WindowTiles> shown;
        /// A key of the user's came and the window has not yet shown each of
        /// `shown` again.
        bool keyUnanswered = false;
    };
    /// Looks at the window for kLeftLooksMs after a key of the user's: the
    /// last paste is left as it was once each of its looks showed again.
    QCoro::Task<void> lookAfterUserKey(quint64 generation);
    quint64 m_userKeyGeneration = 0;
    std::optional<LeftLooks> m_leftLooks;
    /// Forgets the last paste's looks (and stops following clicks).
    void forgetLeftLooks();
    /// The terminal the last text went into, while nothing reached it
    /// since: the next text joins that one. A terminal shows what its
    /// program makes of the keys, so no look of it tells.
    struct TerminalPaste {
        quint64 window = 0;
        /// Until then every key is the typed text's own.
        QDeadlineTimer ownKeys;
        /// The paste chord's presses with Control held still to come back.
        int ownControlKeys = 0;
        QDeadlineTimer ownChord;
    };
    std::optional<TerminalPaste> m_terminalPaste;
    /// A key or a click of the user's in the focused window.
    void userActed(const char* what, bool controlKey = false);
    /// Clicks are followed only while the next text may join the last one.
    void followClicks();
    void stopClicksUnlessJoinable();
    GlobalClickMonitor* m_clicks = nullptr;
    bool m_clicksFollowed = false;
    quint64 m_pasteGeneration = 0;

    PasteClipboard& m_clipboard;
    PasteKeys& m_keys;
    std::function<PasteSettings()> m_settings;
    std::deque<Job> m_jobs;
    bool m_draining = false;
    std::unique_ptr<PendingRestore> m_pending;
    /// Until then the target of the last paste chord may still read the clipboard.
    QDeadlineTimer m_pasteReading{0};
    int m_keyReleaseWaitMs = kKeyReleaseWaitMs;
};

} // namespace velm
