/*
 * Turns single typed characters and pasted text into Markdown-aware edits: continued lists and
 * quotes, closed fences and brackets, arrows, indentation. handleListEditing receives a pending
 * change, returns true when the caller should carry it out as typed, and false when a rule has
 * dealt with it. Rules take their decisions from a copy of the target's text and write back
 * through edit, which replaces by way of replaceText and then sets the caret. Offsets are UTF-16
 * units into the text as it was before the edit, so the text must be read again after a change.
 * The paste functions touch no target and just return the string to insert.
 */
#include "velmomarkdown/ListEditing.h"

#include "CompiledPattern.h"
#include "velmomarkdown/TokenBuilder.h"
#include "velmomarkdown/Utf16Text.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace velmomarkdown::ListEditing {

namespace {

// ICU patterns: \s and \d keep their Unicode meaning. Matched against one
// line, so "^" is the line start without multi-line mode.
const CompiledPattern& listMarkerPattern()
{
    // Group 1 is the marker with its box and trailing whitespace, group 2 the digits of a numbered
    // item: "  3. [x] a" gives "3. [x] " and "3". The closing \s+ can also match a line break, so
    // a line holding just "-" and its break counts as an empty item.
    static const CompiledPattern pattern(u"^\\s*((?:(\\d+)\\.|[-\u2022*+])(?:\\s+\\[[ xX]\\])?\\s+)");
    return pattern;
}

const CompiledPattern& quotePrefixPattern()
{
    // Group 1 is the indentation, group 2 the run of ">" with the blanks between them. The blanks
    // after the last ">" belong to the match but to neither group: "> > hi" matches four units
    // while group 2 is "> >".
    static const CompiledPattern pattern(u"^( {0,3})(>+(?:[ \\t]+>+)*)[ \\t]*");
    return pattern;
}

const CompiledPattern& bareDashPattern()
{
    // A dash with no whitespace after it, as in "-item". The list pattern refuses it, but Tab
    // still indents such a line.
    static const CompiledPattern pattern(u"^\\s*-(?!\\s)");
    return pattern;
}

const CompiledPattern& leadingWhitespacePattern()
{
    static const CompiledPattern pattern(u"^\\s*");
    return pattern;
}

const CompiledPattern& fenceLinePattern()
{
    // An info word of word characters is allowed, so "```cpp" passes and "```c++" does not.
    static const CompiledPattern pattern(u"^```\\w*$");
    return pattern;
}

const CompiledPattern& taskBoxPattern()
{
    static const CompiledPattern pattern(u"\\[[ xX]\\]");
    return pattern;
}

// The list item of a paste: group 1 the indentation, group 2 the marker.
const CompiledPattern& pasteListItemPattern()
{
    // Group 2 leaves out the task box, so continued paste lines carry none. Blanks are limited to
    // space and tab, which keeps the match from running over the line break.
    static const CompiledPattern pattern(u"^([ \\t]*)(\\d+\\.|[-\u2022*+])(?:[ \\t]+\\[[ xX]\\])?[ \\t]+");
    return pattern;
}

QStringView part(QStringView text, TextRange range)
{
    // The range must lie inside the text, since sliced() does no clamping.
    return text.sliced(range.location, range.length);
}

// Writes the line's range to `range` without a null check. Offsets found in the returned view
// count from the line start, so callers add range->location to get back to text offsets.
QStringView lineAt(QStringView text, int location, TextRange* range)
{
    *range = utf16::lineRangeAt(text, std::min(location, int(text.size())));
    return part(text, *range);
}

// The edit of a rule: the replacement when the target allows it, then the
// caret where the rule puts it (also when the change was refused: the view
// refused the typed text with it).
void edit(EditTarget& target, int location, int length, const QString& string, std::optional<int> caret)
{
    replaceText(target, location, length, string);
    if (caret) {
        // The size is read after the replacement, because a refused change leaves the text at its
        // old length and the wished caret could then lie past its end.
        const int n = int(target.text().size());
        target.setSelection({std::clamp(*caret, 0, n), 0});
    }
}

bool isOpenFenceLine(QStringView text, TextRange line, int location)
{
    // Trimming drops the line break and any indentation before the pattern is tried.
    if (!fenceLinePattern().firstMatch(utf16::trimmed(part(text, line))).has_value()) {
        return false;
    }
    // The fences above are paired: an even count of "```" before the line.
    int fences = 0;
    const QStringView before = text.first(line.location);
    for (qsizetype at = before.indexOf(u"```"); at >= 0; at = before.indexOf(u"```", at + 3)) {
        ++fences;
    }
    // An even count means this line opens a block, and a fence further down would already close
    // it. The caret must also be at the line's end: for "```cpp" plus a break at offset 0 the
    // length is 7, so the location must be at least 6.
    return fences % 2 == 0 && !hasFence(line.end(), text) && location >= line.location + std::max(line.length - 1, 0);
}

// Rules are tried in the order fence, quote, list, and the first that matches decides. The fence
// rule comes before the test of `helpers`, so it works with the list helpers switched off.
bool returnRule(EditTarget& target, QStringView text, int location, int length, bool helpers, bool inCode)
{
    TextRange line;
    const QStringView lineText = lineAt(text, location, &line);

    if (isOpenFenceLine(text, line, location)) {
        // Inserts an empty line and the closing fence; location + 1 puts the caret on that empty
        // line.
        edit(target, location, length, QStringLiteral("\n\n```"), location + 1);
        return false;
    }
    if (!helpers || inCode) {
        return true;
    }

    if (const auto quote = quotePrefixPattern().firstMatch(lineText)) {
        const TextRange prefix = quote->range();
        // Return on a quote line without content ends the quote: the prefix goes and no line break
        // is added.
        if (utf16::trimmed(lineText.sliced(prefix.end())).isEmpty()) {
            return removeLinePrefix(target, line.location, line.length, prefix.length);
        }
        const QString continuation =
            u'\n' + part(lineText, quote->group(1)).toString() + part(lineText, quote->group(2)).toString() + u' ';
        edit(target, location, length, continuation, location + int(continuation.size()));
        return false;
    }

    if (const auto item = listMarkerPattern().firstMatch(lineText)) {
        const TextRange match = item->range();
        // The same way out for an empty item. match.end() may count the line break;
        // removeLinePrefix cuts that off.
        if (utf16::trimmed(lineText.sliced(match.end())).isEmpty()) {
            return removeLinePrefix(target, line.location, line.length, match.end());
        }
        const QStringView marker = part(lineText, item->group(1));
        const bool task = taskBoxPattern().firstMatch(marker).has_value();
        QString continuation(QChar(u'\n'));
        // The marker group starts after the indentation, so the indentation is copied separately
        // to keep the new item on the same level.
        if (const auto leading = leadingWhitespacePattern().firstMatch(lineText)) {
            continuation += part(lineText, leading->range());
        }
        bool numbered = false;
        if (item->hasGroup(2)) {
            bool ok = false;
            const qlonglong number = part(lineText, item->group(2)).toLongLong(&ok);
            // A number at the top of the range has no successor; it is
            // continued like a bullet rather than wrapped round.
            if (ok && number < std::numeric_limits<qlonglong>::max()) {
                // A continued task starts unticked whatever the old box held: "  3. [x] a" is
                // followed by "  4. [ ] ".
                continuation += QString::number(number + 1) + (task ? QStringLiteral(". [ ] ") : QStringLiteral(". "));
                numbered = true;
            }
        }
        if (!numbered) {
            // A typed "•" is continued as "-"; the other bullets repeat themselves.
            const QChar bullet = marker[0] == u'\u2022' ? QChar(u'-') : marker[0];
            continuation += bullet;
            continuation += task ? QStringLiteral(" [ ] ") : QStringLiteral(" ");
        }
        edit(target, location, length, continuation, location + int(continuation.size()));
        return false;
    }
    return true;
}

bool tabRule(EditTarget& target, QStringView text, int location, bool helpers, bool inCode)
{
    if (inCode || !helpers) {
        return true;
    }
    TextRange line;
    const QStringView lineText = lineAt(text, location, &line);
    if (!isIndentableListLine(lineText)) {
        return true;
    }
    const auto leading = leadingWhitespacePattern().firstMatch(lineText);
    const int level = leading ? indentLevel(part(lineText, leading->range())) : 0;
    if (level >= ListStyle{}.maximumNestingLevel) {
        // At the deepest level the key is swallowed: nothing changes, and the caller inserts no
        // tab either.
        return false;
    }
    // The tab goes to the start of the line wherever the caret stands, and the caret moves by one
    // to stay at the same character.
    edit(target, line.location, 0, QStringLiteral("\t"), location + 1);
    return false;
}

// Callers pass characters that satisfy isClosing; anything other than "]" and ")" is taken for a
// closing brace.
QChar openingOf(QChar closing)
{
    switch (closing.unicode()) {
    case u']': return u'[';
    case u')': return u'(';
    default: return u'{';
    }
}

// Whether the closing character at `location` closes an opening one earlier
// on its line: the one the pair rule put there, as far as the text tells.
bool closesAnOpening(QStringView text, int location)
{
    // `location` must be a valid index, as the character is read unchecked.
    const QChar closing = text[location];
    const QChar opening = openingOf(closing);
    const int lineStart = utf16::lineRangeAt(text, location).location;
    int open = 0;
    for (int i = lineStart; i < location; ++i) {
        if (text[i] == opening) {
            // Just the one bracket kind is counted, and a stray closing never takes the count
            // below zero. In "(a)b)" the last ")" finds the count back at 0 and closes nothing.
            ++open;
        } else if (text[i] == closing && open > 0) {
            --open;
        }
    }
    return open > 0;
}

bool isClosing(QChar c)
{
    return c == u']' || c == u')' || c == u'}';
}

// The closing characters from `location` to the end of its line when
// nothing else follows there and each closes an opening before: the
// pair rule's, which a line break must not carry down.
int pendingClosings(QStringView text, int location)
{
    const TextRange line = utf16::lineRangeAt(text, location);
    const int end = utf16::lineContentsEnd(text, line);
    int count = 0;
    for (int i = location; i < end; ++i) {
        // All or nothing: with the caret inside "f()" before " x", the following text makes the
        // result 0 and the bracket stays.
        if (!isClosing(text[i])) {
            return 0;
        }
        ++count;
    }
    // Each one closes an opening before the caret once the ones before it did.
    QString closed = text.first(location).toString();
    for (int i = location; i < end; ++i) {
        closed += text[i];
        if (!closesAnOpening(closed, i)) {
            return 0;
        }
    }
    return count;
}

} // namespace

// Handles one-character replacements; a missing replacement, an empty one or a longer one goes
// back to the caller untouched. The range is clamped to the text before use.
bool handleListEditing(EditTarget& target, TextRange range, const std::optional<QString>& replacement,
                       const ListStyle& lists)
{
    if (!replacement) {
        return true;
    }
    const QString& typed = *replacement;
    static const QString kHandled = QStringLiteral(">[({)]}\t \n");
    if (typed.size() != 1 || !kHandled.contains(typed[0])) {
        return true;
    }
    QString text = target.text();
    const int location = std::clamp(range.location, 0, int(text.size()));
    const int length = std::clamp(range.length, 0, int(text.size()) - location);
    // The backtick test comes first so that text without one skips the tokenizer.
    const bool inCode = text.contains(u'`') && TokenBuilder::markdownRangeIsInsideCode(location, 0, text);

    if (isClosing(typed[0])) {
        // Typing the closing character the pair rule put after the caret
        // steps over it.
        if (lists.autoClosePairsEnabled && length == 0 && location < text.size() && text[location] == typed[0] &&
            closesAnOpening(text, location)) {
            // The typed character is dropped and the caret moves over the existing one, so "(a)"
            // does not become "(a))".
            target.setSelection({location + 1, 0});
            return false;
        }
        return true;
    }
    // Takes the closings off before the Return rules look at the line. With the caret inside the
    // brackets of "- f()", the line becomes "- f(" and the item is then continued below it.
    if (typed[0] == u'\n' && lists.autoClosePairsEnabled && length == 0) {
        if (const int closings = pendingClosings(text, location); closings > 0) {
            edit(target, location, closings, QString(), location);
            // The rules below must see the shortened text, or the state left by a refused change.
            text = target.text();
        }
    }

    switch (typed[0].unicode()) {
    case u'>':
        if (length == 0 && !inCode && location >= 1 && text[location - 1] == u'-') {
            // One unit replaces one unit and the typed ">" is never inserted, so the caret offset
            // stays the same: "a-" becomes "a→".
            edit(target, location - 1, 1, QStringLiteral("\u2192"), location);
            return false;
        }
        return true;
    case u'[':
        // A second "[" makes a double pair, whatever autoClosePairsEnabled says. When "]" already
        // follows, the existing "[]" is replaced by "[[]]"; otherwise "[]]" is added to the "[" in
        // place. Either way the caret ends between the inner brackets.
        if (location >= 1 && text[location - 1] == u'[') {
            if (location < text.size() && text[location] == u']') {
                edit(target, location - 1, 2, QStringLiteral("[[]]"), location + 1);
            } else {
                edit(target, location, length, QStringLiteral("[]]"), location + 1);
            }
            return false;
        }
        return lists.autoClosePairsEnabled
                   ? insertPair(QStringLiteral("["), QStringLiteral("]"), location, length, target)
                   : true;
    case u'(':
        return lists.autoClosePairsEnabled
                   ? insertPair(QStringLiteral("("), QStringLiteral(")"), location, length, target)
                   : true;
    case u'{':
        return lists.autoClosePairsEnabled
                   ? insertPair(QStringLiteral("{"), QStringLiteral("}"), location, length, target)
                   : true;
    case u'\t': return tabRule(target, text, location, lists.helpersEnabled, inCode);
    case u'\n': return returnRule(target, text, location, length, lists.helpersEnabled, inCode);
    default: return true; // a space
    }
}

// Keeps text typed at the edge of a block token on a line of its own. The result has the opposite
// sense to handleListEditing: true means the text was inserted here. Deletions and a lone line
// break are left to the caller.
bool insertAroundBlockToken(EditTarget& target, TextRange range, const std::optional<QString>& replacement,
                            const MarkdownTokens& blockTokens)
{
    if (!replacement || replacement->isEmpty() || *replacement == u"\n") {
        return false;
    }
    const QString& typed = *replacement;
    const QString text = target.text();
    const int n = int(text.size());
    const int location = range.location;
    const int inserted = int(typed.size());
    for (const MarkdownToken& token : blockTokens) {
        // The end is tested before the start, and the first token touching the location decides.
        if (location == token.range.end()) {
            if (location < n && text[location] == u'\n') {
                // The existing break already separates the token from what follows, so the text
                // goes behind it. Without one, a break is inserted first.
                edit(target, location + 1, 0, typed, location + 1 + inserted);
            } else {
                edit(target, location, range.length, u'\n' + typed, location + 1 + inserted);
            }
            return true;
        }
        if (location == token.range.location) {
            if (location >= 1 && text[location - 1] == u'\n') {
                // Inserts before the preceding break, at the end of the line above: with a token
                // at 2 in "a\n$$", typing "x" gives "ax\n$$" and caret 2.
                edit(target, location - 1, 0, typed, location - 1 + inserted);
            } else {
                edit(target, location, range.length, typed + u'\n', location + inserted);
            }
            return true;
        }
    }
    return false;
}

// Pasting "a\nb" into "> x" returns "a\n> b". The first pasted line gets no prefix because it
// lands behind the one already there. Single-line text and a location outside the text return the
// paste unchanged.
QString continueQuoteForPaste(const QString& pasted, QStringView text, int location)
{
    if (!pasted.contains(u'\n') || location < 0 || location > text.size()) {
        return pasted;
    }
    TextRange line;
    const QStringView lineText = lineAt(text, location, &line);
    const auto quote = quotePrefixPattern().firstMatch(lineText);
    if (!quote) {
        return pasted;
    }
    const QString prefix =
        u'\n' + part(lineText, quote->group(1)).toString() + part(lineText, quote->group(2)).toString() + u' ';
    QString result = pasted;
    return result.replace(u'\n', prefix);
}

QString continueListForPaste(const QString& pasted, QStringView text, int location)
{
    if (!pasted.contains(u'\n') || location < 0 || location > text.size()) {
        return pasted;
    }
    TextRange line;
    const QStringView lineText = lineAt(text, location, &line);
    const auto item = pasteListItemPattern().firstMatch(lineText);
    if (!item) {
        return pasted;
    }
    // The marker is repeated as it stands, so "a\nb" pasted into "3. x" gives "a\n3. b". Empty
    // pasted lines receive it too.
    const QString prefix =
        u'\n' + part(lineText, item->group(1)).toString() + part(lineText, item->group(2)).toString() + u' ';
    QString result = pasted;
    return result.replace(u'\n', prefix);
}

namespace {

/// Which of the pasted text's patterns can match at all: a bullet unit, and
/// three line feeds in a row.
struct PastedMarks {
    bool bullet = false;
    bool blankRun = false;
};

/// One pass; sixteen units tested at once (flags and no early way out, so
/// the compiler makes it wide) where none is a line feed or a bullet.
PastedMarks pastedMarks(QStringView text)
{
    const auto notable = [](unsigned unit) {
        return unsigned(unit == 0x000A) | unsigned(unit == 0x2022) | unsigned(unit == 0x2023) |
               unsigned(unit == 0x25E6) | unsigned(unit == 0x00B7);
    };
    constexpr qsizetype kRunUnits = 16;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    PastedMarks marks;
    qsizetype i = 0;
    while (i < n && !(marks.bullet && marks.blankRun)) {
        if (i + kRunUnits <= n) {
            unsigned any = 0;
            for (qsizetype k = 0; k < kRunUnits; ++k) {
                any |= notable(units[i + k]);
            }
            if (any == 0) {
                i += kRunUnits;
                continue;
            }
        }
        // Goes through one block of at most 16 units, or the tail, one by one, then returns to the
        // fast test.
        for (const qsizetype stop = std::min(n, i + kRunUnits); i < stop; ++i) {
            if (units[i] == u'\n') {
                // Looks ahead past the block's end but not past the text's, so three feeds at 15,
                // 16 and 17 are found from 15.
                marks.blankRun = marks.blankRun || (i + 2 < n && units[i + 1] == u'\n' && units[i + 2] == u'\n');
            } else if (notable(units[i])) {
                marks.bullet = true;
            }
        }
    }
    return marks;
}

} // namespace

// Rewrites foreign bullets to "- ", shrinks runs of line feeds, then cuts blank lines at both
// ends. Text of whitespace alone becomes an empty string.
QString normalizedPastedText(const QString& pasted)
{
    static const QRegularExpression bullets(QStringLiteral("^([ \\t]*)[\u2022\u2023\u25E6\u00B7][ \\t]+"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression blankRuns(QStringLiteral("\n{3,}"));
    // Each pattern needs units that pasted prose seldom holds: looking for
    // those first spares a paste of megabytes two regular expression walks.
    const PastedMarks marks = pastedMarks(pasted);
    QString text = pasted;
    if (marks.bullet)
        text.replace(bullets, QStringLiteral("\\1- "));
    if (marks.blankRun)
        text.replace(blankRuns, QStringLiteral("\n\n"));
    // Blank lines at either end go; the blanks of the first and last lines
    // with text stay (a pasted "words " keeps its space, an indented first
    // line its indentation).
    const auto isLineBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
    qsizetype first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    // Also guarantees the backward search for `last` a character to stop at, as it has no bounds
    // test of its own.
    if (first == text.size())
        return {};
    // Steps back from the first text character to its line start. For "\n\n  a \n", `first` is 4,
    // `from` 2 and `to` 6, which leaves "  a ".
    qsizetype from = first;
    while (from > 0 && !isLineBreak(text.at(from - 1)))
        --from;
    qsizetype last = text.size() - 1;
    while (text.at(last).isSpace())
        --last;
    qsizetype to = last + 1;
    while (to < text.size() && !isLineBreak(text.at(to)))
        ++to;
    return text.mid(from, to - from);
}

// Clamps the range to the current text, so a location past the end turns into an insertion at the
// end. When mayReplace says no, nothing happens and the caller is not told.
void replaceText(EditTarget& target, int location, int length, const QString& string)
{
    const int n = int(target.text().size());
    const int from = std::clamp(location, 0, n);
    const TextRange range{from, std::clamp(length, 0, n - from)};
    if (target.mayReplace(range, string)) {
        target.replace(range, string);
    }
}

bool isIndentableListLine(QStringView lineText)
{
    return listMarkerPattern().firstMatch(lineText) || bareDashPattern().firstMatch(lineText);
}

int indentLevel(QStringView leadingWhitespace)
{
    const auto tabs = leadingWhitespace.count(u'\t');
    const auto spaces = leadingWhitespace.count(u' ');
    // A tab is one level and two spaces are one, with an odd space ignored: a tab and three spaces
    // make 2.
    return int(tabs + spaces / 2);
}

// Replaces a selection with the empty pair instead of wrapping it. The fixed false lets callers
// return the result directly as "handled".
bool insertPair(const QString& opening, const QString& closing, int location, int length, EditTarget& target)
{
    edit(target, location, length, opening + closing, location + int(opening.size()));
    return false;
}

bool removeLinePrefix(EditTarget& target, int lineStart, int lineLength, int prefixLength)
{
    const QString text = target.text();
    const TextRange line{lineStart, lineLength};
    const int content = utf16::lineContentsEnd(text, line) - lineStart;
    // The prefix length may include the line break; limiting it to the line's contents keeps the
    // next line from being joined on.
    edit(target, lineStart, std::min(content, prefixLength), QString(), lineStart);
    return false;
}

// Finds a fence anywhere from `location` on, not just at a line start. A location at or past the
// end gives false.
bool hasFence(int location, QStringView text)
{
    return location >= 0 && location < text.size() && text.sliced(location).contains(u"```");
}

} // namespace velmomarkdown::ListEditing
