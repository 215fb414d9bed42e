#include "ui/markdown/MarkdownRunApplier.h"

#include "ui/markdown/JoinedLines.h"
#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownTextFormats.h"

#include "velmomarkdown/EditorFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <optional>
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

QTextBlockFormat fittedToBlock(const QTextBlock& block, QTextBlockFormat format, bool fixesDirection)
{
    const QString text = block.text();
    if (fixesDirection) {
        format.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    }
    // Qt gives every laid-out paragraph its own copy of its tab stops: in a
    // note of many short lines they outweighed the text. Only a paragraph
    // holding a tab is drawn any differently with them.
    if (!text.contains(u'\t')) {
        format.clearProperty(QTextFormat::TabPositions);
    }
    return format;
}

// A long paragraph keeps its shaped glyphs once laid out: Qt shapes the
// lines it draws again on every paint, and hidden markers put most of a
// paragraph of links on screen at once. Without them, drawing the caret
// (every blink) and finding its place analyse the whole paragraph again: a
// megabyte paragraph held every paint for tens of milliseconds. The glyphs
// kept take no more than the layout itself needed at its peak.
void keepGlyphsOfLongBlock(const QTextBlock& block)
{
    constexpr int kLeastKeptBlockUnits = 8192;
    if (block.length() > kLeastKeptBlockUnits) {
        if (QTextLayout* layout = block.layout()) {
            layout->setCacheEnabled(true);
        }
    }
}

bool sameFormat(const QTextFormat& wanted, QTextFormat actual)
{
    // Writing keeps the object a character stands for: not a difference.
    if (actual.objectIndex() != -1) {
        actual.clearProperty(QTextFormat::ObjectIndex);
    }
    return wanted == actual;
}

// The character formats of `range` as the document holds them, piece by
// piece in order: its fragments and the paragraph separators between them
// (a separator's format is the next block's character format).
void forEachHeldFormat(const QTextDocument& document, TextRange range,
                       const std::function<void(int start, int end, const QTextCharFormat& format)>& fn)
{
    if (range.length <= 0) {
        return;
    }
    for (QTextBlock block = document.findBlock(range.location); block.isValid() && block.position() < range.end();
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= range.end()) {
                break;
            }
            const int start = std::max(fragment.position(), range.location);
            const int end = std::min(fragment.position() + fragment.length(), range.end());
            if (start < end) {
                fn(start, end, fragment.charFormat());
            }
        }
        const int separator = block.position() + block.length() - 1;
        const QTextBlock next = block.next();
        if (next.isValid() && separator >= range.location && separator < range.end()) {
            fn(separator, separator + 1, next.charFormat());
        }
    }
}

// The formats a range ends with: the body's over all of it, then each run
// merged over its part, in order; kept as consecutive segments.
class FormatSegments {
public:
    FormatSegments(TextRange range, const QTextCharFormat& base) : m_end(range.end())
    {
        m_segments.emplace(range.location, base);
    }

    void merge(int start, int end, const QTextCharFormat& format)
    {
        split(start);
        split(end);
        for (auto it = m_segments.find(start); it != m_segments.end() && it->first < end; ++it) {
            it->second.merge(format);
        }
    }

    /// Every segment in [start, end) changed by `fn`.
    template <typename Fn> void adjust(int start, int end, Fn&& fn)
    {
        split(start);
        split(end);
        for (auto it = m_segments.find(start); it != m_segments.end() && it->first < end; ++it) {
            fn(it->second);
        }
    }

    const QTextCharFormat& at(int position) const { return std::prev(m_segments.upper_bound(position))->second; }

    /// Each segment that meets [start, end), cut to it.
    template <typename Fn> void forEachIn(int start, int end, Fn&& fn) const
    {
        for (auto it = std::prev(m_segments.upper_bound(start)); it != m_segments.end() && it->first < end; ++it) {
            const auto next = std::next(it);
            const int segmentEnd = next == m_segments.end() ? m_end : next->first;
            fn(std::max(start, it->first), std::min(end, segmentEnd), it->second);
        }
    }

private:
    void split(int at)
    {
        if (at >= m_end) {
            return;
        }
        const auto it = std::prev(m_segments.upper_bound(at));
        if (it->first != at) {
            m_segments.emplace_hint(std::next(it), at, it->second);
        }
    }

    std::map<int, QTextCharFormat> m_segments;
    int m_end;
};

// The character format of each run's attributes. A paragraph of links
// holds thousands of runs with a handful of different attributes (the label,
// the hidden markers, the body between): each distinct set is turned into a
// format once per restyle instead of once per run.
class RunFormats {
public:
    RunFormats(const MarkdownEditorTheme& theme, Appearance appearance) : m_theme(theme), m_appearance(appearance) {}

    const QTextCharFormat& of(const TextAttributes& attributes)
    {
        // The last few sets made: runs alternate between a few of them.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
            if (it->first == attributes) {
                return it->second;
            }
        }
        if (m_made.size() == kKept) {
            m_made.erase(m_made.begin());
        }
        QTextCharFormat format;
        MarkdownTextFormats::mergeCharacterAttributes(format, attributes, m_theme, m_appearance);
        m_made.emplace_back(attributes, std::move(format));
        return m_made.back().second;
    }

private:
    static constexpr size_t kKept = 8;
    const MarkdownEditorTheme& m_theme;
    Appearance m_appearance;
    std::vector<std::pair<TextAttributes, QTextCharFormat>> m_made;
};

// The characters of a paragraph, without its separator.
int unitsOf(const QTextBlock& block)
{
    return block.length() - 1;
}

bool holdsNoShaping(const QTextCharFormat& format)
{
    return (format.fontStyleStrategy() & QFont::PreferNoShaping) != 0;
}

// Whether Qt would draw `text` wrongly without shaping. Qt bypasses shaping
// for most scripts when asked, Arabic among them, and combining marks,
// joiners and emoji sequences need it too; only the scripts whose letters
// stand alone go without.
bool needsShaping(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x0300) {
            continue;
        }
        if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format) {
            return true;
        }
        switch (c.script()) {
        case QChar::Script_Common:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Bopomofo: continue;
        case QChar::Script_Hangul:
            // Composed syllables and compatibility letters; conjoining ones are shaped.
            if ((c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) || (c.unicode() >= 0x3130 && c.unicode() <= 0x318F)) {
                continue;
            }
            return true;
        default: return true;
        }
    }
    return false;
}

// Read through a cursor: walking the paragraph's fragments to `from` would
// visit every link of a paragraph of links for each small range.
bool needsShapingIn(QTextDocument& document, int from, int to)
{
    QTextCursor range(&document);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return needsShaping(range.selectedText());
}

// The probe of what the paragraph holds outside `range`: a cursor reports
// the format of the character before it. None when `range` covers it all.
std::optional<QTextCharFormat> heldOutside(QTextDocument& document, const QTextBlock& block, int start, int end)
{
    const int blockStart = block.position();
    const int blockEnd = blockStart + unitsOf(block);
    if (start <= blockStart && end >= blockEnd) {
        return std::nullopt;
    }
    QTextCursor probe(&document);
    probe.setPosition(start > blockStart ? start : end + 1);
    return probe.charFormat();
}

// Whether the characters of `block` are laid out without shaping once
// [start, end) of it is written. A paragraph's characters always share it,
// so what it holds outside tells whether that part needs shaping.
bool skipsShapingOf(QTextDocument& document, const QTextBlock& block, int start, int end)
{
    if (!MarkdownRunApplier::skipsShaping(unitsOf(block))) {
        return false;
    }
    const std::optional<QTextCharFormat> outside = heldOutside(document, block, start, end);
    if (outside && holdsNoShaping(*outside)) {
        return !needsShapingIn(document, start, end);
    }
    return !needsShapingIn(document, block.position(), block.position() + unitsOf(block));
}

// The paragraph's characters outside [start, end) written with `skips` where
// they hold the other: the paragraph crossed the length limit, or took or
// lost text that needs shaping.
void keepShapingOutside(QTextDocument& document, QTextCursor& cursor, const QTextBlock& block, int start, int end,
                        bool skips)
{
    const std::optional<QTextCharFormat> outside = heldOutside(document, block, start, end);
    if (!outside || holdsNoShaping(*outside) == skips) {
        return;
    }
    const int blockStart = block.position();
    const int blockEnd = blockStart + unitsOf(block);
    std::vector<std::pair<TextRange, QTextCharFormat>> flips;
    const auto collect = [&](TextRange piece) {
        forEachHeldFormat(document, piece, [&](int from, int to, const QTextCharFormat& held) {
            if (holdsNoShaping(held) != skips) {
                QTextCharFormat flipped = held;
                MarkdownRunApplier::setShaping(flipped, skips);
                flips.push_back({{from, to - from}, std::move(flipped)});
            }
        });
    };
    collect({blockStart, std::max(0, start - blockStart)});
    collect({end, std::max(0, blockEnd - end)});
    for (const auto& [piece, format] : flips) {
        cursor.setPosition(piece.location);
        cursor.setPosition(piece.end(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

bool holdsSpellingOff(const QTextFormat& format)
{
    const QVariant value = format.property(int(MarkdownProperty::spellingState));
    return value.typeId() == QMetaType::Int && value.toInt() == 0;
}

// `range` less the parts that `ranges` (sorted, apart) cover.
std::vector<TextRange> outside(TextRange range, const std::vector<TextRange>& ranges)
{
    std::vector<TextRange> pieces;
    int at = range.location;
    for (const TextRange& r : ranges) {
        if (r.end() <= at || r.location >= range.end()) {
            continue;
        }
        if (r.location > at) {
            pieces.push_back({at, r.location - at});
        }
        at = std::max(at, r.end());
    }
    if (at < range.end()) {
        pieces.push_back({at, range.end() - at});
    }
    return pieces;
}

} // namespace

void MarkdownRunApplier::setShaping(QTextCharFormat& format, bool skips)
{
    const QFont::StyleStrategy held = format.fontStyleStrategy();
    const int wanted = skips ? held | QFont::PreferNoShaping : held & ~QFont::PreferNoShaping;
    if (wanted != held) {
        format.setFontStyleStrategy(QFont::StyleStrategy(wanted));
    }
}

void MarkdownRunApplier::apply(const RestylePlan& plan, const Body& body, const MarkdownEditorTheme& theme,
                               Appearance appearance)
{
    m_lastTouchedBlocks = 0;
    if (!m_document || plan.dirtyRanges.empty()) {
        return;
    }
    QTextDocument& document = *m_document;
    // The lazy layout drops the lines of what changes and keeps the glyphs
    // it draws; asking blocks for their own layouts here would keep one for
    // every block styled. A document without a layout yet (one prepared on
    // a worker) has no lines to drop either.
    const bool lazy = LazyDocumentLayout::of(&document) != nullptr;
    const bool laidOut =
        !lazy && document.findChild<QAbstractTextDocumentLayout*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
    // The end position after the last unit cannot be selected.
    const int length = document.characterCount() - 1;
    QTextCharFormat base;
    MarkdownTextFormats::mergeCharacterAttributes(
        base, MarkdownStyler::baseAttributes(body.font, body.paragraph, body.color), theme, appearance);
    const QTextBlockFormat baseBlock = MarkdownTextFormats::blockFormat(body.paragraph);
    if (JoinedLines::holdsJoined(document)) {
        // Lines held in one block take one paragraph format: where one of
        // their own starts or ends among them, they go in blocks of their own.
        for (const AttributeRun& run : plan.runs) {
            if (run.attributes.paragraph && MarkdownTextFormats::blockFormat(*run.attributes.paragraph) != baseBlock) {
                JoinedLines::splitAcross(document, run.range);
            }
        }
    }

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
    // Ranges in one paragraph share its edit block: Qt lays a paragraph out
    // whole, once per edit block that changed it.
    std::vector<size_t> gaps;
    for (size_t i = 0; i + 1 < merged.size(); ++i) {
        if (document.findBlock(merged[i].end() - 1) != document.findBlock(merged[i + 1].location)) {
            gaps.push_back(i);
        }
    }
    std::vector<size_t> splits;
    if (gaps.size() > kMostEditBlocks - 1) {
        const auto gap = [&](size_t i) { return merged[i + 1].location - merged[i].end(); };
        std::partial_sort(gaps.begin(), gaps.begin() + (kMostEditBlocks - 1), gaps.end(),
                          [&](size_t a, size_t b) { return gap(a) > gap(b); });
        splits.assign(gaps.begin(), gaps.begin() + (kMostEditBlocks - 1));
    } else {
        splits = gaps;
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
        // each keystroke. Inside the dirty ranges the runs say it again.
        for (const TextRange& excludedRange : plan.spellingExcluded) {
            const TextRange excluded = clamped(excludedRange, length);
            if (excluded.length <= 0 || !meetsBlock(excluded)) {
                continue;
            }
            for (const TextRange& piece : outside(excluded, ranges)) {
                std::vector<TextRange> missing;
                forEachHeldFormat(document, piece, [&](int start, int end, const QTextCharFormat& held) {
                    if (!holdsSpellingOff(held)) {
                        missing.push_back({start, end - start});
                    }
                });
                for (const TextRange& m : missing) {
                    cursor.setPosition(m.location);
                    cursor.setPosition(m.end(), QTextCursor::KeepAnchor);
                    QTextCharFormat spelling;
                    MarkdownFormat::set(spelling, MarkdownProperty::spellingState, 0);
                    cursor.mergeCharFormat(spelling);
                }
            }
        }
        for (const TextRange& r : ranges) {
            // What the range should hold, worked out apart from the document:
            // writing it run by run costs a format merge per run and
            // character piece, and lays the paragraph out again even where
            // nothing changed.
            std::map<int, QTextBlockFormat> blockFormats;
            forEachBlock(document, r, [&](QTextBlock block) {
                if (!lazy) {
                    keepGlyphsOfLongBlock(block);
                }
                touched.insert(block.blockNumber());
                blockFormats[block.blockNumber()] = baseBlock;
            });
            FormatSegments segments(r, base);
            RunFormats runFormats(theme, appearance);
            for (const AttributeRun& run : plan.runs) {
                const int start = std::max(run.range.location, r.location);
                const int end = std::min(run.range.end(), r.end());
                if (end <= start) {
                    continue;
                }
                if (run.attributes.paragraph) {
                    const QTextBlockFormat format = MarkdownTextFormats::blockFormat(*run.attributes.paragraph);
                    forEachBlock(document, {start, end - start},
                                 [&](QTextBlock block) { blockFormats[block.blockNumber()] = format; });
                }
                QTextCharFormat format = runFormats.of(run.attributes);
                if (run.attributes.kern && !run.attributes.font) {
                    // The zero-width rule reads the font the characters have
                    // by now: the one a cursor after `start` reports.
                    const QTextBlock block = document.findBlock(start + 1);
                    const int probed = start + 1 == block.position() && block.length() > 1 ? start + 1 : start;
                    QFont font;
                    if (probed < r.end()) {
                        font = segments.at(probed).font();
                    } else {
                        QTextCursor probe(&document);
                        probe.setPosition(start + 1);
                        font = probe.charFormat().font();
                    }
                    const double points = EditorFonts::points(font);
                    const double kern = *run.attributes.kern;
                    format.setFontLetterSpacing(kern < 0 && points < MarkdownTextFormats::kZeroWidthFontPoints ? 0.0
                                                                                                               : kern);
                }
                if (format.propertyCount() == 0) {
                    continue;
                }
                segments.merge(start, end, format);
            }
            // Last, over what the runs set: a run's font brings its own strategy.
            forEachBlock(document, r, [&](QTextBlock block) {
                const int from = std::max(r.location, block.position());
                const int to = std::min(r.end(), block.position() + unitsOf(block));
                if (from >= to) {
                    return;
                }
                const bool skips = skipsShapingOf(document, block, from, to);
                segments.adjust(from, to, [skips](QTextCharFormat& format) { setShaping(format, skips); });
                keepShapingOutside(document, cursor, block, from, to, skips);
            });

            struct Write {
                int start;
                int end;
                const QTextCharFormat* format;
            };
            std::vector<Write> writes;
            forEachHeldFormat(document, r, [&](int start, int end, const QTextCharFormat& held) {
                segments.forEachIn(start, end, [&](int from, int to, const QTextCharFormat& wanted) {
                    if (sameFormat(wanted, held)) {
                        return;
                    }
                    if (!writes.empty() && writes.back().end == from && writes.back().format == &wanted) {
                        writes.back().end = to;
                    } else {
                        writes.push_back({from, to, &wanted});
                    }
                });
            });
            std::vector<std::pair<QTextBlock, QTextBlockFormat>> blockWrites;
            // Fitting a format to its block copies it: equal ones share one
            // copy while they wait, not one each for every line of the note.
            QTextBlockFormat lastWanted;
            for (auto& [number, format] : blockFormats) {
                const QTextBlock block = document.findBlockByNumber(number);
                QTextBlockFormat wanted = fittedToBlock(block, std::move(format), body.fixesDirection);
                if (wanted == lastWanted) {
                    wanted = lastWanted;
                } else {
                    lastWanted = wanted;
                }
                if (!sameFormat(wanted, block.blockFormat())) {
                    blockWrites.emplace_back(block, std::move(wanted));
                }
            }
            // A block written to is laid out again after the edit anyway;
            // without its old lines, each write no longer walks them all.
            const auto dropLayout = [laidOut](const QTextBlock& block) {
                if (!laidOut) {
                    return;
                }
                if (QTextLayout* layout = block.layout()) {
                    layout->clearLayout();
                }
            };
            for (const Write& w : writes) {
                forEachBlock(document, {w.start, w.end - w.start}, dropLayout);
            }
            for (const auto& [block, format] : blockWrites) {
                dropLayout(block);
                QTextCursor(block).setBlockFormat(format);
            }
            for (const Write& w : writes) {
                cursor.setPosition(w.start);
                cursor.setPosition(w.end, QTextCursor::KeepAnchor);
                cursor.setCharFormat(*w.format);
            }
        }
        cursor.endEditBlock();
    }
    m_lastTouchedBlocks = int(touched.size());
}

} // namespace velm
