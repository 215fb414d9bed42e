/*
 * Exposes one task checkbox of the editor as an accessible item that can be named, located and
 * toggled. A text cursor holds the box's place and moves with edits, and boxStart() checks against
 * the line's current text that a box is still there. The name, state, place and validity all rest
 * on that check. The last checked state announced is stored, so a change is reported once whether
 * it came from doAction() or from another caller of notifyIfCheckedChanged().
 */
#include "ui/markdown/MarkdownTaskAccessible.h"

#include "ui/markdown/MarkdownEditorAccessible.h"
#include "ui/markdown/MarkdownRenderedText.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace velm {

namespace {

/// A task line's marker and box, as the editor's toggle reads it.
const QRegularExpression& taskLine()
{
    // Compiled once and shared. Accepts "- [ ]" and "2) [X]", but not a box without a list marker
    // or with nothing between its brackets.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)])\\s+\\[([ xX])\\]"));
    return pattern;
}

} // namespace

MarkdownTaskAccessible::MarkdownTaskAccessible(MarkdownEditorAccessible* editor, int boxStart)
    : m_editor(editor), m_box(editor->edit()->document())
{
    m_box.setPosition(boxStart);
    // The starting state counts as already told, so only later changes are announced.
    m_toldChecked = isChecked();
}

int MarkdownTaskAccessible::boxStart() const
{
    if (m_box.isNull() || m_box.document() != m_editor->edit()->document())
        return -1;
    const int position = m_box.position();
    const QTextBlock block = m_box.block();
    const QRegularExpressionMatch match = taskLine().match(block.text());
    // Group 1 is the character between the brackets, so one less is the "[". For "- [x] milk" in a
    // block at 40, that is 40 + 3 - 1 = 42, and the cursor must stand exactly there.
    if (!match.hasMatch() || block.position() + match.capturedStart(1) - 1 != position)
        return -1;
    return position;
}

bool MarkdownTaskAccessible::isChecked() const
{
    const int position = boxStart();
    // A lost box reads as unchecked; otherwise anything but a space, "x" or "X", counts as
    // checked.
    return position >= 0 && m_box.document()->characterAt(position + 1) != QLatin1Char(' ');
}

void MarkdownTaskAccessible::notifyIfCheckedChanged()
{
    // Without this, a checked box whose line was deleted would be announced as unchecked.
    if (boxStart() < 0)
        return;
    const bool checked = isChecked();
    if (checked == m_toldChecked)
        return;
    // Stored before the event goes out, so a call made while it is delivered finds nothing new to
    // tell.
    m_toldChecked = checked;
    QAccessible::State changed;
    // In this event the flags say which states changed, not their new values; the new value is
    // read from state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

bool MarkdownTaskAccessible::isValid() const
{
    return m_editor->isValid() && boxStart() >= 0;
}

QWindow* MarkdownTaskAccessible::window() const
{
    return m_editor->window();
}

QAccessibleInterface* MarkdownTaskAccessible::parent() const
{
    return m_editor;
}

QString MarkdownTaskAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return {};
    const int position = boxStart();
    if (position < 0)
        return {};
    // The task's own line as it reads, built on its own so that asking a
    // box its name never rebuilds (and so replaces) the editor's children.
    const QTextBlock block = m_box.block();
    const int room = block.length() + 1;
    const MarkdownRenderedText line = MarkdownRenderedText::build(*m_box.document(), block.position(), 2 * room);
    for (const MarkdownRenderedText::Task& task : line.tasks())
        if (task.lineStart == block.position())
            return line.text().mid(task.textStart + 1, task.textEnd - task.textStart - 1).trimmed();
    // Not drawn as a box just now (the caret in its marker): the source's words.
    return block.text().mid(position - block.position() + 3).trimmed();
}

QRect MarkdownTaskAccessible::rect() const
{
    const int position = boxStart();
    if (position < 0)
        return {};
    MarkdownTextEdit* edit = m_editor->edit();
    // Falls back to the three source characters when the editor gives no rectangle for a drawn
    // box.
    const QRect local = edit->taskBoxRect(position).value_or(edit->rangeRect(position, 3)).toAlignedRect();
    return local.isEmpty() ? QRect() : QRect(edit->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State MarkdownTaskAccessible::state() const
{
    QAccessible::State s;
    s.checkable = true;
    s.checked = isChecked();
    s.disabled = m_editor->edit()->isReadOnly();
    s.invisible = !m_editor->edit()->isVisible();
    const QRect place = rect();
    const QWidget* viewport = m_editor->edit()->viewport();
    // Both rectangles are in screen coordinates; a box scrolled out of the viewport no longer
    // meets it.
    s.offscreen = place.isEmpty() || !QRect(viewport->mapToGlobal(QPoint()), viewport->size()).intersects(place);
    return s;
}

void* MarkdownTaskAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList MarkdownTaskAccessible::actionNames() const
{
    if (m_editor->edit()->isReadOnly())
        return {};
    return {toggleAction(), pressAction()};
}

void MarkdownTaskAccessible::doAction(const QString& actionName)
{
    if ((actionName != toggleAction() && actionName != pressAction()) || !isValid())
        return;
    // The toggle is given the start of the line, not the position of the box.
    m_editor->edit()->toggleTaskBox(m_box.block().position());
    notifyIfCheckedChanged();
}

} // namespace velm
