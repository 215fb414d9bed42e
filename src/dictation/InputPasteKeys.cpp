#include "dictation/InputPasteKeys.h"

#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/TextTyper.h"

namespace velm {

InputPasteKeys::InputPasteKeys(CommandKeystrokes& keystrokes, KeyboardLayoutCache& layout, TextTyper& typer,
                               PasteConfirmation& confirmation)
    : m_keystrokes(keystrokes), m_layout(layout), m_typer(typer), m_confirmation(confirmation)
{
}

bool InputPasteKeys::postPasteKeystroke()
{
    return m_keystrokes.postCommandKeystroke(m_layout.pasteKeyCode());
}

QCoro::Task<bool> InputPasteKeys::typeText(QString text)
{
    auto typing = m_typer.typeText(std::move(text), TextTyper::ClipboardRestore::byCaller);
    const bool wroteClipboard = co_await typing;
    co_return wroteClipboard;
}

std::optional<FocusedFieldSnapshot> InputPasteKeys::captureFocusedEditableField()
{
    return m_confirmation.captureFocusedEditableField();
}

QCoro::Task<bool> InputPasteKeys::pasteDidNotLand(FocusedFieldSnapshot snapshot)
{
    co_return co_await m_confirmation.pasteDidNotLand(std::move(snapshot.element), std::move(snapshot.value));
}

int InputPasteKeys::pasteSettleMs() const
{
    return int(TextTyper::Timing{}.pasteSettle.count());
}

} // namespace velm
