/*
 * Finds the misspelled words in the visible paragraphs and hands them to the text edit as
 * underlines. Changes of checker, language or enabled state go through schedule(), which folds
 * several requests into one update(). That pass rebuilds the mark list from nothing: it gathers
 * the token ranges to skip, walks the text blocks that cross the visible rectangle, and asks
 * isKnown() about each remaining word. The same pass fills marks() and the underlines, so the two
 * describe the same words.
 */
#include "ui/markdown/MarkdownSpellMarker.h"

#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "vocabulary/SpellChecker.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace velm {

using namespace velmomarkdown;

namespace {

bool excludesSpelling(MarkdownTokenKind kind)
{
    switch (kind) {
    case MarkdownTokenKind::codeBlock:
    case MarkdownTokenKind::inlineCode:
    case MarkdownTokenKind::blockLatex:
    case MarkdownTokenKind::inlineLatex:
    case MarkdownTokenKind::link:
    case MarkdownTokenKind::wikiLink:
    case MarkdownTokenKind::imageEmbed:
    case MarkdownTokenKind::imageLink: return true;
    default: return false;
    }
}

} // namespace

MarkdownSpellMarker::MarkdownSpellMarker(MarkdownEditorCoordinator& editor) : QObject(&editor), m_editor(editor) {}

void MarkdownSpellMarker::setChecker(SpellChecker* checker, const QString& language)
{
    // Setting the same pair again keeps the remembered answers and costs no new pass.
    if (checker == m_checker && language == m_language) {
        return;
    }
    m_checker = checker;
    m_language = language;
    // The remembered answers hold for one checker and language only; kept across a change, they
    // would judge words by the old dictionary.
    m_known.clear();
    schedule();
}

void MarkdownSpellMarker::setEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        schedule();
    }
}

void MarkdownSpellMarker::schedule()
{
    if (m_scheduled) {
        return;
    }
    m_scheduled = true;
    // With this as the context object, the timer drops the call if the marker is destroyed before
    // it fires.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass runs, so a request made during update() gets a turn of its own
        // instead of being swallowed.
        m_scheduled = false;
        update();
    });
}

// Uses m_checker without a null test, so it may be called only after update() has found a checker.
// A word in the dictionary or the personal list counts as known, and either answer is remembered.
bool MarkdownSpellMarker::isKnown(const QString& word)
{
    const auto it = m_known.constFind(word);
    if (it != m_known.constEnd()) {
        return *it;
    }
    const bool known = m_checker->isCorrectlySpelled(word, m_language) || m_checker->isPersonalWord(word, m_language);
    m_known.insert(word, known);
    return known;
}

void MarkdownSpellMarker::update()
{
    m_marks.clear();
    MarkdownTextEdit& edit = m_editor.textEdit();
    // The order matters: m_checker is tested before hasDictionary() is called through it. When any
    // condition fails, the empty list set below also removes underlines left by an earlier pass.
    const bool on = m_enabled && m_checker && !m_language.isEmpty() && m_editor.isEditable() &&
                    !m_editor.configuration().rawSourceMode && m_checker->hasDictionary(m_language);
    if (!on) {
        edit.setMarks(MarkdownTextEdit::MarkLayer::spelling, {});
        return;
    }
    const QString& text = m_editor.displayText();
    const ParsedMarkdown& parsed = m_editor.parsedDocument(text);
    std::vector<TextRange> excluded;
    for (auto it = parsed.tokens->begin(), end = parsed.tokens->end(); it != end; ++it) {
        if (excludesSpelling(it.kind())) {
            excluded.push_back(it.range());
        }
    }
    const auto isExcluded = [&](TextRange word) {
        for (const TextRange& r : excluded) {
            // Half-open overlap, so touching is not enough: a word over 10 to 14 is kept when a
            // link starts at 14 and skipped when it starts at 13.
            if (word.location < r.end() && r.location < word.end()) {
                return true;
            }
        }
        // The styler marks what it keeps out of spelling (autolinks among them).
        const QTextCharFormat format = edit.formatAt(word.location);
        return format.isAnchor() || MarkdownFormat::intValue(format, MarkdownProperty::spellingState) == 0;
    };
    const QRectF visible = visibleRect ? visibleRect() : QRectF(edit.viewport()->rect());
    QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
    QList<QTextEdit::ExtraSelection> selections;
    QTextBlock first = edit.document()->begin();
    // The lazy layout finds the view's first block without laying out those above it.
    if (const LazyDocumentLayout* lazy = LazyDocumentLayout::of(edit.document())) {
        const QTextBlock top = lazy->blockAtY(visible.top());
        // Starts one block above the one found; the loop skips it if it ends above the view.
        first = top.previous().isValid() ? top.previous() : top;
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QRectF frame = layout->blockBoundingRect(block);
        if (frame.bottom() < visible.top()) {
            continue;
        }
        if (frame.top() > visible.bottom()) {
            // Blocks run down the page, so the first one below the view ends the walk.
            break;
        }
        const QString paragraph = block.text();
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, paragraph);
        int start = 0;
        while (words.toNextBoundary() >= 0) {
            const int end = int(words.position());
            // Boundaries also fall where a word begins; only those that end one count. In "two
            // cats" they come at 3, 4 and 8, and the one at 4 closes just the space.
            const bool isWord = words.boundaryReasons() & QTextBoundaryFinder::EndOfItem;
            if (isWord && end > start) {
                const QString word = paragraph.mid(start, end - start);
                const TextRange range{block.position() + start, end - start};
                // Numbers come out as words too; without a letter, "2024" is never looked up.
                const bool hasLetter = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
                // Cheapest tests first: the dictionary is asked only about words that no token or
                // format excludes.
                if (hasLetter && !isExcluded(range) && !isKnown(word)) {
                    m_marks.push_back(range);
                    QTextEdit::ExtraSelection mark;
                    mark.cursor = QTextCursor(edit.document());
                    mark.cursor.setPosition(range.location);
                    mark.cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
                    mark.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
                    mark.format.setUnderlineColor(QColor(220, 40, 40));
                    selections.push_back(mark);
                }
            }
            start = end;
        }
    }
    edit.setMarks(MarkdownTextEdit::MarkLayer::spelling, selections);
}

} // namespace velm
