/*
 * Owns a text edit through moves and hand-over, so that exactly one holder discards it.
 */
#include "ui/markdown/ParkedDocument.h"

#include "ui/markdown/MarkdownTextEdit.h"

#include <utility>

namespace velm {

KeptTextEdit::KeptTextEdit(MarkdownTextEdit* edit) : m_edit(edit) {}

KeptTextEdit::KeptTextEdit(KeptTextEdit&& other) noexcept : m_edit(std::exchange(other.m_edit, nullptr)) {}

MarkdownTextEdit* KeptTextEdit::get() const
{
    return m_edit;
}

MarkdownTextEdit* KeptTextEdit::take()
{
    return std::exchange(m_edit, nullptr);
}

KeptTextEdit& KeptTextEdit::operator=(KeptTextEdit&& other) noexcept
{
    // Without this check a self-move would discard the edit it is meant to keep.
    if (this != &other) {
        discard();
        m_edit = std::exchange(other.m_edit, nullptr);
    }
    return *this;
}

void KeptTextEdit::discard()
{
    // Later: the edit may be inside a signal of its own.
    if (MarkdownTextEdit* edit = std::exchange(m_edit, nullptr)) {
        // The edit lives on until the event loop deletes it, so its delegate is detached now.
        edit->setEditDelegate(nullptr);
        edit->deleteLater();
    }
}

} // namespace velm
