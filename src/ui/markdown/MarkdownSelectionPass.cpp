/*
 * Brings the editor's state in line with the current selection: which markdown tokens are active,
 * whether spelling is suppressed, what is restyled, and which link or image embed is reported to
 * listeners. One pass reads the shadow text and its parse, recomputes the active tokens, may
 * rename a link the caret has left, restyles if something relevant changed, and then publishes the
 * inline selection. All state lives in the coordinator behind m_c; the previous caret and active
 * set stored there by one pass are what the next one compares against. A pass that renames a link
 * or meets an anchor stops early and leaves those two as they were.
 */
#include "ui/markdown/MarkdownSelectionPass.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownRestyler.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"

#include "velmomarkdown/CaretQueries.h"
#include "velmomarkdown/InlineSelection.h"
#include "velmomarkdown/Utf16Text.h"

#include <QRegularExpression>
#include <QTextCursor>

#include <algorithm>
#include <utility>

namespace velm {

using namespace velmomarkdown;

void MarkdownSelectionPass::clearInlineSelection()
{
    // The wiki link signal goes out only on a real change, while the empty inline selection below
    // is sent on every call.
    if (m_c.m_wikiLinkActive) {
        m_c.m_wikiLinkActive = false;
        emit m_c.wikiLinkActiveChanged(false);
    }
    m_c.m_imageEmbedActive = false;
    emit m_c.inlineSelectionChanged(std::nullopt);
}

// The order matters: the active tokens are computed before the link, restyle and inline selection
// steps that read them, and the previous caret and active set are overwritten last because the
// restyle ranges still need the old values.
void MarkdownSelectionPass::run()
{
    // Runs ahead of the early return, so mentions are refreshed in raw source mode and during
    // preparation too.
    m_c.m_mentions->refresh(m_c.m_configuration.mention.colorsByName);
    if (m_c.m_configuration.rawSourceMode || m_c.m_preparing) {
        return;
    }
    const TextRange sel = m_c.selection();
    const QString& text = m_c.m_shadowText;
    const int length = int(text.size());
    const MarkdownTextEdit::InputKind kind = m_c.m_edit->lastInputKind();
    const bool fromKey = kind == MarkdownTextEdit::InputKind::keyDown;
    const bool dragging = kind == MarkdownTextEdit::InputKind::mouseDrag;
    if (!fromKey && sel.location < length) {
        QTextCursor probe(m_c.m_edit->document());
        // A cursor reports the format of the character before it, so the probe stands one past the
        // selection start to read the character at that start. With the caret at 7 it is placed at
        // 8 and reads character 7.
        probe.setPosition(std::min(sel.location + 1, length));
        if (probe.charFormat().isAnchor()) {
            clearInlineSelection();
            return;
        }
    }
    // Copied before computeActive replaces the set; both the links left behind and the need for a
    // restyle are found by comparing with it.
    const QSet<int> old = m_c.m_active;
    MarkdownRestyler(m_c).computeActive(text, sel);
    const ParsedMarkdown& parsed = m_c.m_parsed.current();

    // Leaving a wiki link shows its note's current name.
    if (sel.length == 0 && !dragging && !m_c.m_programmatic && m_c.m_edit->preeditText().isEmpty()) {
        QList<int> left;
        for (const int index : old) {
            if (!m_c.m_active.contains(index)) {
                left.push_back(index);
            }
        }
        // A QSet has no defined iteration order; sorting makes the link nearest the start of the
        // token list the first one tried.
        std::sort(left.begin(), left.end());
        for (const int index : left) {
            // These indices come from the earlier active set, and the current token list may be
            // shorter.
            if (index >= int(parsed.tokens->size())) {
                continue;
            }
            const MarkdownToken token = (*parsed.tokens)[size_t(index)];
            if (token.kind != MarkdownTokenKind::wikiLink && token.kind != MarkdownTokenKind::imageEmbed) {
                continue;
            }
            // True ends the pass: the rename was made through an edit, so the parse and selection
            // read above no longer describe the text.
            if (refreshLinkName(token, sel.location)) {
                clearInlineSelection();
                return;
            }
        }
    }

    updateSpellingSuppression(sel.location);
    // Found only for a restyle: a caret in a paragraph of megabytes would
    // have it found on every key.
    const auto restyledRanges = [&] {
        std::vector<TextRange> ranges{utf16::paragraphRange(text, {std::min(sel.location, length), 0})};
        // An empty paragraph range, such as that of a caret after the final line break, gives
        // nothing to style, so the paragraph holding the unit before the caret is added.
        if (ranges.front().length == 0 && sel.location > 0) {
            ranges.push_back(utf16::paragraphRange(text, {sel.location - 1, 0}));
        }
        // The old caret may lie past the end of a text that has since become shorter, hence the
        // clamp.
        if (m_c.m_previousCaret && *m_c.m_previousCaret != sel.location) {
            ranges.push_back(utf16::paragraphRange(text, {std::min(length, *m_c.m_previousCaret), 0}));
        }
        // Paragraphs with formulas or image embeds are included wherever they are in the note, not
        // just near the caret.
        for (const MarkdownTokens* list :
             {&parsed.inlineLatexTokens, &parsed.blockLatexTokens, &parsed.imageEmbedTokens}) {
            for (const MarkdownToken& token : *list) {
                ranges.push_back(utf16::paragraphRange(text, token.range));
            }
        }
        for (const TextRange& r : MarkdownRestyler(m_c).activeChangeRanges(text, m_c.m_active, m_c.m_previousActive)) {
            ranges.push_back(r);
        }
        return ranges;
    };
    bool featuresChanged = false;
    {
        const auto at = [&](std::optional<int> caret, auto query) {
            return caret ? query(*caret, QStringView(text)) : std::optional<TextRange>();
        };
        // Moving from plain text onto a task checkbox compares no range with a range and counts as
        // a change; moving within the same checkbox compares equal ranges and does not. Without a
        // previous caret the old side is empty.
        featuresChanged = at(m_c.m_previousCaret, CaretQueries::taskCheckboxRange) !=
                              at(sel.location, CaretQueries::taskCheckboxRange) ||
                          at(m_c.m_previousCaret, CaretQueries::thematicBreakLineRange) !=
                              at(sel.location, CaretQueries::thematicBreakLineRange);
    }
    // A pending edit suppresses the restyle here and also cancels one owed to a drag. A drag only
    // records that a restyle is due, and the first later pass without a drag or pending edit
    // carries it out.
    bool editPending = m_c.m_pendingEditedRange.has_value();
    if (editPending) {
        m_c.m_needsRestyleAfterDrag = false;
    } else if (dragging) {
        m_c.m_needsRestyleAfterDrag = true;
    } else if (m_c.m_active != old || featuresChanged || m_c.m_needsRestyleAfterDrag) {
        // After a drag the styling shown is that of where the drag began,
        // not of the caret before this pass.
        if (std::exchange(m_c.m_needsRestyleAfterDrag, false)) {
            m_c.restyle(restyledRanges());
        } else {
            MarkdownRestyler(m_c).restyleAfterCaretMove(restyledRanges());
        }
    }
    if (!editPending && !dragging && sel.length == 0 &&
        (kind == MarkdownTextEdit::InputKind::mouseDown || kind == MarkdownTextEdit::InputKind::mouseUp)) {
        for (const int index : m_c.m_active) {
            // Only a token that has just become active is selected whole; a further click inside
            // it leaves a plain caret in the source.
            if (m_c.m_previousActive.contains(index)) {
                continue;
            }
            const MarkdownToken& token = (*parsed.tokens)[size_t(index)];
            if ((token.kind == MarkdownTokenKind::blockLatex || token.kind == MarkdownTokenKind::inlineLatex ||
                 token.kind == MarkdownTokenKind::imageEmbed) &&
                token.range.length > 0) {
                // Stored here because this path returns before the assignments at the end of the
                // pass.
                m_c.m_previousActive = m_c.m_active;
                m_c.m_previousCaret = sel.location;
                // A click on a rendered object selects its source whole.
                m_c.setSelection(token.range);
                return;
            }
        }
    }
    updateInlineSelection(sel.location, fromKey);
    m_c.m_previousActive = m_c.m_active;
    m_c.m_previousCaret = sel.location;
}

// The first token found around the caret decides. Code and inline formulas include their end
// position, links and embeds do not: for a range of 10 to 15, a caret at 15 suppresses spelling in
// inline code but not in a link.
void MarkdownSelectionPass::updateSpellingSuppression(int caret)
{
    const ParsedMarkdown& parsed = m_c.parsedDocument(m_c.m_shadowText);
    bool suppressed = false;
    for (auto it = parsed.tokens->begin(), last = parsed.tokens->end(); it != last; ++it) {
        const TextRange range = it.range();
        const int start = range.location;
        const int end = range.end();
        switch (it.kind()) {
        case MarkdownTokenKind::codeBlock:
        case MarkdownTokenKind::inlineCode:
        case MarkdownTokenKind::inlineLatex: suppressed = start <= caret && caret <= end; break;
        case MarkdownTokenKind::link:
        case MarkdownTokenKind::wikiLink:
        case MarkdownTokenKind::imageEmbed: suppressed = start <= caret && caret < end; break;
        default: break;
        }
        if (suppressed) {
            break;
        }
    }
    if (m_c.m_spellingSuppressed != suppressed) {
        m_c.m_spellingSuppressed = suppressed;
        emit m_c.spellingSuppressedChanged(suppressed);
    }
}

// Replaces the link's shown text with the resolver's title for its note. Returns false without
// touching anything if the caret is still in the content, the link has no id, or the title is
// missing, unusable or already shown.
bool MarkdownSelectionPass::refreshLinkName(const MarkdownToken& token, int caret)
{
    const TextRange content = token.contentRange;
    if (m_c.m_programmatic || content.location < 0 || content.length < 1 || content.end() > m_c.m_shadowText.size() ||
        (content.location <= caret && caret < content.end())) {
        return false;
    }
    const std::optional<QString> attribute = m_c.nodeLinkIdAt(content.location);
    if (!attribute || attribute->isEmpty()) {
        return false;
    }
    // The attribute may carry more after a bar; only the part before the first one identifies the
    // note, but the whole attribute is kept for the renamed link.
    const QString nodeId = attribute->section(u'|', 0, 0);
    const auto resolver = m_c.m_configuration.services.wikiLinks;
    const std::optional<QString> name = resolver ? resolver->title(nodeId) : std::nullopt;
    // Brackets, bars and line breaks have a meaning in wiki link syntax, so a title holding one
    // would change how the link parses.
    static const QRegularExpression unsafe(QStringLiteral("[|\\[\\]\\r\\n]"));
    if (!name || name->isEmpty() || name->contains(unsafe) ||
        *name == m_c.m_shadowText.mid(content.location, content.length)) {
        return false;
    }
    const int delta = int(name->size()) - content.length;
    // The renamed link keeps its hidden id: the stored form reads it from here.
    m_c.m_links.insert({token.range.location, token.range.length + delta}, {*attribute, {}});
    // A caret at or past the end of the content moves with the text. If content 12 to 17 gets a
    // name of 7 units, delta is 2 and a caret at 20 goes to 22; one before the content stays.
    const int moved = caret >= content.end() ? caret + delta : caret;
    return m_c.programmaticEdit(content, *name, {std::clamp(moved, 0, int(m_c.m_shadowText.size()) + delta), 0},
                                QStringLiteral("Update Link Name"));
}

// An active image embed outside code takes precedence over a wiki link. The state is filled only
// after a key press, so a click publishes an empty one, while the embed flag is set either way.
void MarkdownSelectionPass::updateInlineSelection(int caret, bool fromKey)
{
    const ParsedMarkdown& parsed = m_c.m_parsed.current();
    std::optional<MarkdownToken> found;
    InlineSelectionKind kind = InlineSelectionKind::wikiLink;
    bool embedOutsideCode = false;
    for (const int index : m_c.m_active) {
        const MarkdownToken& token = (*parsed.tokens)[size_t(index)];
        if (token.kind == MarkdownTokenKind::imageEmbed &&
            !TokenQueries::rangeIsInsideTokens(token.range.location, token.range.length, parsed.codeTokens)) {
            found = token;
            kind = InlineSelectionKind::imageEmbed;
            embedOutsideCode = true;
        }
    }
    if (!found) {
        for (const MarkdownToken& token : parsed.wikiLinkTokens) {
            // The caret must be between the double brackets: for a link from 10 to 18, positions
            // 12 to 16 count.
            if (token.range.location + 2 <= caret && caret <= token.range.end() - 2) {
                if (!TokenQueries::rangeIsInsideTokens(token.range.location, token.range.length, parsed.codeTokens)) {
                    found = token;
                }
                break;
            }
        }
    }
    std::optional<InlineSelectionState> state;
    if (found && fromKey) {
        TextRange display = found->range;
        // The display range runs from the first marker's start to the last marker's end, so it
        // takes in the markers and what they enclose.
        if (!found->markerRanges.empty()) {
            const int start = found->markerRanges[0].location;
            display = {start, found->markerRanges[found->markerRanges.size() - 1].end() - start};
        }
        // A wiki link was already matched against the caret above; an embed was found through the
        // active set and still needs the check.
        const bool inside =
            kind == InlineSelectionKind::wikiLink || InlineSelection::caretIsInside(kind, display, caret);
        const QRectF rect = m_c.m_edit->rangeRect(display.location, display.length);
        if (inside && !rect.isEmpty()) {
            WikiLinkSelection selection;
            selection.displayRange = display;
            if (kind == InlineSelectionKind::imageEmbed) {
                const auto id = m_c.wikiLinkId(found->range);
                selection.placeholder = InlineSelection::embedPlaceholder(
                    m_c.m_shadowText.mid(found->contentRange.location, found->contentRange.length), id);
            } else {
                selection.placeholder = m_c.m_shadowText.mid(display.location, display.length);
                const auto it = m_c.m_links.constFind({display.location, display.length});
                // Without an entry for exactly this range, the storage range keeps its default.
                if (it != m_c.m_links.constEnd()) {
                    selection.storageRange = it->storageRange;
                }
            }
            state = InlineSelectionState{kind, selection};
            emit m_c.caretRectChanged(rect);
        }
    }
    const bool wikiActive = state && state->kind == InlineSelectionKind::wikiLink;
    m_c.m_imageEmbedActive = embedOutsideCode;
    if (wikiActive != m_c.m_wikiLinkActive) {
        m_c.m_wikiLinkActive = wikiActive;
        emit m_c.wikiLinkActiveChanged(wikiActive);
    }
    emit m_c.inlineSelectionChanged(state);
}

} // namespace velm
