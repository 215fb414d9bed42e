/*
 * Styles what is found by searching the raw text instead of by walking the tree: bare addresses,
 * unfinished links and "@" mentions. The tree is first reduced to lists of excluded ranges, and
 * the three searches then run in a fixed order over the scoped ranges, appending to the same runs.
 * Each search consults only the lists that matter to it, so a new inline kind may have to be added
 * to the collecting step. All positions are UTF-16 units of the whole text.
 */
#include "AstStylerContext.h"
#include "CompiledPattern.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/LinkDetector.h"
#include "velmomarkdown/Utf16Text.h"

#include <unicode/uregex.h>

#include <QSet>

#include <algorithm>

namespace velmomarkdown::AstPasses {

namespace {

using Kind = InlineNode::Kind;

// Ranges are half-open, so neighbours do not meet: {0,3} and {3,2} fail because 3 < 3 is false.
bool intersects(TextRange a, TextRange b)
{
    return a.location < b.end() && b.location < a.end();
}

bool intersectsAny(TextRange range, const std::vector<TextRange>& ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [range](TextRange r) { return intersects(range, r); });
}

void collectInline(const std::vector<InlineNode>& nodes, std::vector<TextRange>& code, std::vector<TextRange>& links,
                   std::vector<TextRange>& wikiLinks)
{
    for (const InlineNode& node : nodes) {
        if (node.kind == Kind::code) {
            code.push_back(node.range);
        } else if (node.kind == Kind::link || node.kind == Kind::wikiLink) {
            links.push_back(node.range);
            // An empty "[[]]" is left out of this list but not out of links: it still counts as an
            // unfinished link, yet no address is detected inside it.
            if (node.kind == Kind::wikiLink && node.content.length > 0) {
                wikiLinks.push_back(node.range);
            }
        }
        // Code or links can sit inside these kinds, so their children are collected as well. Links
        // nested in emphasis would otherwise be missed.
        if (node.kind == Kind::emphasis || node.kind == Kind::link || node.kind == Kind::strikethrough ||
            node.kind == Kind::highlight) {
            collectInline(node.children, code, links, wikiLinks);
        }
    }
}

struct ExcludedRanges {
    std::vector<TextRange> code;
    std::vector<TextRange> checkboxes;
    std::vector<TextRange> links;
    std::vector<TextRange> wikiLinks;
};

ExcludedRanges collect(const std::vector<BlockNode>& nodes)
{
    ExcludedRanges out;
    for (const BlockNode& node : nodes) {
        // Fenced code is excluded as a whole block, inline code by the span; both land in one list
        // because the searches treat them alike.
        if (node.kind == BlockKind::fencedCode) {
            out.code.push_back(node.range);
        }
        collectInline(node.inlines, out.code, out.links, out.wikiLinks);
        for (const ListItem& item : node.items) {
            if (item.checkbox) {
                out.checkboxes.push_back(*item.checkbox);
            }
            collectInline(item.inlines, out.code, out.links, out.wikiLinks);
        }
    }
    return out;
}

// The six incomplete-link shapes, in their order:
//   1 "\[\]"  2 "\[\[\]\]"  3 "\[[^\]\r\n]*$"  4 "\[[^\]\r\n]+\](?!\()"
//   5 "\[[^\]\r\n]+\]\([^)\r\n]*$"  6 "\[[^\]\r\n]+\]\(\)"
// matched by hand: the regular expressions rescan the rest of the line from
// every "[", which makes a long pasted line of brackets quadratic. "$" is the
// end of the searched range, or the line break that ends it.
class IncompleteLinkScanner {
public:
    // The scope must lie within the text. The tables have one entry more than the scope has units,
    // so that a lookup at the very end is valid.
    IncompleteLinkScanner(QStringView text, TextRange scope)
        : m_text(text), m_start(scope.location), m_end(scope.end()), m_nextBracket(size_t(scope.length) + 1),
          m_nextParen(size_t(scope.length) + 1)
    {
        // One backward pass, so that every "[" finds its stop in constant time.
        int bracket = m_end;
        int paren = m_end;
        // Walking backwards, each entry holds the nearest stop at or after its position. For
        // "[a](b" the bracket table is 2,2,2,5,5,5 and the paren table is all 5, the range end. A
        // line break resets both stops, so a bracket on a later line is never found.
        for (int i = m_end - 1; i >= m_start; --i) {
            const QChar c = m_text[i];
            if (c == u'\r' || c == u'\n') {
                bracket = paren = i;
            } else if (c == u']') {
                bracket = i;
            } else if (c == u')') {
                paren = i;
            }
            m_nextBracket[size_t(i - m_start)] = bracket;
            m_nextParen[size_t(i - m_start)] = paren;
        }
        m_nextBracket.back() = m_end;
        m_nextParen.back() = m_end;
    }

    // The end of shape `shape` opening at `p` (a "["), or -1.
    int matchEnd(int shape, int p) const
    {
        switch (shape) {
        // Shapes 1 to 3 are tested before the common part because they allow an empty label or a
        // missing "]".
        case 1: return at(p + 1, u']') ? p + 2 : -1;
        case 2: return at(p + 1, u'[') && at(p + 2, u']') && at(p + 3, u']') ? p + 4 : -1;
        case 3: {
            const int s = scanUntil(p + 1, u']');
            return isDollar(s) ? s : -1;
        }
        default: break;
        }
        const int close = scanUntil(p + 1, u']');
        // Shapes 4 to 6 need a closed, non-empty label. A close at p + 1 means "[]", and a stop
        // that is not "]" means the line or range ended first.
        if (close <= p + 1 || !at(close, u']')) {
            return -1;
        }
        switch (shape) {
        // "[a]" matches but "[a](" does not, since shapes 5 and 6 deal with an opening
        // parenthesis.
        case 4: return at(close + 1, u'(') ? -1 : close + 1;
        case 5: {
            if (!at(close + 1, u'(')) {
                return -1;
            }
            // In "[a](b" at 0 the label closes at 2 and the search for ")" from 4 stops at the
            // range end, 5, so the match is {0,5}. In "[a](b)" it stops on ")", which is no "$",
            // so a finished link does not match.
            const int s = scanUntil(close + 2, u')');
            return isDollar(s) ? s : -1;
        }
        case 6: return at(close + 1, u'(') && at(close + 2, u')') ? close + 3 : -1;
        default: return -1;
        }
    }

    template <typename Fn> void forEachMatch(int shape, Fn&& fn) const
    {
        // Matches of one shape do not overlap: "[a][b]" gives {0,3} and then {3,3} for shape 4.
        // The max guarantees progress whatever matchEnd returns.
        int p = m_start;
        while (p < m_end) {
            const int end = m_text[p] == u'[' ? matchEnd(shape, p) : -1;
            if (end < 0) {
                ++p;
                continue;
            }
            fn(TextRange{p, end - p});
            p = std::max(end, p + 1);
        }
    }

private:
    // Looking ahead stops at the range end even when the text goes on, so a "(" just outside the
    // range is not seen.
    bool at(int i, char16_t unit) const { return i < m_end && m_text[i] == unit; }

    // The first position from `from` holding `stop`, CR or LF; the range end when none.
    int scanUntil(int from, char16_t stop) const
    {
        if (from >= m_end) {
            return m_end;
        }
        const auto& next = stop == u']' ? m_nextBracket : m_nextParen;
        return next[size_t(from - m_start)];
    }

    bool isDollar(int i) const
    {
        if (i == m_end) {
            return true;
        }
        // A line break counts only when nothing follows it in the range. Shapes 3 and 5 therefore
        // match only at the end of the searched range, and the break itself stays outside the
        // match.
        const QStringView rest = m_text.sliced(i, m_end - i);
        return rest == u"\n" || rest == u"\r" || rest == u"\r\n";
    }

    QStringView m_text;
    int m_start;
    int m_end;
    std::vector<int> m_nextBracket;
    std::vector<int> m_nextParen;
};

const CompiledPattern& taskLinePattern()
{
    // Group 4 is the box alone, "[x]" in "- [x] a". The lookahead wants a space or tab after it
    // without taking that into the match. The pattern is compiled once, on first use.
    static const CompiledPattern pattern(u"^([ \\t]*)([-\u2022*+]|\\d+\\.)([ \\t]+)(\\[[ xX]\\])(?=[ \\t])",
                                         UREGEX_MULTILINE);
    return pattern;
}

void addAutolinks(const AstStylerContext& ctx, const ExcludedRanges& excluded, AttributeRuns& runs)
{
    for (const TextRange& scope : ctx.searchRanges()) {
        for (const DetectedLink& found : LinkDetector::links(ctx.text, scope)) {
            // Addresses in code stay plain, and those inside a link or wiki link already belong to
            // that link.
            if (intersectsAny(found.range, excluded.code) || intersectsAny(found.range, excluded.links)) {
                continue;
            }
            TextAttributes a;
            a.link = found.url;
            runs.push_back({found.range, a});
        }
    }
}

void styleIncompleteLinks(const AstStylerContext& ctx, const ExcludedRanges& excluded, AttributeRuns& runs)
{
    const ThemeColor faded = ctx.theme().incompleteLink.withAlpha(ctx.config->link.incompleteLinkAlpha);
    // One "[" can match several shapes: "[[]]" matches shape 2 as a whole, shape 1 on its inner
    // pair and shape 4 on its first three units. That does no harm, because a unit's colour
    // depends only on the unit itself, so overlapping runs agree.
    for (int shape = 1; shape <= 6; ++shape) {
        for (const TextRange& scope : ctx.searchRanges()) {
            IncompleteLinkScanner(ctx.text, scope).forEachMatch(shape, [&](TextRange range) {
                // A finished wiki link is no incomplete link: its brackets
                // would otherwise match "bracketed text without a target".
                if (intersectsAny(range, excluded.code) || intersectsAny(range, excluded.checkboxes) ||
                    intersectsAny(range, excluded.wikiLinks)) {
                    return;
                }
                for (int i = range.location; i < range.end(); ++i) {
                    const QChar unit = ctx.text[i];
                    TextAttributes a;
                    const bool bracket = unit == u'[' || unit == u']' || unit == u'(' || unit == u')';
                    a.foreground = bracket ? ctx.theme().mutedText : faded;
                    runs.push_back({{i, 1}, a});
                }
            });
        }
    }
}

bool isWordUnit(QChar unit)
{
    // Half of a surrogate pair is never a word unit, so an emoji right before "@" does not prevent
    // a mention.
    return !unit.isSurrogate() && utf16::isAlphanumeric(unit.unicode());
}

void styleMentions(const AstStylerContext& ctx, const ExcludedRanges& excluded, AttributeRuns& runs)
{
    const MentionStyle& mention = ctx.config->mention;
    const MentionColorIndex* more = mention.moreColors.get();
    // With no names from either source the text need not be searched at all.
    if (mention.colorsByName.isEmpty() && (!more || more->isEmpty())) {
        return;
    }
    QStringList names = mention.colorsByName.keys();
    // Longest first, so that with "dev" and "dev ops" both known, "@dev ops" takes the longer
    // name.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QStringView text = ctx.text;
    const int textLength = int(text.size());
    QSet<int> tintedBoxes;
    for (const TextRange& scope : ctx.searchRanges()) {
        int m = scope.location;
        while (m < scope.end()) {
            // Slicing from 0 and searching from m keeps the result a position in the whole text,
            // while the "@" must still lie within the scope. The name after it may run past the
            // scope's end.
            const auto at = text.sliced(0, scope.end()).indexOf(u'@', m);
            if (at < 0) {
                break;
            }
            m = int(at);
            // A word unit before the "@" rules out a mention, as in the mail address form "a@dev".
            if (intersectsAny({m, 1}, excluded.code) || (m > 0 && isWordUnit(text[m - 1]))) {
                ++m;
                continue;
            }
            const QString* matched = nullptr;
            for (const QString& name : names) {
                const int length = int(name.size());
                if (m + 1 + length > textLength || text.sliced(m + 1, length).compare(name, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                const int after = m + 1 + length;
                // The name must end at a word boundary: "@device" is no mention of "dev".
                if (after == textLength || !isWordUnit(text[after])) {
                    matched = &name;
                    break;
                }
            }
            int length = matched ? int(matched->size()) : 0;
            // The colour is looked up by the stored key, not by the text, which may differ from it
            // in case.
            ThemeColor colour = matched ? mention.colorsByName.value(*matched) : ThemeColor();
            if (more) {
                for (const int candidate : more->lengthsLongestFirst()) {
                    // Only a longer name may replace the one already matched, so on equal length
                    // colorsByName wins. With "dev" matched, a candidate of 7 for "dev ops" is
                    // tried and a candidate of 3 ends the loop.
                    if (candidate <= length) {
                        break;
                    }
                    const int after = m + 1 + candidate;
                    if (after > textLength || (after < textLength && isWordUnit(text[after]))) {
                        continue;
                    }
                    if (const ThemeColor* found = more->find(text.sliced(m + 1, candidate))) {
                        length = candidate;
                        colour = *found;
                        break;
                    }
                }
            }
            // A matched name that is empty ends here too, so a lone "@" is not styled.
            if (length == 0) {
                ++m;
                continue;
            }
            TextAttributes a;
            a.foreground = colour;
            if (mention.fontWeight) {
                QFont font = EditorFonts::systemFont(EditorFonts::points(ctx.baseFont));
                // The configured weight is clamped to the 1 to 1000 that QFont accepts.
                font.setWeight(QFont::Weight(std::clamp(*mention.fontWeight, 1, 1000)));
                a.font = font;
            }
            if (mention.backgroundAlpha > 0) {
                a.mentionChip = colour.withAlpha(mention.backgroundAlpha);
            }
            runs.push_back({{m, length + 1}, a});
            const TextRange line = utf16::lineRangeAt(text, m);
            // Matching the line on its own makes the group relative to it. For "- [ ] @dev"
            // starting at 20 the group is {2,3} and the box {22,3}.
            const auto task = taskLinePattern().firstMatch(text.sliced(line.location, line.length));
            if (task && task->hasGroup(4)) {
                const TextRange box = task->group(4).offset(line.location);
                // The first mention on a task line gives the checkbox its colour; later ones on
                // the same line leave it alone.
                if (!tintedBoxes.contains(box.location)) {
                    tintedBoxes.insert(box.location);
                    TextAttributes accent;
                    accent.taskCheckboxAccent = colour;
                    runs.push_back({box, accent});
                }
            }
            m += 1 + length;
        }
    }
}

} // namespace

void styleTextPatterns(const std::vector<BlockNode>& nodes, const AstStylerContext& ctx, AttributeRuns& runs)
{
    // Collected once before the searches, since all three read the same lists.
    const ExcludedRanges excluded = collect(nodes);
    addAutolinks(ctx, excluded, runs);
    styleIncompleteLinks(ctx, excluded, runs);
    styleMentions(ctx, excluded, runs);
}

} // namespace velmomarkdown::AstPasses
