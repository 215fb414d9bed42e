#pragma once

#include "platform/KeyboardLayout.h"

#include <QCoroTask>
#include <QList>

#include <chrono>

#include <memory>
#include <optional>

namespace velm {

/// Keys lent to characters the layout lacks, for as long as this lives:
/// destroying it gives every key back as it was. Must not outlive the
/// KeyOutput that lent it.
class LentKeys {
public:
    virtual ~LentKeys() = default;
    /// The key lent to `character` (post it with postTypingKey()); none when
    /// it got none.
    virtual std::optional<TypingKey> key(char32_t character) const = 0;
};

/// Posts synthetic key presses to the focused window. Modifiers are Carbon
/// masks (256 Command/Super, 512 Shift, 2048 Option/Alt, 4096 Control).
class KeyOutput {
public:
    virtual ~KeyOutput() = default;

    /// Presses the modifiers, the key down and up, then releases the
    /// modifiers. False when the key cannot be posted (nothing is sent).
    virtual bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) = 0;
    /// The same for a key of the current layout found by typingKey().
    virtual bool postTypingKey(const TypingKey& key) = 0;
    /// Lends keys the layout leaves empty to as many of `characters` as there
    /// are such keys, in order, and returns once the display has applied
    /// it; null where the backend cannot lend keys.
    virtual std::unique_ptr<LentKeys> lendKeys(const QList<char32_t>& characters)
    {
        Q_UNUSED(characters);
        return nullptr;
    }
    /// Resolves once the focused program has read every key posted so far,
    /// or after `timeout`; true only when it is known to have. At once where
    /// it cannot be known.
    virtual QCoro::Task<bool> untilKeysRead(std::chrono::milliseconds timeout)
    {
        Q_UNUSED(timeout);
        co_return false;
    }
    /// Gives `keys` back once the focused program has read the keys typed
    /// with them, or after `grace` where that cannot be known: a program
    /// that reads ahead and looks keys up only as it handles them meets the
    /// map given back otherwise, and loses the characters. Null: nothing.
    virtual void giveBackOnceRead(std::unique_ptr<LentKeys> keys, std::chrono::milliseconds grace)
    {
        Q_UNUSED(grace);
        keys.reset();
    }
    /// The loans handed to giveBackOnceRead() and not yet given back, now
    /// the caller's: a text typed next keeps them lent until its own keys
    /// are read, so none is given back while it types with it. Null: none.
    virtual std::unique_ptr<LentKeys> takeLoansNotGivenBack() { return nullptr; }
    /// False where the desktop offers no route to other windows at all.
    virtual bool reachesOtherWindows() const { return true; }
    /// The desktop is asking the user whether keys may be sent (its dialog
    /// is up); until the answer none can be.
    virtual bool awaitsPermission() const { return false; }
    /// Resolves once the user answered the desktop's question, or after
    /// `timeout`; at once where none is asked.
    virtual QCoro::Task<void> untilPermissionAnswered(std::chrono::milliseconds timeout)
    {
        Q_UNUSED(timeout);
        co_return;
    }
};

} // namespace velm
