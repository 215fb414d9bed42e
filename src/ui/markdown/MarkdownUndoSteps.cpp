/*
 * Records text replacements as undo commands and carries them out again when a step is undone or
 * redone. Edits arrive two ways: push writes the replacement itself, while takeOutsideEdit works
 * out by comparison what has already changed in the document. Both mark their command as applied
 * before handing it on, and each command calls back into apply through the function made by
 * applier. The coordinator holds all the state, above all the shadow text, which offsets are
 * checked against and outside edits are compared with.
 */
#include "ui/markdown/MarkdownUndoSteps.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include "velmomarkdown/Utf16Text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace velm {

using namespace velmomarkdown;

ReplaceTextCommand::Apply MarkdownUndoSteps::applier(MarkdownEditorCoordinator& editor)
{
    // Captures the coordinator, not a MarkdownUndoSteps, because the callback builds a fresh one
    // for each call. The coordinator must therefore outlive every command that holds this
    // function.
    return [editor = &editor](TextRange range, const QString& replacement, TextRange selection,
                              const ReplaceTextCommand::LinkIds& ids) {
        return MarkdownUndoSteps(*editor).apply(range, replacement, selection, ids);
    };
}

ReplaceTextCommand::LinkIds MarkdownUndoSteps::linkIdsIn(TextRange range) const
{
    ReplaceTextCommand::LinkIds ids;
    for (QTextBlock block = m_c.m_edit->document()->findBlock(range.location);
         block.isValid() && block.position() < range.end(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The first paragraph may begin before the range and the last may run past it, so each
            // fragment is cut to the range. Fragments wholly outside come out empty and are
            // skipped.
            const int start = std::max(fragment.position(), range.location);
            const int end = std::min(fragment.position() + fragment.length(), range.end());
            if (end <= start) {
                continue;
            }
            if (const auto id = MarkdownFormat::stringValue(fragment.charFormat(), MarkdownProperty::nodeLinkId)) {
                // Stored relative to the range, so the ids can be laid over the same text when it
                // is written back. A fragment at 10 of length 8 with a range from 12 to 15 is
                // stored as start 0, length 3.
                ids.push_back({{start - range.location, end - start}, *id});
            }
        }
    }
    return ids;
}

ReplaceTextCommand::LinkIds MarkdownUndoSteps::apply(TextRange range, const QString& replacement, TextRange selection,
                                                     const ReplaceTextCommand::LinkIds& ids)
{
    // A range that does not fit the shadow text changes nothing and yields no ids.
    if (range.location < 0 || range.end() > m_c.m_shadowText.size()) {
        return {};
    }
    // Must be read before the write, which removes the text carrying these ids. They are returned
    // to the caller as the ids of the text just replaced.
    ReplaceTextCommand::LinkIds replaced = linkIdsIn(range);
    m_c.m_pendingPreEditActive.reset();
    m_c.m_pendingEditedRange = TextRange{range.location, int(replacement.size())};
    QTextCursor block(m_c.m_edit->document());
    block.beginEditBlock();
    m_c.writeText(range, replacement, selection);
    // Text brought back keeps the hidden ids of its links.
    m_c.m_writing = true;
    // The offsets count within the replacement, so this has to follow the write. Merging sets only
    // the link id and leaves the other character properties as they are.
    for (const ReplaceTextCommand::LinkId& id : ids) {
        QTextCursor mark(m_c.m_edit->document());
        mark.setPosition(range.location + id.range.location);
        mark.setPosition(range.location + id.range.end(), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        MarkdownFormat::set(format, MarkdownProperty::nodeLinkId, id.id);
        mark.mergeCharFormat(format);
    }
    m_c.m_writing = false;
    m_c.textPass();
    m_c.endEditBlockQuietly(block);
    m_c.selectionPass();
    return replaced;
}

void MarkdownUndoSteps::push(TextRange range, const QString& replacement)
{
    const int length = int(m_c.m_shadowText.size());
    // Forces the range into the text: with a length of 10, start 8 and length 5 become 8 and 2,
    // and start 12 becomes an empty range at 10.
    range.location = std::clamp(range.location, 0, length);
    range.length = std::clamp(range.length, 0, length - range.location);
    // The selection, the removed text and its link ids all describe the state before the edit, so
    // they are taken before writeText.
    const TextRange before = m_c.selection();
    const QString removed = m_c.m_shadowText.mid(range.location, range.length);
    const ReplaceTextCommand::LinkIds removedIds = linkIdsIn(range);
    const TextRange after{range.location + int(replacement.size()), 0};
    m_c.writeText(range, replacement, after);
    const TextRange edited{range.location, int(replacement.size())};
    // Several replacements may come before the next pass, so the pending range grows to cover them
    // all: 5 to 9 joined with 12 to 14 gives 5 to 14. The older end is first cut to the current
    // text length.
    if (m_c.m_pendingEditedRange && m_c.m_pendingEditedRange->location >= 0) {
        const int start = std::min(m_c.m_pendingEditedRange->location, edited.location);
        const int end = std::max(std::min(m_c.m_pendingEditedRange->end(), int(m_c.m_shadowText.size())), edited.end());
        m_c.m_pendingEditedRange = TextRange{start, end - start};
    } else {
        m_c.m_pendingEditedRange = edited;
    }
    // A lone edit, or the first of a collection, goes back to the selection noted before editing
    // began. Later ones in a collection go back to the selection just before their own write.
    auto command = std::make_unique<ReplaceTextCommand>(
        range.location, removed, replacement,
        m_c.m_collecting && !m_c.m_collecting->empty() ? before : m_c.m_selectionBeforeEdit, after, applier(m_c));
    // QUndoStack::push calls redo at once, and the text is already in the document, so the mark
    // has to be set before the push.
    command->markApplied();
    command->setRemovedIds(removedIds);
    if (m_c.m_collecting) {
        m_c.m_collecting->push_back(std::move(command));
    } else {
        // The stack takes ownership of the command, hence the release.
        m_c.undoStackForCurrentDocument().push(command.release());
    }
}

void MarkdownUndoSteps::takeOutsideEdit()
{
    const QString now = m_c.documentText();
    if (now == m_c.m_shadowText) {
        return;
    }
    // Only the middle that differs is recorded. From "abcd" to "abXd" the common prefix is 2 and
    // the suffix 1, so "c" is removed and "X" inserted at 2.
    const utf16::CommonEnds ends = utf16::commonEnds(m_c.m_shadowText, now);
    const int position = ends.prefix;
    const QString removedText = m_c.m_shadowText.mid(position, m_c.m_shadowText.size() - ends.prefix - ends.suffix);
    const QString insertedText = now.mid(position, now.size() - ends.prefix - ends.suffix);
    auto* command = new ReplaceTextCommand(position, removedText, insertedText, m_c.m_selectionBeforeEdit,
                                           m_c.selection(), applier(m_c));
    command->markApplied();
    // Brought up to date before the passes run; a later call then finds no difference and does not
    // record the same edit twice.
    m_c.m_shadowText = now;
    m_c.m_pendingEditedRange = TextRange{position, int(insertedText.size())};
    m_c.undoStackForCurrentDocument().push(command);
    m_c.textPass();
    m_c.selectionPass();
}

} // namespace velm
