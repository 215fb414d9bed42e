#include "ui/markdown/MarkdownRunApplier.h"

#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownTextFormats.h"

#include "velmomarkdown/EditorFonts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <numeric>
#include <set>

namespace velm {

using namespace velmomarkdown;

MarkdownRunApplier::MarkdownRunApplier(QTextDocument* document) : m_document(document)
{
    if (m_document) {
        m_document->setUndoRedoEnabled(false);
    }
}

namespace {

// Edit blocks one restyle writes at most.
constexpr size_t kMostEditBlocks = 4;

// Document positions: one per UTF-16 unit, a block separator where the
// text has its line break; the last block has no separator to select.
TextRange clamped(TextRange range, int documentLength)
{
    const int start = std::clamp(range.location, 0, documentLength);
    const int end = std::clamp(range.end(), start, documentLength);
    return {start, end - start};
}

void forEachBlock(QTextDocument& document, TextRange range, const std::function<void(QTextBlock)>& fn)
{
    QTextBlock block = document.findBlock(range.location);
    while (block.isValid() && block.position() < std::max(range.end(), range.location + 1)) {
        fn(block);
        block = block.next();
    }
}

void setBlockFormat(const QTextBlock& block, QTextBlockFormat format, bool fixesDirection)
{
    if (fixesDirection) {
        format.setLayoutDirection(block.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    }
    QTextCursor(block).setBlockFormat(format);
}

} // namespace

void MarkdownRunApplier::apply(const RestylePlan& plan, const Body& body, const MarkdownEditorTheme& theme,
                               Appearance appearance)
{
    m_lastTouchedBlocks = 0;
    if (!m_document || plan.dirtyRanges.empty()) {
        return;
    }
    QTextDocument& document = *m_document;
    // The end position after the last unit cannot be selected.
    const int length = document.characterCount() - 1;
    QTextCharFormat base;
    MarkdownTextFormats::mergeCharacterAttributes(
        base, MarkdownStyler::baseAttributes(body.font, body.paragraph, body.color), theme, appearance);
    const QTextBlockFormat baseBlock = MarkdownTextFormats::blockFormat(body.paragraph);

    // Qt lays out again everything between the first and the last change
    // of one edit block: paragraphs far apart (the caret's old and new one)
    // are written in edit blocks of their own.
    std::vector<TextRange> groups;
    for (const TextRange& dirty : plan.dirtyRanges) {
        const TextRange r = clamped(dirty, length);
        if (r.length > 0) {
            groups.push_back(r);
        }
    }
    std::sort(groups.begin(), groups.end(), [](TextRange a, TextRange b) { return a.location < b.location; });
    std::vector<TextRange> merged;
    for (const TextRange& r : groups) {
        if (!merged.empty() && r.location <= merged.back().end()) {
            const int end = std::max(merged.back().end(), r.end());
            merged.back().length = end - merged.back().location;
        } else {
            merged.push_back(r);
        }
    }
    // Each edit block moves every paragraph after it: many scattered ranges
    // (every formula of the note) share a few blocks, split at the widest gaps.
    std::vector<size_t> splits;
    if (merged.size() > kMostEditBlocks) {
        std::vector<size_t> gaps(merged.size() - 1);
        std::iota(gaps.begin(), gaps.end(), size_t(0));
        const auto gap = [&](size_t i) { return merged[i + 1].location - merged[i].end(); };
        std::partial_sort(gaps.begin(), gaps.begin() + (kMostEditBlocks - 1), gaps.end(),
                          [&](size_t a, size_t b) { return gap(a) > gap(b); });
        splits.assign(gaps.begin(), gaps.begin() + (kMostEditBlocks - 1));
    } else if (!merged.empty()) {
        splits.resize(merged.size() - 1);
        std::iota(splits.begin(), splits.end(), size_t(0));
    }
    std::sort(splits.begin(), splits.end());
    std::vector<std::vector<TextRange>> editBlocks(1);
    for (size_t i = 0; i < merged.size(); ++i) {
        editBlocks.back().push_back(merged[i]);
        if (std::binary_search(splits.begin(), splits.end(), i)) {
            editBlocks.emplace_back();
        }
    }
    QTextCursor cursor(&document);
    std::set<int> touched;
    for (const std::vector<TextRange>& ranges : editBlocks) {
        cursor.beginEditBlock();
        const auto meetsBlock = [&ranges](TextRange e) {
            return std::any_of(ranges.begin(), ranges.end(),
                               [e](TextRange r) { return e.location < r.end() && r.location < e.end(); });
        };
        // A spelling exclusion reaches past the dirty ranges, but only ranges
        // that meet one can have lost it: everything else kept its formats.
        // Writing the others again would lay out every formula and table on
        // each keystroke.
        for (const TextRange& excludedRange : plan.spellingExcluded) {
            const TextRange excluded = clamped(excludedRange, length);
            if (excluded.length > 0 && meetsBlock(excluded)) {
                cursor.setPosition(excluded.location);
                cursor.setPosition(excluded.end(), QTextCursor::KeepAnchor);
                QTextCharFormat spelling;
                MarkdownFormat::set(spelling, MarkdownProperty::spellingState, 0);
                cursor.mergeCharFormat(spelling);
            }
        }
        for (const TextRange& r : ranges) {
            forEachBlock(document, r, [&](QTextBlock block) {
                touched.insert(block.blockNumber());
                // The block is laid out again after the edit anyway; without its
                // old lines, each format change below no longer walks them all.
                if (QTextLayout* layout = block.layout()) {
                    layout->clearLayout();
                }
                setBlockFormat(block, baseBlock, body.fixesDirection);
            });
            cursor.setPosition(r.location);
            cursor.setPosition(r.end(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(base);
            for (const AttributeRun& run : plan.runs) {
                const int start = std::max(run.range.location, r.location);
                const int end = std::min(run.range.end(), r.end());
                if (end <= start) {
                    continue;
                }
                if (run.attributes.paragraph) {
                    const QTextBlockFormat format = MarkdownTextFormats::blockFormat(*run.attributes.paragraph);
                    forEachBlock(document, {start, end - start},
                                 [&](QTextBlock block) { setBlockFormat(block, format, body.fixesDirection); });
                }
                QTextCharFormat format;
                MarkdownTextFormats::mergeCharacterAttributes(format, run.attributes, theme, appearance);
                if (run.attributes.kern && !run.attributes.font) {
                    // The zero-width rule reads the font the characters already have.
                    QTextCursor probe(&document);
                    probe.setPosition(start + 1);
                    const double points = EditorFonts::points(probe.charFormat().font());
                    const double kern = *run.attributes.kern;
                    format.setFontLetterSpacing(kern < 0 && points < MarkdownTextFormats::kZeroWidthFontPoints ? 0.0
                                                                                                               : kern);
                }
                if (format.properties().isEmpty()) {
                    continue;
                }
                cursor.setPosition(start);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(format);
            }
        }
        cursor.endEditBlock();
    }
    m_lastTouchedBlocks = int(touched.size());
}

} // namespace velm
