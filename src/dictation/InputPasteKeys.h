#pragma once

#include "dictation/ResultPaster.h"

#include <functional>

namespace velm {

class CommandKeystrokes;
class KeyStateReader;
class KeyboardFocusPresence;
class KeyboardLayoutCache;
class PasteConfirmation;
class SelectionOwners;
class TextTyper;

/// The paste's keys over the input library: the paste chord of the current
/// layout, the text typer, the landing check and the keys the user holds.
/// Main thread.
class InputPasteKeys final : public PasteKeys {
public:
    /// How long a Chromium-style program's paste is watched before the chord
    /// goes again, and how long any other program's.
    static constexpr int kLossyWatchMs = 250;
    static constexpr int kWatchMs = 1500;

    /// `keyState` none: the desktop cannot say which keys are down;
    /// `focus` none: it cannot say whether any window has the focus.
    InputPasteKeys(CommandKeystrokes& keystrokes, KeyboardLayoutCache& layout, TextTyper& typer,
                   PasteConfirmation& confirmation, KeyStateReader* keyState = nullptr,
                   const KeyboardFocusPresence* focus = nullptr);
    bool postPasteKeystroke() override;
    bool pasteReadsPrimarySelection() override;
    QString pasteKeysName() override;
    bool focusedWindowIsTerminal() override;
    bool postPasteChord(const CommandKeystrokes::PasteChord& chord) override;
    TargetProfile focusedTarget(bool terminalWidget) override;
    std::optional<quint64> focusedWindow() override;
    bool windowGone(quint64 window) override;
    void followWindow(quint64 window) override;
    bool windowEnded(quint64 window) override;
    std::optional<quint64> selectionOwner(bool primary) override;
    /// Where the server can be asked who owns the selections; unset: never asked.
    void setSelectionOwners(SelectionOwners* owners) { m_owners = owners; }
    QCoro::Task<TypingResult> typeText(QString text) override;
    std::optional<FocusedFieldSnapshot> captureFocusedEditableField() override;
    QCoro::Task<PasteLanding> pasteLanding(FocusedFieldSnapshot snapshot) override;
    std::optional<WindowTiles> captureWindowLook() override;
    /// Watched for kWatchMs.
    QCoro::Task<bool> windowLookChanges(WindowLookHistory before, std::optional<quint64> window) override;
    /// The typer's own wait after a clipboard paste: the target asks for the
    /// clipboard's contents only after it handled the chord.
    int pasteSettleMs() const override;
    bool userHoldsKeys() override;
    PasteShortfall keysCannotLand() override;
    bool ownWindowFocused() override;
    QCoro::Task<bool> takeBackStrayKey(FocusedFieldSnapshot snapshot) override;
    /// Waits up to kPermissionWaitMs, telling the user first.
    QCoro::Task<PasteShortfall> untilKeysAllowed() override;
    static constexpr int kPermissionWaitMs = 120000;
    /// How long the keys wait, after the answer, for the focus to leave the
    /// desktop's dialog.
    static constexpr int kFocusReturnMs = 1000;
    /// Tells the user that the paste waits for their answer to the
    /// desktop's question; unset: not told.
    void setPermissionWaitNotice(std::function<void()> notice) { m_permissionWaitNotice = std::move(notice); }
    /// How long untilKeysAllowed() waits (kPermissionWaitMs).
    void setPermissionWaitMs(int ms) { m_permissionWaitMs = ms; }
    /// Tells whether the window with the keyboard focus is one of the
    /// application's own where a paste does not belong; unset: never asked.
    void setOwnWindowCheck(std::function<bool()> check) { m_ownWindowCheck = std::move(check); }

private:
    CommandKeystrokes& m_keystrokes;
    KeyboardLayoutCache& m_layout;
    TextTyper& m_typer;
    PasteConfirmation& m_confirmation;
    KeyStateReader* m_keyState;
    const KeyboardFocusPresence* m_focus;
    std::function<bool()> m_ownWindowCheck;
    std::function<void()> m_permissionWaitNotice;
    int m_permissionWaitMs = kPermissionWaitMs;
    SelectionOwners* m_owners = nullptr;
};

} // namespace velm
