#pragma once

#include "SoakTarget.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velm::test {

/// Where the user is when they press the start key.
enum class SoakAway {
    inTheField,
    /// Every window minimised: the bare desktop has the keyboard.
    bareDesktop,
    /// On a workspace of its own with no window on it.
    emptyWorkspace,
};

/// What the user does after the stop key while the text is still on its way.
enum class SoakAfterStop {
    staysInTheField,
    /// Clicks into another field of the same window and stays there.
    clicksTheDecoy,
    /// Clicks into another field of the same window, then back into the first.
    clicksTheDecoyAndBack,
};

/// One fresh launch of the soak: a new desktop and a first start of the
/// application on it, then dictations into each target in turn, as a user
/// moving between windows all day.
struct SoakLaunch {
    bool withTray = true;
    bool onboardingDone = true;
    int dictationsPerTarget = 3;
    /// Each field gets its dictations back to back, instead of the fields
    /// taking turns.
    bool inARow = false;
    /// A status notifier host shows the tray item, whose icon is watched
    /// from each stop key until the text's fate is shown.
    bool watchTray = false;
    /// Without a tray host: the user waits until the main window that opens
    /// at launch is in front before going to their field.
    bool waitForMainWindow = false;
    std::vector<SoakTargetKind> targets;
    /// The fields' windows go below the top of the screen, where the
    /// recording window shows, so that nothing of ours covers them.
    bool fieldsInSight = false;
    /// A notification server on the session bus that keeps every Notify.
    bool notificationServer = false;
    /// Dictations into this kind of field end with the stop chord held down
    /// until the application gave up waiting for it: they cannot be pasted.
    std::optional<SoakTargetKind> keysHeldOn;
    /// The setting that types the text as keys instead of pasting it.
    bool typeInsteadOfPaste = false;
    /// An XKB layout set with setxkbmap before the launch ("de"); empty: the server's.
    QString keyboardLayout;
    /// Appended to every dictation's answer (characters of another language).
    QString answerSuffix;
    /// The mode passes the transcript through a language model (a loopback
    /// chat endpoint), which answers every dictation with this; empty: the
    /// mode has no language model.
    QString languageModelAnswer;
    /// What of the language model's answer reaches the field, white space aside.
    QString languageModelLands;
    /// Where the user is at each dictation's start key, in turn; empty: in the field.
    std::vector<SoakAway> away;
    /// What the user does after each dictation's stop key, in turn (the
    /// speech server holds its answer until the user is done); empty: stays.
    /// Only into a field with a decoy.
    std::vector<SoakAfterStop> afterStop;
    /// So many milliseconds after the text began to arrive in the field, a
    /// window of ours is asked for (velmorandine://settings); 0: never. Once
    /// the text is in, the user closes that window, goes back to the field
    /// and asks for the window again.
    int settingsAskedAfterTextBeganMs = 0;
};

/// What one dictation did.
struct SoakDictation {
    SoakTargetKind target = SoakTargetKind::tk;
    int number = 0; ///< Within its launch, from 1.
    /// The field holds every dictation of this launch once, in order.
    bool landed = false;
    /// Right after a dictation into the same field, whose text ends in a
    /// visible character: the new text joined it with one space, as a
    /// typist would; none otherwise.
    std::optional<bool> joined;
    /// The application logged that it saw the paste land in the field.
    bool pasteSeen = false;
    /// The application logged the text as delivered (seen, or keys sent
    /// with no error to a field that cannot be read back).
    bool delivered = false;
    /// The clipboard (and in a terminal the PRIMARY selection) is the user's
    /// again after a delivery, the dictated text after one that was not.
    bool clipboardAsPromised = false;
    /// A character of C0 or C1 (ESC, BEL, CSI, Return...) reached the
    /// program in a terminal.
    bool controlCharacterArrived = false;
    /// The window of ours was asked for while the text was still arriving.
    bool askedWhileArriving = false;
    /// Asked for again once the text was in (closed before): it came up with the keyboard.
    bool laterShowTookFocus = false;
    /// The window asked for while the text came took the keyboard once it was in.
    bool askedWindowTookFocusOnceIn = false;
    /// Where the user was at the start key.
    SoakAway away = SoakAway::inTheField;
    SoakAfterStop afterStop = SoakAfterStop::staysInTheField;
    /// The decoy field changed.
    bool decoyChanged = false;
    /// _NET_ACTIVE_WINDOW was the target before the start key and once the
    /// text arrived (none, where the user went away from every window).
    bool targetActiveBefore = false;
    bool targetActiveAfter = false;
    /// The recording window's WM_HINTS say it takes no input; none when it was never built.
    std::optional<bool> recordingWindowDeclinesInput;
    double stopToTextMs = -1; ///< Stop key to the text in the field; -1 when it never came.
    /// The stop chord's release to the text: the paste keys wait for the
    /// user to let go, so this is what the paste itself costs.
    double releaseToTextMs = -1;
    /// The release to the application's log that the paste keys went out to
    /// a field that cannot be read back (-1 for the others): the
    /// application's share of releaseToTextMs, the rest is the target's.
    double releaseToKeysMs = -1;
    double engineMs = 0; ///< Time the loopback speech server spent answering.
    /// Desktop notifications sent during the dictation, with their bodies
    /// (with a notification server only).
    QStringList notices;
    /// After a text that was not pasted: the recording window still showed
    /// well past the time the earlier notice went away by itself.
    bool noticeStayed = false;
    /// Then the notice's Dismiss, pressed over the accessibility bus, took
    /// the recording window away.
    bool noticeDismissed = false;
    /// After a delivered text: the recording window went away by itself (it
    /// would stay with a notice).
    bool recordingWindowWentAway = false;
    /// With watchTray: the tray icon's states from the stop key on, each
    /// change once ("working", "tick", "warning", "ready"...).
    QStringList trayStates;
    QString problem; ///< What went wrong, for a failure message.
};

/// The whole launch; `setupError` gets what failed before the first
/// dictation (the list is then empty).
std::vector<SoakDictation> runSoakLaunch(const SoakLaunch& launch, QString* setupError);

/// "tk-entry 2: ..." for a failure message, one line per failed dictation.
QString describeFailures(const std::vector<SoakDictation>& dictations);

} // namespace velm::test
