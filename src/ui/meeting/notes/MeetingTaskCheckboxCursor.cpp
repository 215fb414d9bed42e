/*
 * Filters the mouse events of a text edit's viewport before the edit sees them. A move goes to the
 * edit first and is then given the cursor for a task box; a left press on a box is swallowed once
 * the toggle has gone to the coordinator. Both rely on one hit test against the boxes the edit has
 * drawn, and the filter follows the editor when it changes to another text edit.
 */
#include "ui/meeting/notes/MeetingTaskCheckboxCursor.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace velm {

MeetingTaskCheckboxCursor::MeetingTaskCheckboxCursor(MarkdownTextEdit& edit, MarkdownEditorCoordinator& coordinator,
                                                     QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
{
    setTextEdit(edit);
}

MeetingTaskCheckboxCursor::~MeetingTaskCheckboxCursor()
{
    // The edit may be destroyed first; the pointer is then null and there is no filter left to
    // remove.
    if (m_edit)
        m_edit->viewport()->removeEventFilter(this);
}

void MeetingTaskCheckboxCursor::setTextEdit(MarkdownTextEdit& edit)
{
    if (m_edit == &edit)
        return;
    if (m_edit)
        m_edit->viewport()->removeEventFilter(this);
    m_edit = &edit;
    edit.viewport()->installEventFilter(this);
}

std::optional<int> MeetingTaskCheckboxCursor::boxAt(const QPointF& point) const
{
    if (!m_edit || m_edit->isReadOnly())
        return std::nullopt;
    const auto& boxes = m_edit->checkboxInteraction().boxes;
    for (auto it = boxes.constBegin(); it != boxes.constEnd(); ++it) {
        // Each box is grown by kMargin on all sides: one drawn from x = 10 to 24 answers from 6 to
        // 28. Where two grown boxes overlap, the first one iterated wins.
        if (it.value().adjusted(-kMargin, -kMargin, kMargin, kMargin).contains(point))
            return it.key();
    }
    return std::nullopt;
}

bool MeetingTaskCheckboxCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_edit || watched != m_edit->viewport() || m_forwarding)
        return false;
    MarkdownTextEdit& edit = *m_edit;
    if (event->type() == QEvent::MouseMove) {
        // The editor sets its own cursor first; the boxes' cursor wins after.
        auto* move = static_cast<QMouseEvent*>(event);
        // sendEvent runs the viewport's filters again, this one included. The flag makes that
        // inner call return false, so the edit gets the move; without it the filter would call
        // itself endlessly.
        m_forwarding = true;
        QCoreApplication::sendEvent(watched, event);
        m_forwarding = false;
        if (boxAt(move->position()))
            edit.viewport()->setCursor(Qt::PointingHandCursor);
        else if (edit.isReadOnly() && edit.taskBoxAt(move->position()) &&
                 edit.anchorAt(move->position().toPoint()).isEmpty())
            edit.viewport()->setCursor(Qt::ArrowCursor);
        // The edit has already had this move, so it must not be delivered a second time.
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        if (edit.isReadOnly())
            return edit.taskBoxAt(press->position()).has_value(); // inert, and no caret either
        const auto line = boxAt(press->position());
        if (!line)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            static const QRegularExpression box(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)])\\s+\\[([ xX])\\]"));
            // The box's key is a position in the document, which leads to its block. For "2) [x]
            // Call" the capture is "x", so the animation runs towards unticked; a line that does
            // not match counts as unticked.
            const QRegularExpressionMatch match = box.match(edit.document()->findBlock(*line).text());
            const bool checked = match.hasMatch() && match.captured(1) != u" "_s;
            edit.checkboxInteraction().beginToggleAnimation(*line, !checked);
            m_coordinator.toggleTask(*line);
            edit.viewport()->setCursor(Qt::PointingHandCursor);
        }
        return true; // a second click on a box toggles nothing more and selects no word
    }
    return false;
}

} // namespace velm
