#pragma once

#include "dictation/ResultPaster.h"

namespace velm {

class CommandKeystrokes;
class KeyboardLayoutCache;
class PasteConfirmation;
class TextTyper;

/// The paste's keys over the input library: the paste chord of the current
/// layout, the text typer and the landing check. Main thread.
class InputPasteKeys final : public PasteKeys {
public:
    InputPasteKeys(CommandKeystrokes& keystrokes, KeyboardLayoutCache& layout, TextTyper& typer,
                   PasteConfirmation& confirmation);
    bool postPasteKeystroke() override;
    QCoro::Task<bool> typeText(QString text) override;
    std::optional<FocusedFieldSnapshot> captureFocusedEditableField() override;
    QCoro::Task<bool> pasteDidNotLand(FocusedFieldSnapshot snapshot) override;
    /// The typer's own wait after a clipboard paste: the target asks for the
    /// clipboard's contents only after it handled the chord.
    int pasteSettleMs() const override;

private:
    CommandKeystrokes& m_keystrokes;
    KeyboardLayoutCache& m_layout;
    TextTyper& m_typer;
    PasteConfirmation& m_confirmation;
};

} // namespace velm
