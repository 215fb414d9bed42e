#include "ui/markdown/ReplaceTextCommand.h"

namespace velm {

using velmomarkdown::TextRange;

ReplaceTextCommand::ReplaceTextCommand(int position, QString removed, QString inserted, TextRange selectionBefore,
                                       TextRange selectionAfter, Apply apply)
    : m_position(position),
      m_removed(std::move(removed)),
      m_inserted(std::move(inserted)),
      m_selectionBefore(selectionBefore),
      m_selectionAfter(selectionAfter),
      m_apply(std::move(apply))
{
    // Typing a word is one step; a line break, a deletion or a replacement
    // of a selection starts a step of its own and closes it.
    const bool typing = m_removed.isEmpty() && !m_inserted.isEmpty() && !m_inserted.contains(u'\n');
    m_mergeable = typing;
}

bool ReplaceTextCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const ReplaceTextCommand*>(other);
    if (!next || !m_mergeable || !next->m_mergeable) {
        return false;
    }
    if (next->m_position != m_position + m_inserted.size()) {
        return false;
    }
    // White space after a word starts the next step, so each word with the
    // blank before it undoes at once.
    if (!m_inserted.back().isSpace() && next->m_inserted.front().isSpace()) {
        return false;
    }
    m_inserted += next->m_inserted;
    m_insertedIds.clear();
    m_selectionAfter = next->m_selectionAfter;
    return true;
}

void ReplaceTextCommand::undo()
{
    if (m_apply) {
        m_insertedIds = m_apply({m_position, int(m_inserted.size())}, m_removed, m_selectionBefore, m_removedIds);
    }
}

void ReplaceTextCommand::redo()
{
    if (m_applied) {
        m_applied = false;
        return;
    }
    if (m_apply) {
        m_apply({m_position, int(m_removed.size())}, m_inserted, m_selectionAfter, m_insertedIds);
    }
}

} // namespace velm
