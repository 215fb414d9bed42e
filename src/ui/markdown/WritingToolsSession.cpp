/*
 * Tracks one run from begin, which resets the state, to end, which reports what to do with the
 * text. In between, the first edit fixes the mode and the latest undo's text replaces any earlier
 * one as the text to hand back. Outside an active run the recording calls change nothing.
 */
#include "ui/markdown/WritingToolsSession.h"

#include <cmath>

namespace velm {

void WritingToolsSession::begin(const std::optional<QString>& documentId, velmomarkdown::TextRange selection)
{
    m_active = true;
    m_startDocumentId = documentId;
    m_initialSelection = selection.length > 0 ? std::optional(selection) : std::nullopt;
    m_mode = Mode::unknown;
    m_undone = false;
    m_postUndoText.reset();
    m_panelOrigin.reset();
}

WritingToolsSession::Mode WritingToolsSession::detectMode(int editedLength)
{
    if (!m_active || m_mode != Mode::unknown) {
        return m_mode;
    }
    if (!m_initialSelection || m_initialSelection->length < 1) {
        m_mode = Mode::rewrite;
        return m_mode;
    }
    const int limit = int(0.6 * m_initialSelection->length);
    // A selection of 42 gives 25, so 25 edited characters count as a rewrite and 24 as
    // proofreading; one of 12 gives 7, which is raised to 10.
    const int needed = limit <= 9 ? 10 : limit;
    m_mode = editedLength >= needed ? Mode::rewrite : Mode::proofread;
    return m_mode;
}

void WritingToolsSession::noteUndo(const QString& text)
{
    if (m_active) {
        m_undone = true;
        m_postUndoText = text;
    }
}

void WritingToolsSession::capturePanel(QPointF origin)
{
    if (m_active && !m_panelOrigin) {
        m_panelOrigin = origin;
    }
}

std::optional<QPointF> WritingToolsSession::pinnedOrigin(QPointF current) const
{
    if (!m_active || !m_panelOrigin) {
        return std::nullopt;
    }
    if (std::abs(current.x() - m_panelOrigin->x()) > 0.5 || std::abs(current.y() - m_panelOrigin->y()) > 0.5) {
        return m_panelOrigin;
    }
    return std::nullopt;
}

std::optional<WritingToolsSession::Ending> WritingToolsSession::end(const std::optional<QString>& currentDocumentId,
                                                                    const QString& shownText)
{
    if (!m_active) {
        return std::nullopt;
    }
    m_active = false;
    m_panelOrigin.reset();
    Ending ending;
    const std::optional<QString> started = std::exchange(m_startDocumentId, std::nullopt);
    // A run begun without a document id passes this check and touches the text whatever is shown
    // now. Undo state left by the early return is cleared by the next begin.
    if (started && (!currentDocumentId || *currentDocumentId != *started)) {
        return ending;
    }
    ending.touchesText = true;
    ending.rebuild = m_undone && m_postUndoText.has_value();
    ending.finalText = ending.rebuild ? *m_postUndoText : shownText;
    m_undone = false;
    m_postUndoText.reset();
    return ending;
}

} // namespace velm
