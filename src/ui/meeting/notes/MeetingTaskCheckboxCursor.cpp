#include "ui/meeting/notes/MeetingTaskCheckboxCursor.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace velm {

MeetingTaskCheckboxCursor::MeetingTaskCheckboxCursor(MarkdownTextEdit& edit, MarkdownEditorCoordinator& coordinator)
    : QObject(&edit)
    , m_edit(edit)
    , m_coordinator(coordinator)
{
    edit.viewport()->installEventFilter(this);
}

std::optional<int> MeetingTaskCheckboxCursor::boxAt(const QPointF& point) const
{
    if (m_edit.isReadOnly())
        return std::nullopt;
    const auto& boxes = m_edit.checkboxInteraction().boxes;
    for (auto it = boxes.constBegin(); it != boxes.constEnd(); ++it) {
        if (it.value().adjusted(-kMargin, -kMargin, kMargin, kMargin).contains(point))
            return it.key();
    }
    return std::nullopt;
}

bool MeetingTaskCheckboxCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit.viewport() || m_forwarding)
        return false;
    if (event->type() == QEvent::MouseMove) {
        // The editor sets its own cursor first; the boxes' cursor wins after.
        auto* move = static_cast<QMouseEvent*>(event);
        m_forwarding = true;
        QCoreApplication::sendEvent(watched, event);
        m_forwarding = false;
        if (boxAt(move->position()))
            m_edit.viewport()->setCursor(Qt::PointingHandCursor);
        else if (m_edit.isReadOnly() && m_edit.taskBoxAt(move->position()) &&
                 m_edit.anchorAt(move->position().toPoint()).isEmpty())
            m_edit.viewport()->setCursor(Qt::ArrowCursor);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        if (m_edit.isReadOnly())
            return m_edit.taskBoxAt(press->position()).has_value(); // inert, and no caret either
        const auto line = boxAt(press->position());
        if (!line)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            static const QRegularExpression box(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)])\\s+\\[([ xX])\\]"));
            const QRegularExpressionMatch match = box.match(m_edit.document()->findBlock(*line).text());
            const bool checked = match.hasMatch() && match.captured(1) != u" "_s;
            m_edit.checkboxInteraction().beginToggleAnimation(*line, !checked);
            m_coordinator.toggleTask(*line);
            m_edit.viewport()->setCursor(Qt::PointingHandCursor);
        }
        return true; // a second click on a box toggles nothing more and selects no word
    }
    return false;
}

} // namespace velm
