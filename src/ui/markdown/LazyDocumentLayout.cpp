#include "ui/markdown/LazyDocumentLayout.h"

#include "ui/markdown/JoinedLines.h"

#include <QFontMetricsF>
#include <QMetaObject>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr qreal kUnit = 64.0;
// Changes touching no more blocks than this are laid out at once, as the
// user who makes them sees them; larger ones are estimated until shown.
constexpr int kEagerBlocks = 16;
// Up to this many blocks made of joined lines that were laid out are laid
// out at once too: the caret's block and its neighbours split.
constexpr int kEagerSplitBlocks = 4 * JoinedLines::kLinesPerBlock;
// Up to this many blocks changed in place are updated in the tree one by
// one; more are cheaper to sum again.
constexpr int kInPlaceBlocks = 1024;
// A line width for documents that do not wrap.
constexpr qreal kUnboundedWidth = 1e6;

// A held block's lines go, and the glyphs it kept for drawing with them:
// clearing its lines alone leaves those.
void letGo(QTextLayout& layout)
{
    if (layout.cacheEnabled()) {
        layout.setCacheEnabled(false);
        layout.beginLayout();
        layout.endLayout();
    }
    layout.clearLayout();
}

std::int32_t toUnits(qreal value)
{
    return std::int32_t(std::lround(value * kUnit));
}

qreal fromUnits(qint64 value)
{
    return qreal(value) / kUnit;
}

/// Above a line that follows a joined line's separator: the gap between the
/// two blocks of their own the lines stand for.
std::int32_t joinGapOf(const QTextBlockFormat& format, qreal scaling)
{
    return toUnits(std::max(format.topMargin(), format.bottomMargin()) * scaling);
}

} // namespace

LazyDocumentLayout::LazyDocumentLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document)
{
    // Nothing to lay out yet: setting it as the document's layout tells it
    // of the whole document.
}

LazyDocumentLayout::~LazyDocumentLayout()
{
    // Another layout that takes the document over would keep every block's glyphs.
    if (QTextDocument* doc = document()) {
        for (int n : m_held) {
            const QTextBlock block = doc->findBlockByNumber(n);
            if (block.isValid())
                letGo(*block.layout());
        }
    }
}

qreal LazyDocumentLayout::pageWidth() const
{
    return document()->pageSize().width();
}

LazyDocumentLayout::Page LazyDocumentLayout::pageNow() const
{
    const QTextDocument* doc = document();
    const QTextOption option = doc->defaultTextOption();
    return Page{doc->pageSize(),   doc->defaultFont(),       doc->documentMargin(),  doc->indentWidth(),
                option.wrapMode(), option.alignment(),       option.textDirection(), option.flags(),
                option.tabs(),     option.tabStopDistance(), paintDevice(),          scaling()};
}

qreal LazyDocumentLayout::scaling() const
{
    // Margins are in points of a 96 dpi screen, as in Qt's layout.
    const QPaintDevice* device = paintDevice();
    return device ? qreal(device->logicalDpiY()) / 96.0 : 1.0;
}

template <typename FormatAt>
const LazyDocumentLayout::FontEstimate& LazyDocumentLayout::fontEstimate(int charFormatIndex, FormatAt formatAt) const
{
    auto font = m_fonts.constFind(charFormatIndex);
    if (font == m_fonts.constEnd()) {
        const QFont resolved = formatAt().font().resolve(document()->defaultFont());
        const QFontMetricsF metrics = paintDevice() ? QFontMetricsF(resolved, paintDevice()) : QFontMetricsF(resolved);
        qreal charWidth = metrics.averageCharWidth();
        if (resolved.letterSpacingType() == QFont::AbsoluteSpacing)
            charWidth = std::max<qreal>(0, charWidth + resolved.letterSpacing());
        // As a laid-out line's height: its ascent and descent rounded up.
        const FontEstimate estimate{std::ceil(metrics.ascent() + metrics.descent()) + std::max<qreal>(0, metrics.leading()),
                                    charWidth};
        font = m_fonts.insert(charFormatIndex, estimate);
    }
    return *font;
}

LazyDocumentLayout::FormatEstimate LazyDocumentLayout::estimateFor(const QTextBlock& block) const
{
    // Reading a block's formats is most of what estimating it costs, and a
    // note of a few hundred thousand blocks holds a few formats.
    const quint64 key = (quint64(quint32(block.blockFormatIndex())) << 32) | quint32(block.charFormatIndex());
    if (const auto known = m_estimates.constFind(key); known != m_estimates.constEnd())
        return *known;
    const QTextBlockFormat format = block.blockFormat();
    const FontEstimate& font = fontEstimate(block.charFormatIndex(), [&block] { return block.charFormat(); });
    const qreal s = scaling();
    FormatEstimate e;
    e.topMargin = format.topMargin();
    e.bottomMargin = format.bottomMargin();
    e.step = toUnits(format.lineHeight(font.lineHeight, s));
    e.joinGap = joinGapOf(format, s);
    e.averageCharWidth = font.averageCharWidth;
    const qreal width = pageWidth();
    if (width > 0 && !format.nonBreakableLines()) {
        e.available = std::max<qreal>(0, width - 2 * document()->documentMargin() -
                                             (format.leftMargin() + format.rightMargin() + format.textIndent()) * s -
                                             format.indent() * document()->indentWidth());
    }
    m_estimates.insert(key, e);
    return e;
}

std::int32_t LazyDocumentLayout::gapAbove(const FormatEstimate& format, qreal previousBottomMargin, bool first) const
{
    // The first block's top margin is not applied, nor the last one's bottom
    // margin; between blocks the larger of the two margins is.
    if (first)
        return toUnits(document()->documentMargin());
    return toUnits(std::max(format.topMargin, previousBottomMargin) * scaling());
}

std::int32_t LazyDocumentLayout::estimateAdvance(const QTextBlock& block, const FormatEstimate& format) const
{
    // A text that fits a line at the block's own font is one line. Longer
    // ones count each character as wide as its own format's font makes it:
    // syntax the styler hides (a link's address) takes no room, and a
    // paragraph of links was estimated many times its height. Walking the
    // fragments of every short block would cost a note of 100,000 lines
    // tens of milliseconds.
    struct Run {
        qsizetype end = 0;
        qreal charWidth = 0;
    };
    QVarLengthArray<Run, 8> runs;
    bool walked = false;
    qsizetype run = 0;
    const auto widthOf = [&](qsizetype from, qsizetype to) {
        const qreal plain = qreal(to - from) * format.averageCharWidth;
        if (format.available <= 0 || plain <= format.available)
            return plain;
        if (!walked) {
            walked = true;
            // A fragment's position is a walk up the document's tree: its
            // length and format are not.
            qsizetype end = 0;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                end += fragment.length();
                runs.push_back({end, fontEstimate(fragment.charFormatIndex(), [&fragment] {
                                         return fragment.charFormat();
                                     }).averageCharWidth});
            }
        }
        // Spans come in order: the walk along the runs goes on from the last.
        while (run < runs.size() && runs[run].end <= from)
            ++run;
        qreal width = 0;
        for (qsizetype at = from, r = run; at < to && r < runs.size(); ++r) {
            const qsizetype end = std::min(to, runs[r].end);
            width += qreal(end - at) * runs[r].charWidth;
            at = end;
        }
        return width;
    };
    const auto linesOf = [&format](qreal textWidth) {
        return format.available > 0 && textWidth > format.available ? int(std::ceil(textWidth / format.available)) : 1;
    };
    if (!m_joined)
        return linesOf(widthOf(0, block.length() - 1)) * format.step;
    // Each joined line as the block of its own it stands for.
    const QString text = block.text();
    std::int32_t advance = 0;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(JoinedLines::kJoin); at >= 0; at = text.indexOf(JoinedLines::kJoin, start)) {
        advance += linesOf(widthOf(start, at)) * format.step + format.joinGap;
        start = at + 1;
    }
    return advance + linesOf(widthOf(start, text.size())) * format.step;
}

std::int32_t LazyDocumentLayout::layBlock(const QTextBlock& block, QTextLayout* layout) const
{
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    const qreal s = scaling();

    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setAlignment(QStyle::visualAlignment(direction, format.alignment()));
    const qreal width = pageWidth();
    const bool unbounded = width < 0;
    if (unbounded || format.nonBreakableLines())
        option.setWrapMode(QTextOption::ManualWrap);
    if (const QList<QTextOption::Tab> tabs = format.tabPositions(); !tabs.isEmpty())
        option.setTabs(tabs);
    layout->setTextOption(option);

    const std::int32_t margin = toUnits(document()->documentMargin());
    const std::int32_t indent = toUnits(format.indent() * document()->indentWidth());
    const std::int32_t left = toUnits(format.leftMargin() * s) + (direction == Qt::RightToLeft ? 0 : indent);
    const std::int32_t right = toUnits(format.rightMargin() * s) + (direction == Qt::RightToLeft ? indent : 0);
    const std::int32_t textIndent = toUnits(format.textIndent() * s);
    const std::int32_t lineWidth = toUnits(width) - 2 * margin - left - right;
    const int heightType = format.lineHeightType();

    // A line after a joined line's separator starts a paragraph, as the
    // block it stands for would: the gap between two such blocks above it.
    const QString text = m_joined ? block.text() : QString();
    const std::int32_t joinGap = joinGapOf(format, s);
    std::int32_t y = 0;
    bool first = true;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        if (!first && !text.isEmpty() && line.textStart() > 0 && text.at(line.textStart() - 1) == JoinedLines::kJoin) {
            first = true;
            y += joinGap;
        }
        const std::int32_t firstIndent = first ? textIndent : 0;
        line.setLineWidth(unbounded ? kUnboundedWidth : fromUnits(lineWidth - firstIndent));
        const std::int32_t x = direction == Qt::RightToLeft ? left : left + firstIndent;
        const qreal scriptHeight = line.height();
        // A proportional height is a truncated share of the line's own, as
        // Qt computes it in its text units.
        const qreal height = heightType == QTextBlockFormat::ProportionalHeight
                                 ? fromUnits(qint64(std::floor(toUnits(scriptHeight) * format.lineHeight() / 100.0)))
                                 : format.lineHeight(scriptHeight, s);
        qreal offset = 0;
        if (heightType == QTextBlockFormat::FixedHeight)
            // Four fifths of the height in whole text units, cut as Qt cuts them.
            offset = fromUnits(qint64(toUnits(height)) * 4 / 5) -
                     fromUnits(toUnits(line.ascent() + std::max<qreal>(line.leading(), 0)));
        else if (heightType == QTextBlockFormat::MinimumHeight)
            offset = height - scriptHeight;
        line.setPosition(QPointF(fromUnits(x), fromUnits(y) + offset));
        y += toUnits(height);
        first = false;
    }
    layout->endLayout();
    return y;
}

void LazyDocumentLayout::ensureLaidOut(const QTextBlock& block) const
{
    const int number = block.blockNumber();
    if (number < 0 || number >= int(m_metrics.size()))
        return;
    QTextLayout* layout = block.layout();
    if (m_state[number] != Held || layout->lineCount() == 0) {
        // Laid out for a paint, it is drawn next: from the glyphs shaped here.
        if (m_painting || m_drawing)
            layout->setCacheEnabled(true);
        setAdvance(number, layBlock(block, layout));
        hold(number);
    }
    const QPointF position = placeOf(number);
    if (layout->position() != position)
        layout->setPosition(position);
    // While drawing, the blocks are placed in order, the others at the end.
    if (!m_drawing)
        placeHeld();
}

QPointF LazyDocumentLayout::placeOf(int number) const
{
    return QPointF(fromUnits(toUnits(document()->documentMargin())), fromUnits(prefix(number) + m_metrics[number].gap));
}

std::unique_ptr<QTextLayout> LazyDocumentLayout::makeDrawingLayout(const QTextBlock& block) const
{
    // An empty block's line takes its height from the block's own format.
    QFont font = document()->defaultFont();
    if (block.length() == 1)
        font = block.charFormat().font().resolve(font);
    auto layout = std::make_unique<QTextLayout>(block.text(), font, paintDevice());
    layout->setFormats(block.textFormats());
    layout->setCacheEnabled(true);
    return layout;
}

QTextLayout* LazyDocumentLayout::drawingLayout(const QTextBlock& block) const
{
    const int number = block.blockNumber();
    // The block's own layout where it holds lines (the caret's block, with
    // any text being composed) or where inline objects need the document.
    if (m_state[number] == Held || block.text().contains(QChar::ObjectReplacementCharacter)) {
        // Qt drops a layout's glyphs after each draw: a screen of long
        // blocks held for the caret, a hit test or a bounding rectangle was
        // shaped again whole on every paint. Kept until the block is let go
        // or Qt drops them itself on a change of its text or formats.
        block.layout()->setCacheEnabled(true);
        ensureLaidOut(block);
        return block.layout();
    }
    std::unique_ptr<QTextLayout>& drawn = m_drawn[number];
    if (!drawn) {
        drawn = makeDrawingLayout(block);
        setAdvance(number, layBlock(block, drawn.get()));
    }
    drawn->setPosition(placeOf(number));
    return drawn.get();
}

bool LazyDocumentLayout::holdsLinesOf(const QTextBlock& block) const
{
    const int number = block.blockNumber();
    return number >= 0 && number < int(m_state.size()) && (m_state[number] == Held || m_drawn.count(number) > 0);
}

void LazyDocumentLayout::setAdvance(int number, std::int32_t advance) const
{
    Metrics& m = m_metrics[number];
    const qint64 delta = qint64(advance) - m.advance;
    m.advance = advance;
    if (m_state[number] == Estimated)
        m_state[number] = Measured;
    if (delta == 0)
        return;
    for (int i = number + 1; i <= int(m_metrics.size()); i += i & -i)
        m_tree[i] += delta;
    m_positionsStale = true;
    noteSizeChange();
}

void LazyDocumentLayout::placeHeld() const
{
    // Code that reads a block's lines may read its layout's position too.
    if (!m_positionsStale)
        return;
    m_positionsStale = false;
    const qreal x = fromUnits(toUnits(document()->documentMargin()));
    for (int n : m_held) {
        const QTextBlock block = document()->findBlockByNumber(n);
        if (block.isValid())
            block.layout()->setPosition(QPointF(x, fromUnits(prefix(n) + m_metrics[n].gap)));
    }
}

void LazyDocumentLayout::hold(int number) const
{
    if (m_state[number] == Held)
        return;
    m_state[number] = Held;
    m_held.push_back(number);
}

void LazyDocumentLayout::releaseFar(int first, int last) const
{
    const int low = first - kHeldMargin;
    const int high = last + kHeldMargin;
    auto far = std::stable_partition(m_held.begin(), m_held.end(), [&](int n) { return n >= low && n <= high; });
    for (auto it = far; it != m_held.end(); ++it) {
        const QTextBlock block = document()->findBlockByNumber(*it);
        if (block.isValid())
            letGo(*block.layout());
        m_state[*it] = Measured;
    }
    m_held.erase(far, m_held.end());
    for (auto it = m_drawn.begin(); it != m_drawn.end();) {
        if (it->first < low || it->first > high)
            it = m_drawn.erase(it);
        else
            ++it;
    }
}

void LazyDocumentLayout::noteSizeChange() const
{
    const QSizeF size = documentSize();
    if (size == m_lastSize)
        return;
    if (!m_drawing && !m_painting) {
        m_lastSize = size;
        emit const_cast<LazyDocumentLayout*>(this)->documentSizeChanged(size);
        return;
    }
    // The editor answers by moving its scroll bars, which must not happen
    // in the middle of a paint.
    if (m_sizeSignalQueued)
        return;
    m_sizeSignalQueued = true;
    QMetaObject::invokeMethod(
        const_cast<LazyDocumentLayout*>(this),
        [this] {
            m_sizeSignalQueued = false;
            noteSizeChange();
        },
        Qt::QueuedConnection);
}

qint64 LazyDocumentLayout::prefix(int count) const
{
    qint64 sum = 0;
    for (int i = std::min(count, int(m_metrics.size())); i > 0; i -= i & -i)
        sum += m_tree[i];
    return sum;
}

int LazyDocumentLayout::blockAt(qint64 y) const
{
    // The largest count of whole slots ending above y: a point on the border
    // of two blocks belongs to the upper one.
    const int n = int(m_metrics.size());
    int position = 0;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (position + step <= n && m_tree[position + step] < y) {
            position += step;
            y -= m_tree[position];
        }
    }
    return std::clamp(position, 0, std::max(0, n - 1));
}

void LazyDocumentLayout::rebuildTree(int from) const
{
    // Entries below the first changed block sum only unchanged slots; those
    // from it on are differences of running sums.
    const int n = int(m_metrics.size());
    m_tree.resize(n + 1);
    const int start = std::max(from, 0) + 1;
    if (start > n)
        return;
    const qint64 base = prefix(start - 1);
    std::vector<qint64> sums(std::size_t(n - start + 2));
    sums[0] = base;
    for (int i = start; i <= n; ++i)
        sums[std::size_t(i - start + 1)] =
            sums[std::size_t(i - start)] + m_metrics[i - 1].gap + m_metrics[i - 1].advance;
    for (int i = start; i <= n; ++i) {
        const int lower = i - (i & -i);
        const qint64 below = lower >= start - 1 ? sums[std::size_t(lower - start + 1)] : prefix(lower);
        m_tree[i] = sums[std::size_t(i - start + 1)] - below;
    }
}

qint64 LazyDocumentLayout::contentHeight() const
{
    return prefix(int(m_metrics.size())) + toUnits(document()->documentMargin());
}

int LazyDocumentLayout::measuredBlockCount() const
{
    return int(std::count_if(m_state.begin(), m_state.end(), [](State s) { return s != Estimated; }));
}

void LazyDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    // The whole document "changed" with nothing in it changed: a property of
    // the document's was set. Set to what it was (a text edit taking the
    // document sets its page size), nothing moves.
    const Page page = pageNow();
    const bool whole = from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount();
    if (whole && page == m_page && int(m_metrics.size()) == doc->blockCount() && !m_metrics.empty())
        return;
    m_page = page;
    m_joined = JoinedLines::holdsJoined(*doc);
    // Fonts, the page and the formats may have changed.
    m_fonts.clear();
    m_estimates.clear();
    const int oldCount = int(m_metrics.size());
    const int newCount = doc->blockCount();
    const int end = std::clamp(from + charsAdded, 0, doc->characterCount() - 1);
    int first = doc->findBlock(std::clamp(from, 0, doc->characterCount() - 1)).blockNumber();
    int last = doc->findBlock(end).blockNumber();
    int replaced = (last - first + 1) - (newCount - oldCount);
    if (first < 0 || last < first || replaced < 0 || first + replaced > oldCount) {
        first = 0;
        last = newCount - 1;
        replaced = oldCount;
    }

    // Lines of blocks in the changed range are stale; those after it move.
    const int delta = newCount - oldCount;
    // Where the changed blocks, and the one after whose gap they set, ended.
    const qint64 endBefore = delta == 0 ? prefix(std::min(last + 1, newCount - 1) + 1) : -1;
    std::vector<int> held;
    held.reserve(m_held.size());
    for (int n : m_held) {
        if (n < first) {
            held.push_back(n);
        } else if (n >= first + replaced) {
            held.push_back(n + delta);
        } else if (n <= last) {
            letGo(*doc->findBlockByNumber(n).layout());
        }
    }
    m_held = std::move(held);
    std::unordered_map<int, std::unique_ptr<QTextLayout>> drawn;
    for (auto& [n, layout] : m_drawn) {
        if (n < first)
            drawn.emplace(n, std::move(layout));
        else if (n >= first + replaced)
            drawn.emplace(n + delta, std::move(layout));
    }
    m_drawn = std::move(drawn);

    const int added = last - first + 1;
    // Joined lines split back into blocks of their own keep the heights they
    // were shown with: estimated again, the place of what follows would move.
    const bool wereMeasured = m_joined && replaced > 0 &&
                              std::none_of(m_state.begin() + first, m_state.begin() + first + replaced,
                                           [](State s) { return s == Estimated; });
    if (replaced == added) {
        std::fill_n(m_metrics.begin() + first, added, Metrics{});
        std::fill_n(m_state.begin() + first, added, Estimated);
    } else {
        m_metrics.erase(m_metrics.begin() + first, m_metrics.begin() + first + replaced);
        m_metrics.insert(m_metrics.begin() + first, std::size_t(added), Metrics{});
        m_state.erase(m_state.begin() + first, m_state.begin() + first + replaced);
        m_state.insert(m_state.begin() + first, std::size_t(added), Estimated);
    }

    // The block after the range takes its gap from the range's last block.
    const bool eager = added <= kEagerBlocks || (wereMeasured && added <= kEagerSplitBlocks);
    QTextBlock block = doc->findBlockByNumber(first);
    qreal previousBottom = block.previous().isValid() ? block.previous().blockFormat().bottomMargin() : 0.0;
    const int stop = std::min(last + 1, newCount - 1);
    for (int n = first; n <= stop && block.isValid(); ++n, block = block.next()) {
        const FormatEstimate format = estimateFor(block);
        m_metrics[n].gap = gapAbove(format, previousBottom, n == 0);
        if (n <= last) {
            if (eager) {
                // Laid out for drawing; the block's own layout is made when
                // the caret or a caller asks for it.
                std::unique_ptr<QTextLayout> drawn = makeDrawingLayout(block);
                m_metrics[n].advance = layBlock(block, drawn.get());
                m_state[n] = Measured;
                m_drawn[n] = std::move(drawn);
            } else {
                m_metrics[n].advance = estimateAdvance(block, format);
            }
        }
        previousBottom = format.bottomMargin;
    }
    if (delta == 0 && oldCount > 0 && added <= kInPlaceBlocks) {
        // The same blocks: only their slots change, as restyling does many
        // times over, so the tree is updated in place.
        for (int n = first; n <= stop; ++n) {
            const qint64 slot = qint64(m_metrics[n].gap) + m_metrics[n].advance;
            const qint64 change = slot - (prefix(n + 1) - prefix(n));
            for (int i = n + 1; change != 0 && i <= newCount; i += i & -i)
                m_tree[i] += change;
        }
    } else {
        rebuildTree(first);
    }
    m_positionsStale = true;
    placeHeld();
    // Blocks laid out again to the height they had move nothing below them:
    // a key typed into a screen of long blocks repainted all of it.
    const qint64 top = prefix(first);
    const qint64 endNow = prefix(stop + 1);
    if (eager && endBefore == endNow)
        emit update(QRectF(0., fromUnits(top), 1e9, fromUnits(endNow - top)));
    else
        emit update(QRectF(0., fromUnits(top), 1e9, 1e9));
    noteSizeChange();
}

void LazyDocumentLayout::draw(QPainter* painter, const PaintContext& context)
{
    QTextDocument* doc = document();
    const QRectF clip = context.clip;
    int number = clip.isNull() ? 0 : blockAt(toUnits(clip.top()));
    QTextBlock block = doc->findBlockByNumber(number);
    const int firstDrawn = number;
    int lastDrawn = number;
    const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;

    // Selections end where the lines may end, as in Qt's layout.
    QRectF drawClip = clip;
    if (pageWidth() > 0) {
        const QRectF lines(QPointF(0, 0), QPointF(pageWidth() - fromUnits(toUnits(doc->documentMargin())),
                                                  fromUnits(contentHeight())));
        drawClip = clip.isNull() ? lines : clip & lines;
    }

    m_drawing = true;
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    for (; block.isValid(); block = block.next(), ++number) {
        QTextLayout* layout = drawingLayout(block);
        if (!clip.isNull() && layout->position().y() > clip.bottom())
            break;
        lastDrawn = number;

        const int position = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> ranges;
        for (const Selection& selection : context.selections) {
            const int start = selection.cursor.selectionStart() - position;
            const int finish = selection.cursor.selectionEnd() - position;
            QTextLayout::FormatRange range;
            range.format = selection.format;
            if (selection.format.boolProperty(QTextFormat::FullWidthSelection) && !selection.cursor.hasSelection()) {
                // The whole line that holds the cursor.
                const int at = selection.cursor.position() - position;
                if (at < 0 || at >= length)
                    continue;
                const QTextLine line = layout->lineForTextPosition(at);
                if (!line.isValid())
                    continue;
                range.start = line.textStart();
                range.length = line.textLength();
                if (range.start + range.length == length - 1)
                    ++range.length;
            } else {
                if (finish <= 0 || start >= length || start == finish)
                    continue;
                range.start = start;
                range.length = finish - start;
            }
            ranges.append(range);
        }
        layout->draw(painter, QPointF(), ranges, drawClip);
        if (context.cursorPosition >= position && context.cursorPosition < position + length)
            layout->drawCursor(painter, QPointF(), context.cursorPosition - position, cursorWidth);
    }
    painter->restore();
    releaseFar(firstDrawn, lastDrawn);
    placeHeld();
    m_drawing = false;
}

int LazyDocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    if (m_metrics.empty())
        return -1;
    // The point belongs to the first block whose lines reach down to it:
    // the space below a block's lines and above the next one's goes to the
    // next one.
    QTextBlock block = document()->findBlockByNumber(blockAt(std::max<qint64>(toUnits(point.y()), 0)));
    if (!block.isValid())
        return -1;
    const auto bottom = [this](const QTextBlock& b) {
        ensureLaidOut(b);
        return b.layout()->position().y() + b.layout()->boundingRect().bottom();
    };
    while (block.previous().isValid() && point.y() <= bottom(block.previous()))
        block = block.previous();
    while (block.next().isValid() && point.y() > bottom(block))
        block = block.next();
    ensureLaidOut(block);
    const QTextLayout* layout = block.layout();
    const QPointF p = point - layout->position();

    // Above a line counts as its start, below the last one as its end.
    int offset = 0;
    bool inside = false;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QRectF rect = line.rect();
        if (p.y() < rect.top()) {
            offset = line.textStart();
            break;
        }
        if (p.y() >= rect.bottom()) {
            offset = line.textStart() + line.textLength();
            continue;
        }
        const QRectF text = line.naturalTextRect();
        inside = p.x() >= text.left() && p.x() <= text.right();
        offset = line.xToCursor(p.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                : QTextLine::CursorBetweenCharacters);
        break;
    }
    if (accuracy == Qt::ExactHit && !inside)
        return -1;
    return block.position() + offset;
}

int LazyDocumentLayout::pageCount() const
{
    const qreal pageHeight = document()->pageSize().height();
    if (pageHeight <= 0 || pageHeight >= qreal(INT_MAX))
        return 1;
    return std::max(1, int(std::ceil(documentSize().height() / pageHeight)));
}

QSizeF LazyDocumentLayout::documentSize() const
{
    const qreal width = pageWidth();
    return QSizeF(width > 0 ? width : 0, fromUnits(contentHeight()));
}

QRectF LazyDocumentLayout::frameBoundingRect(QTextFrame* frame) const
{
    if (frame != document()->rootFrame())
        return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

qreal LazyDocumentLayout::layOutAhead(const QTextBlock& block)
{
    if (!block.isValid() || block.document() != document())
        return 0;
    block.layout()->setCacheEnabled(true);
    ensureLaidOut(block);
    const QTextLayout* layout = block.layout();
    return layout->position().y() + layout->boundingRect().bottom();
}

QRectF LazyDocumentLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid() || block.document() != document())
        return QRectF();
    ensureLaidOut(block);
    const QTextLayout* layout = block.layout();
    return QRectF(layout->position(), layout->boundingRect().size());
}

QTextBlock LazyDocumentLayout::blockAtY(qreal y) const
{
    if (m_metrics.empty())
        return QTextBlock();
    return document()->findBlockByNumber(blockAt(std::max<qint64>(toUnits(y), 0)));
}

bool LazyDocumentLayout::suits(const QTextDocument& document)
{
    if (!document.rootFrame()->childFrames().isEmpty())
        return false;
    const QTextOption::WrapMode wrap = document.defaultTextOption().wrapMode();
    if (wrap == QTextOption::NoWrap || wrap == QTextOption::ManualWrap)
        return false;
    // Formats are shared between blocks: a few hundred to read for megabytes.
    const QList<QTextFormat> formats = document.allFormats();
    for (const QTextFormat& format : formats) {
        // Code bands are drawn over the width of their lines' backgrounds.
        if (format.isCharFormat() && format.hasProperty(QTextFormat::BackgroundBrush))
            return false;
        if (!format.isBlockFormat())
            continue;
        const QTextBlockFormat block = format.toBlockFormat();
        if (block.nonBreakableLines() || block.hasProperty(QTextFormat::BackgroundBrush) ||
            block.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            return false;
    }
    return true;
}

LazyDocumentLayout* LazyDocumentLayout::of(const QTextDocument* document)
{
    // Not through documentLayout(): that makes Qt's layout where there is
    // none yet, on the document's thread, as a worker's document has none.
    return document ? document->findChild<LazyDocumentLayout*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace velm
