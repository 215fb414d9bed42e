/*
 * Lets editing code read, change and select in a QTextDocument through plain unit offsets. Offsets
 * into text() are also cursor positions, since each paragraph separator becomes exactly one line
 * feed.
 */
#include "velmomarkdown/TextDocumentEditTarget.h"

#include <QTextDocument>

#include <algorithm>

namespace velmomarkdown {

TextDocumentEditTarget::TextDocumentEditTarget(QTextDocument& document,
                                               std::function<bool(TextRange, const QString&)> mayChange)
    : m_document(document), m_mayChange(std::move(mayChange)), m_selection(&document)
{
}

QString TextDocumentEditTarget::text() const
{
    // toPlainText() would turn no-break spaces into spaces; the raw text
    // keeps every unit, and its paragraph separators are the line feeds.
    QString raw = m_document.toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

bool TextDocumentEditTarget::mayReplace(TextRange range, const QString& replacement)
{
    // Without a callback every change is allowed. replace() does not ask, so a caller that wants
    // the answer respected has to call this first.
    return !m_mayChange || m_mayChange(range, replacement);
}

void TextDocumentEditTarget::replace(TextRange range, const QString& replacement)
{
    const int length = int(text().size());
    const int from = std::clamp(range.location, 0, length);
    const int to = std::clamp(range.end(), from, length);
    QTextCursor cursor(&m_document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // Inserting over a selection removes the selected text first; with an empty range this is a
    // plain insertion.
    cursor.insertText(replacement);
}

TextRange TextDocumentEditTarget::selection() const
{
    return {m_selection.selectionStart(), m_selection.selectionEnd() - m_selection.selectionStart()};
}

void TextDocumentEditTarget::setSelection(TextRange range)
{
    // characterCount() includes the final paragraph separator, so an empty document counts 1 and
    // its last position is 0.
    const int last = std::max(0, m_document.characterCount() - 1);
    const int from = std::clamp(range.location, 0, last);
    m_selection.setPosition(from);
    m_selection.setPosition(std::clamp(range.end(), from, last), QTextCursor::KeepAnchor);
}

} // namespace velmomarkdown
