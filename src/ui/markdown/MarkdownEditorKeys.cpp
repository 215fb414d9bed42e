/*
 * Turns key and input-method events into edits on the coordinator, so that text changes pass its
 * gate and land in its own undo history rather than Qt's. The handlers answer true when the event
 * is used up, even if nothing changed, and false to leave it to the caller. The order of tests in
 * the key handler matters: undo, redo and the read-only check come first, then the mention list
 * and an open preview, and ordinary typing last. Positions are offsets into the coordinator's
 * shown text, which has to match the document the cursors move in.
 */
#include "ui/markdown/MarkdownEditorKeys.h"

#include "ui/markdown/MarkdownCommands.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownRestyler.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/markdown/SoftParagraphBreaks.h"

#include "velmomarkdown/ListEditing.h"
#include "velmomarkdown/Utf16Text.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

namespace velm {

using namespace velmomarkdown;

// Takes one indent step off the line holding the selection's start; later selected lines stay as
// they are. False means only that a line without a list marker has no leading tab. A list item
// already at its least level answers true without an edit.
bool MarkdownEditorKeys::outdentLine()
{
    static const QRegularExpression pattern(QStringLiteral("^([\\t ]*)((\\d+)\\.|[-•*+])\\s"));
    const QString& text = m_c.m_shadowText;
    const TextRange sel = m_c.selection();
    const TextRange line = utf16::lineRangeAt(text, std::min(sel.location, int(text.size())));
    const QString lineText = text.mid(line.location, line.length);
    const QRegularExpressionMatch match = pattern.match(lineText);
    int removed = 0;
    if (!match.hasMatch()) {
        if (!lineText.startsWith(u'\t')) {
            return false;
        }
        removed = 1;
    } else {
        const QString indent = match.captured(1);
        const int level = ListEditing::indentLevel(indent);
        // A "•" item has to be at level 2 or deeper to move out, an item with another marker at
        // level 1 or deeper.
        const int least = match.captured(2).startsWith(u"•") ? 2 : 1;
        if (level < least) {
            return true;
        }
        if (indent.startsWith(u'\t')) {
            removed = 1;
        } else {
            removed = indent.startsWith(u"  ") ? 2 : 1;
        }
    }
    // The caret keeps its place in the text but never leaves the line: with the line at 10 and one
    // character removed, a caret at 15 goes to 14 and one at 10 stays there. A selection collapses
    // to its start.
    const TextRange after{std::max(sel.location - removed, line.location), 0};
    m_c.programmaticEdit({line.location, removed}, QString(), after, QStringLiteral("Outdent"));
    return true;
}

bool MarkdownEditorKeys::keyPress(QKeyEvent* event)
{
    // Tested before the read-only check, so undo and redo are taken in a read-only editor too.
    if (event->matches(QKeySequence::Undo)) {
        m_c.undo();
        return true;
    }
    if (event->matches(QKeySequence::Redo)) {
        m_c.redo();
        return true;
    }
    if (!m_c.m_editable) {
        return false;
    }
    const TextRange sel = m_c.selection();
    if (event->matches(QKeySequence::Cut)) {
        // Without a selection the key is still used up, and the clipboard keeps what it held.
        if (sel.length > 0) {
            m_c.m_edit->copy();
            m_c.userEdit(sel, QString());
        }
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        m_c.m_edit->paste();
        return true;
    }
    // Qt flags keypad keys with a modifier of their own; without dropping it, the keypad's Enter
    // would fail the comparisons with no modifier below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (!m_c.m_configuration.rawSourceMode && modifiers == Qt::NoModifier && m_c.m_mentions->handleKey(event->key())) {
        return true;
    }
    // While an inline link or embed preview is open, its keys go to the owner first.
    if (!m_c.m_configuration.rawSourceMode && (m_c.m_wikiLinkActive || m_c.m_imageEmbedActive) &&
        m_c.inlinePreviewKey) {
        std::optional<InlinePreviewKey> key;
        const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (modifiers == Qt::NoModifier) {
            switch (event->key()) {
            case Qt::Key_Up: key = InlinePreviewKey::moveUp; break;
            case Qt::Key_Down: key = InlinePreviewKey::moveDown; break;
            case Qt::Key_Escape: key = InlinePreviewKey::cancel; break;
            default:
                if (returnKey) {
                    key = InlinePreviewKey::confirm;
                }
            }
        } else if (modifiers == Qt::ControlModifier && returnKey) {
            key = InlinePreviewKey::confirmAndOpen;
        }
        // Keys without a preview meaning, and those the owner declines, go on to the ordinary
        // handling below.
        if (key && m_c.inlinePreviewKey(*key)) {
            return true;
        }
    }
    if (modifiers == Qt::ControlModifier && !m_c.m_configuration.rawSourceMode) {
        if (event->key() == Qt::Key_B) {
            MarkdownCommands::toggleBold(m_c);
            return true;
        }
        if (event->key() == Qt::Key_I) {
            MarkdownCommands::toggleItalic(m_c);
            return true;
        }
    }
    switch (event->key()) {
    case Qt::Key_Backtab:
        if (!m_c.m_configuration.rawSourceMode && outdentLine()) {
            return true;
        }
        // Used up even when there was nothing to outdent, so Shift+Tab does not go on to move the
        // focus.
        return true;
    case Qt::Key_Tab:
        if (control) {
            return false;
        }
        if (modifiers & Qt::ShiftModifier) {
            if (!m_c.m_configuration.rawSourceMode) {
                outdentLine();
            }
            return true;
        }
        // Goes in as typing, so the rules behind the gate may do something else with the tab than
        // insert it.
        m_c.userEdit(sel, QStringLiteral("\t"));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (control) {
            return false;
        }
        m_c.userEdit(sel, QStringLiteral("\n"));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
            if (stepOverEmptyBreak(event->key() == Qt::Key_Right, modifiers == Qt::ShiftModifier)) {
                return true;
            }
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        TextRange range = sel;
        if (range.length == 0) {
            QTextCursor cursor = m_c.m_edit->textCursor();
            const bool back = event->key() == Qt::Key_Backspace;
            const QTextCursor::MoveOperation step =
                back ? (control ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter)
                     : (control ? QTextCursor::NextWord : QTextCursor::NextCharacter);
            cursor.movePosition(step, QTextCursor::KeepAnchor);
            range = {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
            int at = sel.location;
            // With "a" at 0, such a break at 1 and the caret at 2, Backspace first selects the
            // break, restarts from 1 and ends up with the range 0 to 1: "a" goes and the break
            // stays.
            if (range.length == 1 && m_c.m_shadowText.at(range.location) == SoftParagraphBreaks::kEmptyBreak) {
                // A break that stands for nothing is stepped over: the key
                // takes the character beyond it, and the break stays.
                at = back ? range.location : range.end();
                cursor.setPosition(at);
                cursor.movePosition(step, QTextCursor::KeepAnchor);
                range = {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
            }
            // For a letter with a combining mark before a caret at 2, the range shrinks to the
            // mark at 1; a surrogate pair goes as two units, since half of one is not valid text.
            // Delete and the word steps keep the range the cursor found.
            if (back && !control && range.length > 1) {
                // Backspace takes one code point, not the whole cluster.
                range = {at - (at >= 2 && QChar::isLowSurrogate(m_c.m_shadowText[at - 1].unicode()) &&
                                       QChar::isHighSurrogate(m_c.m_shadowText[at - 2].unicode())
                                   ? 2
                                   : 1),
                         0};
                range.length = at - range.location;
            }
        }
        // At the very start or end of the text the cursor could not move, so the range is empty
        // and no edit is made.
        if (range.length > 0) {
            m_c.userEdit(range, QString());
        }
        return true;
    }
    default: break;
    }
    if (control) {
        return false;
    }
    const QString typed = event->text();
    // Keys such as Escape carry a lone control character as their text, which must not be
    // inserted.
    if (!typed.isEmpty() && !(typed.size() == 1 && typed[0].category() == QChar::Other_Control)) {
        m_c.userEdit(sel, typed);
        return true;
    }
    return false;
}

// Moves the caret over a break that stands for nothing together with the character beyond it;
// false leaves the arrow key to its usual handling.
bool MarkdownEditorKeys::stepOverEmptyBreak(bool forward, bool extend)
{
    QTextCursor cursor = m_c.m_edit->textCursor();
    // A plain arrow with a selection collapses it, which is not a step over a break.
    if (!extend && cursor.hasSelection()) {
        return false;
    }
    // The arrows move visually: only left-to-right text is stepped here.
    if (cursor.block().textDirection() == Qt::RightToLeft) {
        return false;
    }
    // The character the key would cross. With the break at 4, Right from 4 lands on 6 and Left
    // from 5 lands on 3.
    const int across = forward ? cursor.position() : cursor.position() - 1;
    if (across < 0 || across >= m_c.m_shadowText.size() ||
        m_c.m_shadowText.at(across) != SoftParagraphBreaks::kEmptyBreak) {
        return false;
    }
    // The end of one block and the start of the next are one place of the
    // text: a single key goes past the character beyond.
    cursor.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                        extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, 2);
    m_c.m_edit->setTextCursor(cursor);
    return true;
}

// Keeps composing apart from committing: marked text makes no user edit, and only a commit or a
// replacement enters the undo history.
bool MarkdownEditorKeys::inputMethod(QInputMethodEvent* event)
{
    if (!m_c.m_editable) {
        return false;
    }
    const QString commit = event->commitString();
    if (commit.isEmpty() && event->replacementLength() == 0) {
        // Composing: Qt draws the marked text inside the caret's paragraph.
        m_c.m_edit->defaultInputMethod(event);
        const TextRange sel = m_c.selection();
        m_c.restyle(MarkdownRestyler(m_c).paragraphRanges(m_c.m_shadowText, {sel.location, 0}));
        return true;
    }
    TextRange range = m_c.selection();
    if (event->replacementLength() > 0) {
        // The start is relative to the selection's start and may be negative: with the caret at
        // 10, a start of -3 and a length of 3 replace 7 to 10.
        const int at = range.location + event->replacementStart();
        range = {at, event->replacementLength()};
    }
    // Hand Qt the remaining marked text only; the commit is an edit of ours.
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    m_c.m_edit->defaultInputMethod(&preeditOnly);
    // An empty commit with a replacement length is a plain deletion of that range.
    if (!commit.isEmpty() || range.length > 0) {
        m_c.userEdit(range, commit);
    }
    return true;
}

} // namespace velm
