/*
 * Decides which tokens show their markers and which ranges need new formats, has the styler plan
 * those formats and writes them through the coordinator's applier. Nearly all state, such as the
 * shadow text, the active sets and the slice bounds, lives in the coordinator; only the caret-move
 * flag is kept here. An edit enters at `textPass`, which gathers paragraph ranges, recomputes the
 * active tokens and calls `restyle`. `restyle` cuts long paragraphs down to pieces and leaves
 * their remainder to the slice loader. The active set must be current before `restyle` runs,
 * because the styling request takes it over as it stands.
 */
#include "ui/markdown/MarkdownRestyler.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownLargeNoteLoader.h"
#include "ui/markdown/MarkdownSelectionPass.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/Utf16Text.h"

#include <QPointer>

#include <algorithm>
#include <optional>

namespace velm {

using namespace velmomarkdown;

namespace {

// Stands for a neighbour that does not exist, at the start or end of the text. It is not filtered
// out: being empty, it passes through `deferringLongParagraphs` unchanged and reaches the styler
// with location -1.
constexpr TextRange kNoParagraph{-1, 0};
// How far a piece of a long paragraph reaches for a space to end at.
constexpr int kFurthestPieceBoundary = 512;

} // namespace

// Replaces the active set and the image embed flag together. Image embeds are taken out of the
// general answer and decided again here, so at most one of them ends up active, and none when the
// editor is read-only.
void MarkdownRestyler::computeActive(const QString& text, TextRange sel)
{
    const ParsedMarkdown& parsed = m_c.parsedDocument(text);
    const MarkdownTokenList& tokens = *parsed.tokens;
    m_c.m_active = TokenQueries::activeTokenIndices(sel.location, sel.length, tokens, text, !m_c.m_editable);
    // Image embeds show their source by paragraph: the caret anywhere in a
    // paragraph that holds only the embed reveals it.
    const int caret = sel.location;
    std::optional<int> activeEmbed;
    for (auto it = tokens.begin(), last = tokens.end(); it != last; ++it) {
        if (it.kind() != MarkdownTokenKind::imageEmbed) {
            continue;
        }
        const int i = int(it.index());
        const MarkdownToken token = *it;
        // This comes before the check for an embed already found, so that later embeds lose their
        // general mark too.
        m_c.m_active.remove(i);
        if (activeEmbed) {
            continue;
        }
        // The position just after the token is not inside: a token at 10 of length 5 takes carets
        // 10 to 14, and 15 is left to the paragraph test below.
        bool inside = caret >= token.range.location && caret <= token.range.end() - 1;
        if (!inside) {
            if (const auto paragraph = TokenQueries::soleParagraphRange(token.range, text)) {
                const int end = paragraph->end();
                inside = paragraph->location <= caret && caret < end;
                // A caret at the very end of the text belongs to the last paragraph only if no
                // line break closes it. With 7 units ending in a newline, caret 7 stands on the
                // empty line below and the embed stays drawn.
                if (!inside && caret == end && end == text.size()) {
                    inside = !(end > 0 && (text[end - 1] == u'\n' || text[end - 1] == u'\r'));
                }
            }
        }
        if (inside && m_c.m_editable) {
            activeEmbed = i;
        }
    }
    if (activeEmbed) {
        m_c.m_active.insert(*activeEmbed);
    }
    m_c.m_imageEmbedActive = activeEmbed.has_value();
}

// Whole paragraphs touched by `range`, in order. In "ab\ncd\n" the range {1, 3} runs from 1 to 4
// and gives {0, 3} and {3, 3}. An empty range gives the paragraph it stands in, one at or past the
// end gives the last character's paragraph, and an empty text or a negative location gives
// nothing.
std::vector<TextRange> MarkdownRestyler::paragraphRanges(const QString& text, TextRange range) const
{
    const int length = int(text.size());
    if (length == 0 || range.location < 0) {
        return {};
    }
    const int start = range.location >= length ? std::max(length - 1, 0) : range.location;
    const int stop = std::min(length, range.location + range.length);
    std::vector<TextRange> ranges;
    if (start < stop) {
        int at = start;
        while (at < stop) {
            const TextRange paragraph = utf16::paragraphRange(text, {at, 0});
            ranges.push_back(paragraph);
            // Without progress the loop would never end.
            if (paragraph.end() <= at) {
                break;
            }
            at = paragraph.end();
        }
    } else {
        ranges.push_back(utf16::paragraphRange(text, {start, 0}));
    }
    return ranges;
}

// Gives the paragraphs of every token in `now`, also of those that were in `before`, then of the
// tokens only in `before`. The indices are looked up in the current parse, so `text` must have
// been parsed first; an index beyond its token list is skipped.
std::vector<TextRange> MarkdownRestyler::activeChangeRanges(const QString& text, const QSet<int>& now,
                                                            const QSet<int>& before) const
{
    std::vector<TextRange> ranges;
    const MarkdownTokenList& tokens = *m_c.m_parsed.current().tokens;
    for (const QSet<int>* set : {&now, &before}) {
        for (const int index : *set) {
            if (set == &before && now.contains(index)) {
                continue;
            }
            if (index < 0 || index >= int(tokens.size())) {
                continue;
            }
            const MarkdownToken& token = tokens[size_t(index)];
            ranges.push_back(utf16::paragraphRange(text, token.range));
            if (token.kind == MarkdownTokenKind::codeBlock || token.kind == MarkdownTokenKind::blockLatex) {
                for (const TextRange& marker : token.markerRanges) {
                    ranges.push_back(utf16::paragraphRange(text, marker));
                }
            }
        }
    }
    return ranges;
}

// Passes no ranges, since `restyle` notices the new width and adds the tables and pictures itself.
// For that reason the styled width is recorded here only when there is nothing to redraw; recorded
// earlier, it would hide the change from `restyle`.
void MarkdownRestyler::restyleForWidth()
{
    if (m_c.m_preparing || m_c.m_configuration.rawSourceMode || m_c.m_styledWidth == m_c.m_edit->viewport()->width()) {
        return;
    }
    if (widthDependentRanges(m_c.m_shadowText, m_c.parsedDocument(m_c.m_shadowText)).empty()) {
        m_c.m_styledWidth = m_c.m_edit->viewport()->width();
        return;
    }
    restyle({});
}

std::vector<TextRange> MarkdownRestyler::widthDependentRanges(const QString& text, const ParsedMarkdown& parsed) const
{
    // Tables and embedded pictures are drawn to fit the width.
    std::vector<TextRange> ranges;
    for (const MarkdownToken& token : *parsed.tokens) {
        if (token.kind == MarkdownTokenKind::table) {
            ranges.push_back(utf16::paragraphRange(text, token.range));
        }
    }
    for (const MarkdownToken& token : parsed.imageEmbedTokens) {
        ranges.push_back(utf16::paragraphRange(text, token.range));
    }
    return ranges;
}

// With `at` 100 and the next space at 104 the result is 105, so the space stays with the piece
// before it. If the character before `at` is a space already, `at` itself is returned. Positions
// outside the text's inner part are clamped to 0 or `end`.
int MarkdownRestyler::pieceBoundary(const QString& text, int at, int end)
{
    end = std::min(end, int(text.size()));
    if (at <= 0 || at >= end) {
        return std::clamp(at, 0, end);
    }
    const int furthest = std::min(end, at + kFurthestPieceBoundary);
    for (int i = at; i < furthest; ++i) {
        const QChar c = text.at(i - 1);
        if (c == u' ' || c == u'\t') {
            return i;
        }
    }
    // No space was near. Between the halves of a surrogate pair the cut moves past the second
    // half.
    return text.at(at).isLowSurrogate() ? at + 1 : at;
}

// Adds `range` to the one stretch left to slicing; a negative start means none is waiting. Two
// stretches become one that spans the gap: [9000, 20000) and [50000, 60000) give [9000, 60000). A
// negative end on a waiting stretch is kept as it is. The text length is noted so that `textPass`
// can tell how much the text has grown since.
void MarkdownRestyler::defer(TextRange range)
{
    if (m_c.m_sliceFrom < 0) {
        m_c.m_sliceFrom = range.location;
        m_c.m_sliceUntil = range.end();
    } else {
        m_c.m_sliceFrom = std::min(m_c.m_sliceFrom, range.location);
        if (m_c.m_sliceUntil >= 0) {
            m_c.m_sliceUntil = std::max(m_c.m_sliceUntil, range.end());
        }
    }
    m_c.m_sliceTextLength = int(m_c.m_shadowText.size());
    MarkdownLargeNoteLoader(m_c).queueSlice();
}

// Returns what is styled now and, as a side effect, queues long paragraphs for slicing. It reads
// `m_caretMoved`, so `restyle` settles that flag before calling.
std::vector<TextRange> MarkdownRestyler::deferringLongParagraphs(const QString& text,
                                                                 const std::vector<TextRange>& ranges)
{
    // A note too large to style gets its body formats alone, which cost
    // nothing to check: nothing is left to slicing.
    if (isTooLargeToStyle(text)) {
        return ranges;
    }
    constexpr int kLongest = kLongestRestyledAtOnce;
    const int length = int(text.size());
    const int caret = m_c.selection().location;
    std::vector<TextRange> now;
    const auto keep = [&now](int start, int end) {
        if (end <= start) {
            return;
        }
        // Neighbours stay one range: the styler looks through them all per node.
        if (!now.empty() && now.back().end() == start) {
            now.back().length = end - now.back().location;
        } else {
            now.push_back({start, end - start});
        }
    };
    for (const TextRange& range : ranges) {
        const int rangeStart = std::clamp(range.location, 0, length);
        const int rangeEnd = std::clamp(range.end(), rangeStart, length);
        // Pushed as given, not clamped, so the marker for a missing neighbour passes here too.
        if (rangeEnd - rangeStart <= kLongest) {
            now.push_back(range);
            continue;
        }
        int at = rangeStart;
        // A long range may be many short paragraphs, as when the whole text is restyled. Those are
        // kept whole and merge into one range; only a paragraph that is itself too long is cut.
        while (at < rangeEnd) {
            const TextRange paragraph = utf16::paragraphRange(text, {at, 0});
            const int end = std::min(paragraph.end(), rangeEnd);
            if (end <= at) {
                break;
            }
            if (end - at <= kLongest) {
                keep(at, end);
            } else {
                // Around the caret, and where it was: what it shows or hid there.
                std::vector<int> carets{caret};
                if (m_c.m_previousCaret && *m_c.m_previousCaret != caret) {
                    carets.push_back(*m_c.m_previousCaret);
                }
                const int window = m_caretMoved ? kCaretMoveWindowUnits : kCaretWindowUnits;
                std::vector<TextRange> pieces;
                for (const int c : carets) {
                    if (c < paragraph.location || c > paragraph.end()) {
                        continue;
                    }
                    // For a paragraph [0, 20000) and a window of 4096, caret 10000 gives 7952 to
                    // 12048. Near the end the window slides back and keeps its size: caret 19900
                    // gives 15904 to 20000. Near the start it shrinks: caret 100 gives 0 to 2148.
                    const int windowEnd = std::clamp(c + window / 2, at, end);
                    const int windowStart = std::max(at, windowEnd - window);
                    // A window that begins where the stretch begins keeps that start, as looking
                    // for a space from there could leave out the first word.
                    const int from = windowStart > at ? pieceBoundary(text, windowStart, end) : at;
                    const int to = pieceBoundary(text, windowEnd, end);
                    pieces.push_back({from, to - from});
                }
                // A move whose every revealed or hidden token is restyled
                // here changes nothing else of the paragraph: its text and
                // parse stand.
                bool restyledAllChanges = m_caretMoved;
                if (m_caretMoved) {
                    const MarkdownTokenList& tokens = *m_c.m_parsed.current().tokens;
                    for (const QSet<int>* set : {&m_c.m_active, &m_c.m_previousActive}) {
                        for (const int index : *set) {
                            const QSet<int>& other = set == &m_c.m_active ? m_c.m_previousActive : m_c.m_active;
                            if (other.contains(index) || index < 0 || index >= int(tokens.size())) {
                                continue;
                            }
                            const TextRange token = tokens[size_t(index)].range;
                            if (token.end() <= at || token.location >= end) {
                                continue;
                            }
                            const TextRange piece = tokenPiece(text, token, at, end);
                            // A token that crosses the edge of this stretch, or whose piece is
                            // longer than 4096 units, is not styled here, so the paragraph goes to
                            // slicing after all.
                            if (token.location >= at && token.end() <= end && piece.length <= kCaretWindowUnits) {
                                pieces.push_back(piece);
                            } else {
                                restyledAllChanges = false;
                            }
                        }
                    }
                }
                // `keep` joins a range only to the last one, so the pieces must come in order and
                // without overlap. [100, 600) and [500, 900) are passed as 100 to 600 and 600 to
                // 900, and end as one range of length 800.
                std::sort(pieces.begin(), pieces.end(),
                          [](TextRange a, TextRange b) { return a.location < b.location; });
                int piecesEnd = at;
                for (const TextRange& piece : pieces) {
                    keep(std::max(piece.location, piecesEnd), piece.end());
                    piecesEnd = std::max(piecesEnd, piece.end());
                }
                // The whole stretch is queued, including the pieces just kept. After an edit this
                // is always so, because the flag starts out false unless the caret only moved.
                if (!restyledAllChanges) {
                    defer({at, end - at});
                }
            }
            at = end;
        }
    }
    return now;
}

// In "see [a](b) now" the token {4, 6} gives {4, 7}: a space already stands before it, and the
// space after it is taken in. Each side is searched for at most 512 units and stays within [from,
// to].
TextRange MarkdownRestyler::tokenPiece(const QString& text, TextRange token, int from, int to) const
{
    int start = std::clamp(token.location, from, to);
    const int furthest = std::max(from, start - kFurthestPieceBoundary);
    while (start > furthest && text.at(start - 1) != u' ' && text.at(start - 1) != u'\t') {
        --start;
    }
    // The start moves back to take in the whole pair, so the piece still covers the token.
    if (start > from && start < to && text.at(start).isLowSurrogate()) {
        --start;
    }
    const int end = pieceBoundary(text, std::clamp(token.end(), start, to), to);
    return {start, end - start};
}

void MarkdownRestyler::restyleAfterCaretMove(const std::vector<TextRange>& ranges)
{
    m_caretMoved = true;
    restyle(ranges);
    m_caretMoved = false;
}

// Does nothing in raw source mode or while the note is being prepared. Otherwise it runs in a
// fixed order: add what depends on the width, cut long paragraphs, plan, then apply.
void MarkdownRestyler::restyle(const std::vector<TextRange>& rangesIn)
{
    if (m_c.m_configuration.rawSourceMode || m_c.m_preparing) {
        return;
    }
    const QString& text = m_c.m_shadowText;
    const ParsedMarkdown& parsed = m_c.parsedDocument(text);
    std::vector<TextRange> ranges = rangesIn;
    const int width = m_c.m_edit->viewport()->width();
    if (width != m_c.m_styledWidth) {
        // What was drawn for another width is drawn again, whole: more than
        // what a caret move changed.
        m_caretMoved = false;
        m_c.m_styledWidth = width;
        const std::vector<TextRange> more = widthDependentRanges(text, parsed);
        ranges.insert(ranges.end(), more.begin(), more.end());
    }
    // Done after the width's ranges are added, so that these are cut as well.
    ranges = deferringLongParagraphs(text, ranges);
    MarkdownStyler::Request request;
    request.text = text;
    request.ranges = ranges;
    request.body = m_c.m_body;
    request.caret = m_c.m_editable ? m_c.selection().location : -1;
    request.activeTokenIndices = m_c.m_active;
    // The callback holds a guarded pointer and answers with no id once the coordinator is gone.
    QPointer<MarkdownEditorCoordinator> self(&m_c);
    request.wikiLinkId = [self](TextRange range) -> std::optional<QString> {
        return self ? self->wikiLinkId(range) : std::nullopt;
    };
    request.tokens = parsed.tokens;
    request.configuration = &m_c.m_configuration;
    const double margin = m_c.m_edit->document()->documentMargin();
    // A view 800 wide with a margin of 4 leaves 792 for the text.
    request.layout = MarkdownStyler::LayoutMetrics{width - 2 * margin, 0, double(width), margin};
    request.appearance = m_c.m_edit->appearance();
    request.devicePixelRatio = m_c.m_edit->devicePixelRatioF();
    request.imageCache = &m_c.m_imageCache;
    const RestylePlan plan = MarkdownStyler::plan(request);
    m_c.m_writing = true;
    m_c.m_applier.apply(plan, {m_c.m_body.font, m_c.m_body.paragraph, m_c.m_configuration.theme.bodyText, true},
                        m_c.m_configuration.theme, m_c.m_edit->appearance());
    m_c.m_writing = false;
    ++m_c.m_restyleCount;
    m_c.m_lastRestyledBlocks = m_c.m_applier.lastTouchedBlocks();
    m_c.m_edit->scheduleWideTableOverlayUpdate();
}

// Computing the active tokens parses the text if needed, and must come first. Unlike `textPass`,
// this leaves the previous active set alone.
void MarkdownRestyler::reparseAndRestyle(const std::vector<TextRange>& ranges)
{
    computeActive(m_c.m_shadowText, m_c.selection());
    restyle(ranges);
}

void MarkdownRestyler::textPass()
{
    if (m_c.m_preparing) {
        m_c.m_pendingEditedRange.reset();
        return;
    }
    if (m_c.m_sliceFrom >= 0 && m_c.m_pendingEditedRange && m_c.m_pendingEditedRange->location >= 0) {
        // What moved under the slicer is styled again rather than skipped.
        m_c.m_sliceFrom = std::min(m_c.m_sliceFrom, m_c.m_pendingEditedRange->location);
    }
    if (m_c.m_sliceFrom >= 0) {
        // Text inserted before the end of the slicing moves that end.
        const int length = int(m_c.m_shadowText.size());
        // Any growth counts, wherever it happened: an end at 20000 becomes 20005 when the text
        // grows by 5. A deletion leaves the end where it was.
        if (m_c.m_sliceUntil >= 0) {
            m_c.m_sliceUntil += std::max(0, length - m_c.m_sliceTextLength);
        }
        m_c.m_sliceTextLength = length;
    }
    if (m_c.m_configuration.rawSourceMode) {
        if (m_c.m_edit->preeditText().isEmpty()) {
            m_c.syncStoredText();
        }
        m_c.m_pendingEditedRange.reset();
        return;
    }
    // A copy that shares its data, so text and length stay the same throughout this pass.
    const QString text = m_c.m_shadowText;
    const int length = int(text.size());
    const int caret = std::min(m_c.selection().location, length);
    if (!m_c.m_edit->preeditText().isEmpty()) {
        // What the input method has committed is the user's text already;
        // the composing text is not part of the shadow text.
        m_c.syncStoredText();
        // The pending edited range and active set are kept, so the first pass after composing ends
        // still restyles what was edited.
        return;
    }
    // Set before restyling, so a long paragraph gets one window after an edit and not a second one
    // at the old caret, unless the caret had to be clamped to the text.
    m_c.m_previousCaret = caret;
    m_c.syncStoredText();

    const TextRange current = utf16::paragraphRange(text, {caret, 0});
    const TextRange previous =
        current.location >= 1 ? utf16::paragraphRange(text, {current.location - 1, 0}) : kNoParagraph;
    const TextRange next = current.end() < length ? utf16::paragraphRange(text, {current.end(), 0}) : kNoParagraph;
    const TextRange edited = m_c.m_pendingEditedRange.value_or(TextRange{caret, 0});
    m_c.m_pendingEditedRange.reset();
    std::vector<TextRange> ranges{previous, current, next};
    // With no edit on record, or one with a negative location, the caret stands in for it.
    const TextRange editedOrCaret = edited.location < 0 ? TextRange{caret, 0} : edited;
    // An edit inside the caret's paragraph (a key typed) has it already: a
    // paragraph of megabytes is not walked again.
    const bool insideCurrent = editedOrCaret.location >= current.location && editedOrCaret.end() <= current.end() &&
                               editedOrCaret.location < length && (current.length > 0 || editedOrCaret.length == 0);
    if (!insideCurrent) {
        for (const TextRange& r : paragraphRanges(text, editedOrCaret)) {
            ranges.push_back(r);
        }
    }
    // A note too large to style shows no code blocks: a fence typed into it
    // restyles nothing, and its fences are not counted again on every key.
    const int fences = isTooLargeToStyle(text) ? m_c.m_previousFenceCount : m_c.fenceCount(text);
    const bool fencesChanged = fences != m_c.m_previousFenceCount;
    m_c.m_previousFenceCount = fences;

    const ParsedMarkdown& parsed = m_c.parsedDocument(text);
    // A set saved for this edit takes precedence over the one left by the last pass.
    const QSet<int> before = m_c.m_pendingPreEditActive.value_or(m_c.m_previousActive);
    m_c.m_pendingPreEditActive.reset();
    computeActive(text, {caret, 0});
    MarkdownSelectionPass(m_c).updateSpellingSuppression(caret);
    // A fence opened or closed can turn everything after it into code or back, so the whole text
    // replaces the ranges gathered so far.
    if (fencesChanged) {
        ranges = {{0, length}};
    }
    // Paragraphs with formulas or image embeds are restyled on every pass that gets here, changed
    // or not.
    for (const MarkdownTokens* list : {&parsed.inlineLatexTokens, &parsed.blockLatexTokens, &parsed.imageEmbedTokens}) {
        for (const MarkdownToken& token : *list) {
            ranges.push_back(utf16::paragraphRange(text, token.range));
        }
    }
    for (const TextRange& r : activeChangeRanges(text, m_c.m_active, before)) {
        ranges.push_back(r);
    }
    restyle(ranges);
    // Becomes the set the next edit is compared with, so it is stored only after this pass has
    // used the old one.
    m_c.m_previousActive = m_c.m_active;
}

} // namespace velm
