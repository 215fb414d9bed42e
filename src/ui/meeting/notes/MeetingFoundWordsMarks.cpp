/*
 * Recomputes the find marks of each followed edit from its whole text. A change of the words or of
 * a text, or a newly followed edit, ends in `markSoon`, which gathers such changes into one
 * `markAll` on a later turn of the event loop.
 */
#include "ui/meeting/notes/MeetingFoundWordsMarks.h"

#include "ui/history/SearchHighlighter.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace velm {

MeetingFoundWordsMarks::MeetingFoundWordsMarks(MeetingViewModel& model, QObject* parent)
    : QObject(parent), m_model(model)
{
    connect(&m_model, &MeetingViewModel::foundWordsChanged, this, &MeetingFoundWordsMarks::markSoon);
}

void MeetingFoundWordsMarks::follow(MeetingNotesEditor& editor)
{
    follow(&editor.editor().textEdit());
    connect(&editor, &MeetingNotesEditor::textEditChanged, this, [this](MarkdownTextEdit* edit) { follow(edit); });
}

void MeetingFoundWordsMarks::follow(MarkdownTextEdit* edit)
{
    if (!edit)
        return;
    // An edit announced twice is followed once; a second connection would report each of its
    // changes twice.
    for (const QPointer<MarkdownTextEdit>& known : std::as_const(m_edits)) {
        if (known == edit)
            return;
    }
    m_edits.append(edit);
    // The text comes in after the edit is made, and changes as it is edited.
    connect(edit->document(), &QTextDocument::contentsChanged, this, &MeetingFoundWordsMarks::markSoon);
    markSoon();
}

void MeetingFoundWordsMarks::markSoon()
{
    // Once per turn of the event loop, however many changes came in it.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the marking, so a change signalled during it can ask for another pass.
        m_pending = false;
        markAll();
    });
}

void MeetingFoundWordsMarks::markAll()
{
    // Edits destroyed since the last pass are null by now and must go before the loop dereferences
    // them.
    m_edits.removeAll(QPointer<MarkdownTextEdit>());
    for (const QPointer<MarkdownTextEdit>& edit : std::as_const(m_edits)) {
        const QList<QTextEdit::ExtraSelection> found = marks(*edit->document(), m_model.foundWords());
        // No marks over none: nothing to repaint.
        if (!(found.isEmpty() && edit->marks(MarkdownTextEdit::MarkLayer::find).isEmpty()))
            edit->setMarks(MarkdownTextEdit::MarkLayer::find, found);
    }
}

QList<QTextEdit::ExtraSelection> MeetingFoundWordsMarks::marks(QTextDocument& document, const QString& words)
{
    QList<QTextEdit::ExtraSelection> selections;
    // Blank words give an empty list, with which `markAll` takes away the marks still shown.
    if (words.trimmed().isEmpty())
        return selections;
    // The plain text has one character per document position, a paragraph break being a newline,
    // so offsets in it serve as cursor positions: a match at 5 of length 3 selects 5 to 8.
    const QString text = document.toPlainText();
    for (const SearchHighlighter::Range& range : SearchHighlighter::matchRanges(text, words)) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(&document);
        selection.cursor.setPosition(int(range.start));
        selection.cursor.setPosition(int(range.start + range.length), QTextCursor::KeepAnchor);
        selection.format.setBackground(SearchHighlighter::highlightColor());
        selections.append(selection);
    }
    return selections;
}

} // namespace velm
