/*
 * Translates the paste's questions and actions into calls on the input library. Most methods
 * forward to the keystroke sender, the typer or the paste confirmation; the ones with logic of
 * their own decide whether keys may be sent, how long a paste is watched and how a stray character
 * is removed. The key state reader, the focus check, the selection owners and the two callbacks
 * are optional, and without one its question gets a neutral answer. The coroutines work on members
 * held by reference, so the input objects must outlive a running task.
 */
#include "dictation/InputPasteKeys.h"

#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/TextTyper.h"
#include "platform/KeyStateReader.h"
#include "platform/KeyboardFocusPresence.h"
#include "platform/SelectionOwners.h"

namespace velm {

namespace {

/// Every key of the keyboard, by the data model's key codes.
QSet<int> everyKey()
{
    QSet<int> keys;
    for (int code = 0; code < 128; ++code)
        keys.insert(code);
    return keys;
}

} // namespace

InputPasteKeys::InputPasteKeys(CommandKeystrokes& keystrokes, KeyboardLayoutCache& layout, TextTyper& typer,
                               PasteConfirmation& confirmation, KeyStateReader* keyState,
                               const KeyboardFocusPresence* focus)
    : m_keystrokes(keystrokes), m_layout(layout), m_typer(typer), m_confirmation(confirmation), m_keyState(keyState),
      m_focus(focus)
{
}

bool InputPasteKeys::postPasteKeystroke()
{
    return m_keystrokes.postPaste();
}

bool InputPasteKeys::pasteReadsPrimarySelection()
{
    return m_keystrokes.pasteChord().readsPrimarySelection;
}

QString InputPasteKeys::pasteKeysName()
{
    return m_keystrokes.pasteChordName();
}

bool InputPasteKeys::focusedWindowIsTerminal()
{
    return m_keystrokes.pasteChord().terminal;
}

bool InputPasteKeys::postPasteChord(const CommandKeystrokes::PasteChord& chord)
{
    return m_keystrokes.postChord(chord);
}

TargetProfile InputPasteKeys::focusedTarget(bool terminalWidget)
{
    TargetProfile target;
    target.window = m_keystrokes.activeWindowIdentifier();
    target.chord = m_keystrokes.pasteChord(terminalWidget);
    // A terminal target is treated as one that takes a single line; the flag follows the chord
    // just read, so the two agree.
    target.oneLine = target.chord.terminal;
    return target;
}

std::optional<quint64> InputPasteKeys::focusedWindow()
{
    return m_keystrokes.activeWindowIdentifier();
}

bool InputPasteKeys::windowGone(quint64 window)
{
    return m_keystrokes.windowGone(window);
}

void InputPasteKeys::followWindow(quint64 window)
{
    m_keystrokes.followWindow(window);
}

bool InputPasteKeys::windowEnded(quint64 window)
{
    return m_keystrokes.windowEndedSinceFollowed(window);
}

std::optional<quint64> InputPasteKeys::selectionOwner(bool primary)
{
    // None also stands for nobody to ask, so a caller cannot tell that apart from an owner that
    // could not be named.
    return m_owners ? m_owners->owner(primary) : std::nullopt;
}

QCoro::Task<TypingResult> InputPasteKeys::typeText(QString text)
{
    auto typing = m_typer.typeText(std::move(text), TextTyper::ClipboardRestore::byCaller);
    const TypingResult typed = co_await typing;
    co_return typed;
}

std::optional<FocusedFieldSnapshot> InputPasteKeys::captureFocusedEditableField()
{
    return m_confirmation.captureReadableField();
}

QCoro::Task<PasteLanding> InputPasteKeys::pasteLanding(FocusedFieldSnapshot snapshot)
{
    // A snapshot marked pasteMayBeLost gets the 250 ms watch, so that a retry comes soon; others
    // get the full 1500 ms.
    const int watchMs = snapshot.pasteMayBeLost ? kLossyWatchMs : kWatchMs;
    auto watch = m_confirmation.watchPaste(std::move(snapshot), watchMs);
    co_return co_await watch;
}

std::optional<WindowTiles> InputPasteKeys::captureWindowLook()
{
    return m_confirmation.captureWindowLook();
}

QCoro::Task<bool> InputPasteKeys::windowLookChanges(WindowLookHistory before, std::optional<quint64> window)
{
    auto watch = m_confirmation.windowLookChanges(std::move(before), kWatchMs, window);
    co_return co_await watch;
}

bool InputPasteKeys::userHoldsKeys()
{
    // Built on the first call and reused, as the set of codes 0 to 127 does not change. Without a
    // reader the answer is that no key is held, so the paste is not held up.
    static const QSet<int> keys = everyKey();
    return m_keyState && !m_keyState->keysDown(keys).isEmpty();
}

PasteShortfall InputPasteKeys::keysCannotLand()
{
    // Checked before the focus: when keys cannot reach other windows, it does not matter which
    // window is focused.
    if (!m_keystrokes.reachesOtherWindows())
        return PasteShortfall::keysUnavailable;
    // Only a definite false counts as no focused window; without a focus check the paste goes
    // ahead.
    if (m_focus && m_focus->anyWindowFocused() == false)
        return PasteShortfall::noFocusedWindow;
    return PasteShortfall::none;
}

// Works out which character the chord's key types by itself, then has the confirmation remove that
// character from the field. With a chord on the key that types v, the stray character looked for
// is v.
QCoro::Task<bool> InputPasteKeys::takeBackStrayKey(FocusedFieldSnapshot snapshot)
{
    const quint16 chordKey = m_keystrokes.pasteChord().keyCode;
    const QHash<QString, int> characters = m_layout.characterMap();
    QChar typed;
    // The map runs from character to key code, so it is searched by value. Longer strings are
    // passed over because a QChar holds one UTF-16 unit.
    for (auto character = characters.cbegin(); character != characters.cend(); ++character)
        if (character.value() == chordKey && character.key().size() == 1)
            typed = character.key().front();
    // Without a known character or a field element to check, nothing is deleted, since a blind
    // backspace could remove the user's own text.
    if (typed.isNull() || !snapshot.element)
        co_return false;
    CommandKeystrokes& keystrokes = m_keystrokes;
    // The callback captures the keystroke object itself, not this, and posts the backspace only
    // when the confirmation calls it.
    auto takingBack = m_confirmation.takeBackTypedCharacter(std::move(snapshot), typed, [&keystrokes] {
        return keystrokes.postPlainKey(/*Delete, the backspace key*/ 51);
    });
    co_return co_await takingBack;
}

QCoro::Task<PasteShortfall> InputPasteKeys::untilKeysAllowed()
{
    if (!m_keystrokes.awaitsPermission())
        co_return PasteShortfall::none;
    // Told before the wait starts, because the wait can last two minutes by default and depends on
    // the user's answer.
    if (m_permissionWaitNotice)
        m_permissionWaitNotice();
    auto answered = m_keystrokes.untilPermissionAnswered(std::chrono::milliseconds(m_permissionWaitMs));
    co_await answered;
    // Asked again because the wait also ends when its time runs out; a question still open then
    // means no answer came. The result none says only that no question is open, while
    // keysCannotLand() tells whether keys reach other windows.
    if (m_keystrokes.awaitsPermission())
        co_return PasteShortfall::permissionUnanswered;
    // The dialog had the focus: keys sent before the desktop gave it back
    // would reach no field.
    auto focusBack = m_confirmation.untilFocusMovesOn(kFocusReturnMs);
    co_await focusBack;
    co_return PasteShortfall::none;
}

bool InputPasteKeys::ownWindowFocused()
{
    return m_ownWindowCheck && m_ownWindowCheck();
}

int InputPasteKeys::pasteSettleMs() const
{
    return int(TextTyper::Timing{}.pasteSettle.count());
}

} // namespace velm
