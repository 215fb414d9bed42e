/*
 * Turns each formatting command into a single replacement of one range of the display text,
 * together with the selection to set afterwards. A command reads the text and selection from the
 * coordinator, works out the new source as a string and passes both to programmaticEdit through
 * one small helper; toggling a task instead hands the line's start to the coordinator. The inline
 * styles share one routine that either unwraps an enclosing token or wraps the selection, the word
 * or nothing. Positions are UTF-16 offsets, and the selection passed along is counted in the text
 * as it stands after the replacement, so it must include any markers or breaks put before it.
 */
#include "ui/markdown/MarkdownCommands.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"

#include "velmomarkdown/Utf16Text.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace velm {

namespace MarkdownCommands {

using namespace velmomarkdown;

namespace {

// The whole lines the selection touches, the last one's terminator included.
TextRange lineBlock(const QString& text, TextRange selection)
{
    return utf16::lineRange(text, selection);
}

void edit(MarkdownEditorCoordinator& editor, TextRange range, const QString& replacement, TextRange after,
          const QString& name)
{
    editor.programmaticEdit(range, replacement, after, name);
}

// Surrogates are refused, so a word ends at a character outside the basic plane and its range
// cannot take in half of a pair.
bool isWordUnit(QChar c)
{
    return !c.isSurrogate() && (c.isLetterOrNumber() || c == u'_');
}

// Grows both ways from `p`, so a caret at either edge of a word finds it too: in "foo bar", 5
// gives {4, 3} and so does 7. Between two non-word units nothing grows and there is no word.
std::optional<TextRange> wordRange(const QString& text, int p)
{
    if (p < 0 || p > text.size()) {
        return std::nullopt;
    }
    int start = p;
    int end = p;
    while (start > 0 && isWordUnit(text[start - 1])) {
        --start;
    }
    while (end < text.size() && isWordUnit(text[end])) {
        ++end;
    }
    if (end == start) {
        return std::nullopt;
    }
    return TextRange{start, end - start};
}

// `kinds` only refers to its elements, which live as long as the call that lists them, so an
// InlineMarker must not be kept beyond that call.
struct InlineMarker {
    QString marker;
    std::initializer_list<MarkdownTokenKind> kinds;
    bool wrapsWord = true;
    QString name;
};

// Tries its cases in order: unwrap an enclosing token, wrap the selected text, wrap the word at
// the caret, insert an empty pair. The token comes first, since otherwise a second toggle would
// add markers instead of removing them.
void toggleInline(MarkdownEditorCoordinator& editor, const InlineMarker& m)
{
    const QString text = editor.displayText();
    const TextRange sel = editor.selectionRange();
    if (const auto token = enclosingToken(editor, m.kinds)) {
        QString kept;
        // A boldItalic token carries both styles, so removing one puts back the other's marker.
        // Toggling bold on "***hi***" at 0 leaves "*hi*" with {1, 2} selected.
        if (token->kind == MarkdownTokenKind::boldItalic) {
            kept = m.marker == u"**" ? u"*"_s : u"**"_s;
        }
        const QString content = text.mid(token->contentRange.location, token->contentRange.length);
        edit(editor, token->range, kept + content + kept,
             {token->range.location + int(kept.size()), int(content.size())}, m.name);
        return;
    }
    const int mLen = int(m.marker.size());
    if (sel.length > 0) {
        const QString selected = text.mid(sel.location, sel.length);
        // Whitespace at the selection's ends stays outside the markers, because Markdown does not
        // read "** hi **" as bold. Selecting " hi " at 5 gives " **hi** " and the selection {8,
        // 2}, which is "hi" alone.
        int lead = 0;
        while (lead < selected.size() && selected[lead].isSpace()) {
            ++lead;
        }
        int trail = 0;
        // When the selection is all whitespace, `lead` has already taken it whole; counting it
        // again as `trail` would repeat it in the replacement.
        if (lead < selected.size()) {
            while (trail < selected.size() - lead && selected[selected.size() - 1 - trail].isSpace()) {
                ++trail;
            }
        }
        const QString core = selected.mid(lead, selected.size() - lead - trail);
        edit(editor, sel, selected.left(lead) + m.marker + core + m.marker + selected.right(trail),
             {sel.location + lead + mLen, int(core.size())}, m.name);
        return;
    }
    // The caret keeps its place among the word's letters, as only the opening marker goes before
    // it: in "foo bar" a caret at 5 moves to 7 in "foo **bar**".
    if (m.wrapsWord) {
        if (const auto word = wordRange(text, sel.location)) {
            edit(editor, *word, m.marker + text.mid(word->location, word->length) + m.marker, {sel.location + mLen, 0},
                 m.name);
            return;
        }
    }
    // The caret lands between the two markers, so what is typed next gets the style.
    edit(editor, sel, m.marker + m.marker, {sel.location + mLen, 0}, m.name);
}

// Returns 1 when the selection starts inside a line, where a block element needs a line break put
// before it, and 0 when it already starts a line.
int blockPrefixLength(const QString& text, TextRange sel)
{
    const TextRange line = utf16::lineRange(text, {sel.location, 0});
    return line.location < sel.location ? 1 : 0;
}

} // namespace

std::optional<MarkdownToken> enclosingToken(MarkdownEditorCoordinator& editor,
                                            std::initializer_list<MarkdownTokenKind> kinds)
{
    const TextRange sel = editor.selectionRange();
    const ParsedMarkdown& parsed = editor.parsedDocument(editor.displayText());
    for (auto it = parsed.tokens->begin(), end = parsed.tokens->end(); it != end; ++it) {
        const TextRange range = it.range();
        // Both ends are inclusive, so a bare caret touching a token's outer edge counts as inside
        // it.
        if (std::find(kinds.begin(), kinds.end(), it.kind()) != kinds.end() && range.location <= sel.location &&
            range.end() >= sel.end()) {
            return *it;
        }
    }
    return std::nullopt;
}

// Existing hashes are taken off before the new ones go on, so changing level replaces the prefix
// rather than adding to it. "## Title\n" at 10 with level 3 becomes "### Title\n", with "Title"
// selected at {14, 5}.
void applyHeading(MarkdownEditorCoordinator& editor, int level)
{
    const QString text = editor.displayText();
    const TextRange block = lineBlock(text, editor.selectionRange());
    const QString lines = text.mid(block.location, block.length);
    // Trimming also takes off the block's line break, which the replacement puts back only if
    // there was one, so the last line of a note does not gain one.
    QString body = lines.trimmed();
    while (body.startsWith(u'#')) {
        body.remove(0, 1);
    }
    while (!body.isEmpty() && (body.front() == u' ' || body.front() == u'\t')) {
        body.remove(0, 1);
    }
    while (!body.isEmpty() && (body.back() == u' ' || body.back() == u'\t')) {
        body.chop(1);
    }
    // A negative level is no heading level: it counts as 0.
    const QString prefix = QString(std::max(level, 0), u'#') + u' ';
    const QString replacement = prefix + body + (lines.endsWith(u'\n') ? u"\n"_s : QString());
    edit(editor, block, replacement, {block.location + int(prefix.size()), int(body.size())},
         QStringLiteral("Heading"));
}

void applyLinePrefix(MarkdownEditorCoordinator& editor, const QString& marker)
{
    const QString text = editor.displayText();
    const TextRange block = lineBlock(text, editor.selectionRange());
    const QString lines = text.mid(block.location, block.length);
    QString body = lines;
    while (body.startsWith(u'\n') || body.startsWith(u'\r')) {
        body.remove(0, 1);
    }
    while (body.endsWith(u'\n') || body.endsWith(u'\r')) {
        body.chop(1);
    }
    // A marker already there is removed and then written again, so applying the same one twice
    // leaves the text unchanged: "- milk\n" with "- " stays as it is, and "milk" becomes the
    // selection.
    if (body.startsWith(marker)) {
        body.remove(0, marker.size());
    }
    edit(editor, block, marker + body + (lines.endsWith(u'\n') ? u"\n"_s : QString()),
         {block.location + int(marker.size()), int(body.size())}, QStringLiteral("List"));
}

void insertTaskItem(MarkdownEditorCoordinator& editor)
{
    const QString text = editor.displayText();
    const int location = std::clamp(editor.selectionRange().location, 0, int(text.size()));
    const TextRange line = utf16::lineRangeAt(text, location);
    const QString lineText = text.mid(line.location, line.length);
    static const QRegularExpression leading(QStringLiteral("^\\s*"));
    QString indent = leading.match(lineText).captured(0);
    // A blank line becomes the task item itself instead of getting one below it. The 6 in the
    // caret's place is the length of "- [ ] ".
    if (lineText.trimmed().isEmpty()) {
        const QString replacement = indent + u"- [ ] "_s + (lineText.endsWith(u'\n') ? u"\n"_s : QString());
        edit(editor, line, replacement, {line.location + int(indent.size()) + 6, 0}, QStringLiteral("Task"));
        return;
    }
    const bool endsWithBreak = lineText.endsWith(u'\n');
    // The new item goes after the caret's line with the same indent. If that line has a
    // terminator, the item brings its own and the caret steps back 1 to stay before it; on an
    // unterminated last line the break has to come first.
    const QString inserted = endsWithBreak ? indent + u"- [ ] \n"_s : u"\n"_s + indent + u"- [ ] "_s;
    const int at = line.end();
    edit(editor, {at, 0}, inserted, {at + int(inserted.size()) - (endsWithBreak ? 1 : 0), 0}, QStringLiteral("Task"));
}

void toggleTaskAtCaret(MarkdownEditorCoordinator& editor)
{
    const QString text = editor.displayText();
    const int location = std::clamp(editor.selectionRange().location, 0, int(text.size()));
    const TextRange line = utf16::lineRangeAt(text, location);
    // Needs a list marker, blanks, a box and then a space or tab, so "- [ ]" with nothing behind
    // it is left alone. The lookahead only tests that blank without capturing it.
    static const QRegularExpression task(QStringLiteral("^([ \\t]*)([-•*+]|\\d+\\.)([ \\t]+)(\\[[ xX]\\])(?=[ \\t])"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = task.match(text.mid(line.location, line.length));
    if (!match.hasMatch() || match.capturedLength(4) == 0) {
        return;
    }
    editor.toggleTask(line.location);
}

void toggleBold(MarkdownEditorCoordinator& editor)
{
    toggleInline(editor, {u"**"_s, {MarkdownTokenKind::bold, MarkdownTokenKind::boldItalic}, true, u"Bold"_s});
}

void toggleItalic(MarkdownEditorCoordinator& editor)
{
    toggleInline(editor, {u"*"_s, {MarkdownTokenKind::italic, MarkdownTokenKind::boldItalic}, true, u"Italic"_s});
}

void toggleHighlight(MarkdownEditorCoordinator& editor)
{
    toggleInline(editor, {u"=="_s, {MarkdownTokenKind::highlight}, false, u"Highlight"_s});
}

void toggleStrikethrough(MarkdownEditorCoordinator& editor)
{
    toggleInline(editor, {u"~~"_s, {MarkdownTokenKind::strikethrough}, true, u"Strikethrough"_s});
}

void toggleInlineCode(MarkdownEditorCoordinator& editor)
{
    toggleInline(editor, {u"`"_s, {MarkdownTokenKind::inlineCode}, true, u"Code"_s});
}

void toggleBlockquote(MarkdownEditorCoordinator& editor)
{
    const QString text = editor.displayText();
    const TextRange sel = editor.selectionRange();
    const TextRange block = lineBlock(text, sel);
    const QString lines = text.mid(block.location, block.length);
    if (lines.startsWith(u"> ")) {
        // The caret moves back with its text but no further than the block's start: for a block at
        // 10, a caret at 11 goes to 10, not 9.
        edit(editor, block, lines.mid(2), {std::max(block.location, sel.location - 2), 0}, QStringLiteral("Quote"));
    } else {
        edit(editor, block, u"> "_s + lines, {block.location + 2, sel.length}, QStringLiteral("Quote"));
    }
}

void insertLink(MarkdownEditorCoordinator& editor, const QString& address)
{
    const QString text = editor.displayText();
    const TextRange sel = editor.selectionRange();
    if (sel.length == 0) {
        // With nothing selected the caret goes between the brackets, ready for the link's text;
        // with a selection that text is already there, and the caret goes after the whole link.
        edit(editor, sel, u"[]("_s + address + u")"_s, {sel.location + 1, 0}, QStringLiteral("Insert Link"));
        return;
    }
    const QString replacement = u"["_s + text.mid(sel.location, sel.length) + u"]("_s + address + u")"_s;
    edit(editor, sel, replacement, {sel.location + int(replacement.size()), 0}, QStringLiteral("Insert Link"));
}

void insertImage(MarkdownEditorCoordinator& editor, const QString& address)
{
    const TextRange sel = editor.selectionRange();
    const QString replacement = u"![]("_s + address + u")"_s;
    edit(editor, sel, replacement, {sel.location + int(replacement.size()), 0}, QStringLiteral("Insert Image"));
}

void insertCodeBlock(MarkdownEditorCoordinator& editor)
{
    const TextRange sel = editor.selectionRange();
    const QString prefix = blockPrefixLength(editor.displayText(), sel) ? u"\n"_s : QString();
    // The 4 skips the opening fence and its line break, putting the caret on the empty line
    // between the fences. Inserted mid-line at 5, the prefix adds 1 and the caret lands at 10.
    edit(editor, sel, prefix + u"```\n\n```\n"_s, {sel.location + int(prefix.size()) + 4, 0},
         QStringLiteral("Code Block"));
}

void insertHorizontalRule(MarkdownEditorCoordinator& editor)
{
    const TextRange sel = editor.selectionRange();
    const QString replacement = (blockPrefixLength(editor.displayText(), sel) ? u"\n"_s : QString()) + u"---\n"_s;
    edit(editor, sel, replacement, {sel.location + int(replacement.size()), 0}, QStringLiteral("Rule"));
}

} // namespace MarkdownCommands

} // namespace velm
