/*
 * Offers names while an "@" query stands before the caret and replaces the query with the chosen
 * one. Each refresh derives the query from the text and the caret, filters the names and keeps the
 * rows, the query and the colours, from which show places the popup and render fills it. Return,
 * Enter, Tab and a click on a row all end in accept, which closes the list and inserts through the
 * coordinator. Dismissing clears the rows and the query, so keys go back to the editor.
 */
#include "ui/markdown/MentionCompletionController.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionPopup.h"
#include "ui/panel/PanelGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace velm {

using velmomarkdown::TextRange;

// Walks back from the caret to the nearest "@" that can start a mention. For "Hi @Ann" with the
// caret at 7 the range is start 3, length 4, and the text is "Ann".
std::optional<MentionQuery> mentionQuery(QStringView text, int caret, int maxLength)
{
    if (caret <= 0 || caret > text.size()) {
        return std::nullopt;
    }
    // An '@' further back than the longest query starts none: a paragraph of
    // megabytes is not walked back to its start on every key.
    const int earliest = std::max(0, caret - 1 - maxLength);
    // With the caret at 20 and a longest name of 5 the walk stops at 14, where an "@" would have
    // exactly 5 characters after it.
    for (int i = caret - 1; i >= earliest; --i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            return std::nullopt;
        }
        if (c == u' ') {
            // A single space may belong to a name of several words, but two in a row, or one at
            // the start of a line, end the search.
            if (i == 0 || text[i - 1] == u' ' || text[i - 1] == u'\n' || text[i - 1] == u'\r') {
                return std::nullopt;
            }
            continue;
        }
        if (c == u'@') {
            // An "@" right after a letter or digit, as in a mail address, does not start a query.
            // The walk goes on, since an earlier "@" may: "@a@b" gives the query "a@b".
            if (i > 0 && text[i - 1].isLetterOrNumber()) {
                continue;
            }
            const QString typed = text.mid(i + 1, caret - i - 1).toString();
            if (typed.size() > maxLength) {
                return std::nullopt;
            }
            return MentionQuery{{i, caret - i}, typed};
        }
    }
    return std::nullopt;
}

QStringList mentionCandidates(const QString& query, const QStringList& names)
{
    // Sorting first gives both lists below their order. It also makes the result independent of
    // the order of the hash keys, so refresh can tell whether the rows changed.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Trimmed so that a space typed after a name still matches it. A query of spaces alone counts
    // as empty and offers all names.
    const QString wanted = query.trimmed().toLower();
    if (wanted.isEmpty()) {
        return sorted;
    }
    QStringList starting;
    QStringList containing;
    for (const QString& name : sorted) {
        const QString lower = name.toLower();
        if (lower.startsWith(wanted)) {
            starting << name;
        } else if (lower.contains(wanted)) {
            containing << name;
        }
    }
    return starting + containing;
}

MentionCompletionController::MentionCompletionController(MarkdownEditorCoordinator& editor)
    : QObject(&editor), m_editor(editor)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            dismiss();
        }
    });
}

MentionCompletionController::~MentionCompletionController()
{
    // The popup is a child of the editor's window, not of this object, so it has to be deleted
    // here. If the window went first, the QPointer is null and the delete does nothing.
    delete m_popup;
}

bool MentionCompletionController::isShown() const
{
    return m_popup && m_popup->isVisible() && !m_rows.isEmpty();
}

void MentionCompletionController::refresh(const QHash<QString, velmomarkdown::ThemeColor>& names)
{
    MarkdownTextEdit& edit = m_editor.textEdit();
    const TextRange sel = m_editor.selectionRange();
    if (names.isEmpty() || !m_editor.isEditable() || sel.length > 0) {
        dismiss();
        return;
    }
    int maxLength = 0;
    // The longest name bounds how far back the query is searched for.
    for (auto it = names.keyBegin(); it != names.keyEnd(); ++it) {
        maxLength = std::max(maxLength, int(it->size()));
    }
    const QString text = m_editor.displayText();
    const auto query = mentionQuery(text, sel.location, maxLength);
    // Right after an insertion the text before the caret reads as the same query again, so the
    // list stays closed. As soon as the query differs the memory is dropped, and the name can be
    // offered again.
    if (query && m_accepted && *query == *m_accepted) {
        dismiss();
        return;
    }
    m_accepted.reset();
    if (!query) {
        dismiss();
        return;
    }
    const QStringList candidates = mentionCandidates(query->text, names.keys());
    if (candidates.isEmpty()) {
        dismiss();
        return;
    }
    m_query = query;
    m_colors = names;
    // The highlight survives a refresh that leaves the rows alone. New rows start at the first,
    // which also keeps the index within a shorter list.
    if (candidates != m_rows) {
        m_rows = candidates;
        m_selection = 0;
    }
    if (!edit.window() || !edit.isVisible()) {
        dismiss();
        return;
    }
    show(names);
}

void MentionCompletionController::show(const QHash<QString, velmomarkdown::ThemeColor>&)
{
    MarkdownTextEdit& edit = m_editor.textEdit();
    const QRectF local = edit.rangeRect(m_query->range.location, m_query->range.length);
    if (local.isEmpty()) {
        dismiss();
        return;
    }
    // The rectangle is in viewport coordinates, while a top-level popup is placed in global ones.
    const QRectF global(edit.viewport()->mapToGlobal(local.topLeft()), local.size());
    if (!m_popup) {
        m_popup = new MentionPopup(edit.window());
        m_popup->onRowClicked = [this](const QString& name) { accept(name); };
    }
    render();
    const QSizeF size(MentionPopup::kWidth, MentionPopup::heightFor(int(m_rows.size())));
    // The list hangs 4 points below the query, left-aligned with its "@",
    // and stays on the screen.
    const QPointF topLeft(global.left(), global.bottom() + 4);
    std::optional<QRectF> screen;
    if (QScreen* s = edit.screen()) {
        screen = QRectF(s->availableGeometry());
    }
    // The clamp works on centres, so the corner is moved by half the size and back again. One row
    // is 200 by 32, so its centre lies 100 right of and 16 below the corner.
    const QPointF centre = PanelGeometry::clampToScreen(topLeft + QPointF(size.width() / 2, size.height() / 2), size,
                                                        0, screen);
    m_popup->move((centre - QPointF(size.width() / 2, size.height() / 2)).toPoint());
    if (!m_popup->isVisible()) {
        m_popup->show();
    }
    m_popup->raise();
}

void MentionCompletionController::render()
{
    if (!m_popup) {
        return;
    }
    std::vector<MentionPopup::Row> rows;
    for (const QString& name : m_rows) {
        const auto it = m_colors.constFind(name);
        // A name without a colour gets an invalid one, which the popup replaces with its text
        // colour.
        rows.push_back({name, it == m_colors.constEnd() ? QColor() : m_editor.textEdit().resolve(*it)});
    }
    m_popup->setRows(rows, m_selection);
}

bool MentionCompletionController::handleKey(int key)
{
    if (!isShown()) {
        return false;
    }
    // The highlight wraps within the visible rows: with ten names and six shown, Up from 0 goes to
    // 5 and Down from 5 to 0. isShown has ruled out an empty list, so the modulus is at least 1.
    const int shown = std::min<int>(int(m_rows.size()), MentionPopup::kMaxVisibleRows);
    switch (key) {
    case Qt::Key_Up:
        m_selection = (m_selection + shown - 1) % shown;
        render();
        return true;
    case Qt::Key_Down:
        m_selection = (m_selection + 1) % shown;
        render();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: accept(m_rows[m_selection]); return true;
    case Qt::Key_Escape: dismiss(); return true;
    default: return false;
    }
}

void MentionCompletionController::accept(const QString& name)
{
    // Copied first, because dismiss resets m_query.
    const std::optional<MentionQuery> query = m_query;
    dismiss();
    if (!query) {
        return;
    }
    const QString replacement = u'@' + name;
    // Set before the insertion, so that a refresh it causes already recognises the new text as
    // accepted.
    m_accepted = MentionQuery{{query->range.location, int(replacement.size())}, name};
    m_editor.insertMention(query->range, replacement);
}

void MentionCompletionController::dismiss()
{
    if (m_popup) {
        m_popup->hide();
    }
    // m_accepted is left alone here, since refresh still needs it after the list has closed.
    m_rows.clear();
    m_query.reset();
    m_selection = 0;
}

} // namespace velm
