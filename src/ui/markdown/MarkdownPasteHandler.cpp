#include "ui/markdown/MarkdownPasteHandler.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownPasteRules.h"
#include "ui/markdown/PasteboardImageReader.h"

#include "velmomarkdown/ListEditing.h"

#include "util/ControlCharacters.h"

#include <QMimeData>
#include <QUndoStack>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace velm {

using namespace velmomarkdown;

namespace {

// Qt counts a URL list as text too; a copied file is not its path.
bool hasPastedPlainText(const QMimeData& data)
{
    const QStringList formats = data.formats();
    return std::any_of(formats.begin(), formats.end(), [](const QString& f) { return f.startsWith(u"text/plain"); });
}

} // namespace

void MarkdownPasteHandler::insertMimeData(const QMimeData* source)
{
    if (!source || !m_c.m_editable) {
        return;
    }
    const TextRange sel = m_c.selection();
    // A picture goes to the owner, whose Markdown for it stands on a line of its own.
    if (m_c.pasteImage) {
        if (const auto png = PasteboardImageReader::pngData(*source)) {
            const std::optional<QString> markdown = m_c.pasteImage(*png);
            if (markdown && !markdown->isEmpty()) {
                const bool before = sel.location > 0 && m_c.m_shadowText[sel.location - 1] != u'\n';
                const bool after = sel.end() < m_c.m_shadowText.size() && m_c.m_shadowText[sel.end()] != u'\n';
                m_c.userEdit(sel, (before ? u"\n"_s : QString()) + *markdown + (after ? u"\n"_s : QString()));
                return;
            }
        }
    }
    // Pasted text is kept as every stored text is: one kind of line break,
    // no control or bidirectional override characters.
    const std::optional<QString> plain =
        hasPastedPlainText(*source) ? std::optional<QString>(withoutControlCharacters(source->text())) : std::nullopt;
    if (!(plain && MarkdownPasteRules::containsMarkdownTable(*plain)) && source->hasHtml()) {
        if (const auto table = MarkdownPasteRules::markdownTable(source->html())) {
            m_c.userEdit(sel, *table);
            return;
        }
    }
    const auto insertText = [&](const QString& text) {
        const QString normalised = ListEditing::normalizedPastedText(text);
        if (normalised.isEmpty()) {
            return false;
        }
        m_c.userEdit(sel, ListEditing::continueListForPaste(normalised, m_c.m_shadowText, sel.location));
        return true;
    };
    if (plain && insertText(*plain)) {
        return;
    }
    if (const auto file = MarkdownPasteRules::textFileContents(*source)) {
        insertText(withoutControlCharacters(*file));
        return;
    }
    // Blanks alone (a space copied between words) go in as they are.
    if (plain && !plain->isEmpty()) {
        m_c.userEdit(sel, *plain);
    }
}

bool MarkdownPasteHandler::moveMimeData(const QMimeData* source, TextRange from, int to)
{
    const int length = int(m_c.m_shadowText.size());
    if (!source || !m_c.m_editable || from.location < 0 || from.length <= 0 || from.end() > length || to < 0 ||
        to > length) {
        return false;
    }
    if (to >= from.location && to <= from.end()) {
        return true; // dropped onto itself: nothing moves
    }
    // Cut out, then in as pasted text, under one undo step and one report
    // of the stored text.
    QUndoStack& stack = m_c.undoStackForCurrentDocument();
    m_c.breakUndoCoalescing();
    m_c.m_holdStoredText = true;
    m_c.m_storedTextHeld = false;
    stack.beginMacro(QStringLiteral("Move"));
    m_c.setSelection(from);
    m_c.userEdit(from, QString());
    m_c.setSelection({to > from.location ? to - from.length : to, 0});
    insertMimeData(source);
    stack.endMacro();
    m_c.breakUndoCoalescing();
    m_c.m_holdStoredText = false;
    if (std::exchange(m_c.m_storedTextHeld, false)) {
        emit m_c.storedTextChanged(m_c.m_lastSyncedText);
    }
    return true;
}

bool MarkdownPasteHandler::canInsert(const MarkdownEditorCoordinator& editor, const QMimeData* source)
{
    return editor.m_editable && source &&
           (hasPastedPlainText(*source) || source->hasHtml() || PasteboardImageReader::hasImage(*source) ||
            MarkdownPasteRules::hasTextFile(*source));
}

} // namespace velm
