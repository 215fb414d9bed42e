/*
 * Turns Qt's rich text widget into a Markdown editing surface by adding its own drawing, hit
 * testing and input routing. A paint goes in layers: paintUnder draws code bands, pictures and
 * mention chips, Qt draws the text, then the caret and paintOver's task boxes, bullets, rules and
 * quote bars go on top. What to draw is read from custom character format properties, which runsOf
 * gathers into runs and keeps for the length of one paint. Typing, pasted data, moves within the
 * editor and link clicks are handed to m_delegate when one is set. Wide tables are separate
 * widgets, kept by source id and placed over the text range they stand for.
 */
#include "ui/markdown/MarkdownTextEdit.h"

#include "ui/kit/PaintTargetScale.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/LinkOpener.h"
#include "ui/markdown/MarkdownEditDelegate.h"
#include "ui/markdown/MarkdownEditorAccessible.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "ui/markdown/WideTableOverlay.h"
#include "ui/text/ExternalLinkRule.h"
#include "util/Logger.h"
#include "velmomarkdown/MarkdownLimits.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velm {

using namespace velmomarkdown;

namespace {

// The height the document layout gives a line: a fixed or minimum line
// height of the block format, which QTextLine's own metrics do not show.
double lineHeightOf(const QTextBlock& block, const QTextLine& line)
{
    const QTextBlockFormat format = block.blockFormat();
    switch (format.lineHeightType()) {
    case QTextBlockFormat::FixedHeight: return format.lineHeight();
    case QTextBlockFormat::MinimumHeight: return std::max(line.height(), format.lineHeight());
    default: return line.height();
    }
}

// The top of the line's box, relative to the block layout. Qt puts the
// baseline of a fixed-height line at four fifths of the box and bottom-aligns
// a line in a taller minimum-height box, so QTextLine::y() is not the top.
double lineBoxTop(const QTextBlock& block, const QTextLine& line)
{
    const QTextBlockFormat format = block.blockFormat();
    switch (format.lineHeightType()) {
    // Example: a fixed height of 30 puts the baseline 24 below the top of the box. A line with y
    // 112 and ascent 12 has its baseline at 124, so its box starts at 100.
    case QTextBlockFormat::FixedHeight: return line.y() + line.ascent() - 0.8 * format.lineHeight();
    case QTextBlockFormat::MinimumHeight:
        return line.y() + line.height() - std::max(line.height(), format.lineHeight());
    default: return line.y();
    }
}

// Measured from the block's layout. The caller adds the layout's position and takes off the scroll
// offset to reach viewport coordinates.
QRectF lineRect(const QTextBlock& block, const QTextLine& line)
{
    return QRectF(line.x(), lineBoxTop(block, line), line.width(), lineHeightOf(block, line));
}

// x and baseline already include the origin given to characterPosition, while line still measures
// from the block's layout. Code that reads a height or top from line has to add the origin itself.
struct CharacterPosition {
    double x = 0;
    double baseline = 0;
    double lineHeight = 0;
    QTextLine line;
};

std::optional<CharacterPosition> characterPosition(const QTextBlock& block, int documentPosition, QPointF origin)
{
    const QTextLayout* layout = block.layout();
    const int relative = documentPosition - block.position();
    if (!layout || relative < 0) {
        return std::nullopt;
    }
    const QTextLine line = layout->lineForTextPosition(relative);
    // A block that has no lines yet, or an offset outside its text, gives an invalid line. The
    // callers then skip what they wanted to draw there.
    if (!line.isValid()) {
        return std::nullopt;
    }
    return CharacterPosition{origin.x() + line.cursorToX(relative), origin.y() + line.y() + line.ascent(),
                             lineHeightOf(block, line), line};
}

// The lazy layout makes a block's lines only when asked: where lines are
// read, they are asked for first. Qt's layout has them already.
void layOutForReading(const QTextBlock& block)
{
    if (LazyDocumentLayout* lazy = LazyDocumentLayout::of(block.document())) {
        (void)lazy->blockBoundingRect(block);
    }
}

// Rounds to the nearest device pixel so that thin shapes stay sharp. At scale 2, 10.3 becomes
// 20.6, rounds to 21 and returns as 10.5. The scale must not be zero.
double aligned(double value, double scale)
{
    return std::round(value * scale) / scale;
}

// Allows a difference of just under 0.03 per channel, about 7 steps of 255, so a colour that was
// rounded on its way through a format still matches. Alpha is not compared.
bool sameRgb(const QColor& a, const QColor& b)
{
    return std::abs(a.redF() - b.redF()) < 0.03 && std::abs(a.greenF() - b.greenF()) < 0.03 &&
           std::abs(a.blueF() - b.blueF()) < 0.03;
}

} // namespace

MarkdownTextEdit::MarkdownTextEdit(QWidget* parent) : QTextEdit(parent)
{
    MarkdownEditorAccessible::install();
    // The rectangle comes in document coordinates, so the scroll offset is taken off before the
    // viewport is told to repaint. toAlignedRect grows it outwards to whole pixels, so no edge is
    // left unpainted.
    m_checkboxes.invalidateRect = [this](const QRectF& rect) {
        viewport()->update(rect.translated(-scrollOffset()).toAlignedRect());
    };
    m_checkboxes.invalidateRange = [this](int location, int length) { invalidateRange(location, length); };
    // The caret is drawn here (see caretRect), so Qt's own has no width.
    setCursorWidth(0);
    m_caretBlink.setSingleShot(false);
    // Repaints the rectangle where the caret was last drawn, not a newly computed one, since that
    // is where pixels have to be cleared or restored.
    connect(&m_caretBlink, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        viewport()->update(m_lastCaretRect.toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &MarkdownTextEdit::restartCaretBlink);
}

// Shows the caret at once and begins a new blink period, so that it stays visible while it is
// being moved. This runs on each cursor move and when focus arrives.
void MarkdownTextEdit::restartCaretBlink()
{
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // A flash time of zero or less means the platform wants no blinking: the timer stops and
    // m_caretShown stays true. Otherwise the time covers one full cycle, so 1000 ms gives 500
    // shown and 500 hidden.
    if (flash > 0 && hasFocus()) {
        m_caretBlink.start(flash / 2);
    } else {
        m_caretBlink.stop();
    }
    // Two repaints are needed: the old place to erase the caret, the new place to draw it. The
    // extra pixel on each side covers edges that fall between pixels.
    viewport()->update(m_lastCaretRect.toAlignedRect().adjusted(-1, -1, 1, 1));
    viewport()->update(caretRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Gives the caret in viewport coordinates, or nothing when it must not show: with a selection, in
// a read-only editor, or in a paragraph holding a block formula that has no vertical offset.
std::optional<QRectF> MarkdownTextEdit::ownCaretRect() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || isReadOnly()) {
        return std::nullopt;
    }
    QRectF rect = QRectF(cursorRect(cursor));
    // Qt's cursor width was set to 0 in the constructor, so the visible width is given here.
    rect.setWidth(2);
    const int position = cursor.position();
    // characterCount includes the final paragraph separator, so this is the last caret position. A
    // caret standing there skips the formula check below.
    const int length = document()->characterCount() - 1;
    if (position < length) {
        // Inside a block formula the caret would stand over the picture:
        // hidden, or as tall as the line when the formula is offset.
        const QTextBlock block = document()->findBlock(position);
        // The whole paragraph is searched, not just the fragment under the caret, and the first
        // block formula found decides.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (MarkdownFormat::boolValue(format, MarkdownProperty::latexIsBlock).value_or(false)) {
                if (!MarkdownFormat::doubleValue(format, MarkdownProperty::latexBlockOffsetY)) {
                    return std::nullopt;
                }
                const QTextLayout* layout = block.layout();
                const QTextLine line = layout ? layout->lineForTextPosition(position - block.position()) : QTextLine();
                if (line.isValid() && rect.height() > line.height() + 1) {
                    // setTop moves the upper edge and leaves the lower one, which changes the
                    // height. The height therefore has to be set after it.
                    rect.setTop(layout->position().y() + line.y() - scrollOffset().y());
                    rect.setHeight(line.height());
                }
                break;
            }
        }
    }
    return rect;
}

QRectF MarkdownTextEdit::caretRect() const
{
    return ownCaretRect().value_or(QRectF());
}

bool MarkdownTextEdit::isCaretDrawn() const
{
    return hasFocus() && m_caretShown && ownCaretRect().has_value();
}

void MarkdownTextEdit::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    restartCaretBlink();
}

// The menu belongs to the caller, as with Qt's createStandardContextMenu. The hook gets it
// complete but not yet shown, so it may add or remove entries.
QMenu* MarkdownTextEdit::buildContextMenu(const QPoint& position)
{
    // Qt's menu has no Font item, so there is nothing of the platform's to take out.
    QMenu* menu = createStandardContextMenu(position);
    if (contextMenuHook) {
        contextMenuHook(menu);
    }
    return menu;
}

void MarkdownTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildContextMenu(event->pos());
    // popup returns while the menu is still open, so the menu cannot be deleted after the call. It
    // deletes itself when it closes instead.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MarkdownTextEdit::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // With the focus gone isCaretDrawn is false, so the repaint below leaves the caret out
    // whatever phase the blink was in.
    m_caretBlink.stop();
    viewport()->update(m_lastCaretRect.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void MarkdownTextEdit::setConfiguration(const MarkdownEditorConfiguration& configuration)
{
    m_configuration = configuration;
    viewport()->update();
}

void MarkdownTextEdit::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    viewport()->update();
}

QColor MarkdownTextEdit::resolve(const ThemeColor& color) const
{
    return m_configuration.theme.resolve(color, m_appearance);
}

// Document position minus this offset gives viewport position. The drawing and hit testing code
// converts between the two with it.
QPointF MarkdownTextEdit::scrollOffset() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Unites the boxes of the lines that the range touches, in viewport coordinates. Whole lines are
// taken, so the result can be wider than the characters themselves. It is empty when no line is
// found.
QRectF MarkdownTextEdit::rangeRect(int location, int length) const
{
    QRectF united;
    const int end = location + std::max(length, 0);
    for (QTextBlock block = document()->findBlock(location); block.isValid() && block.position() <= end;
         block = block.next()) {
        layOutForReading(block);
        const QTextLayout* layout = block.layout();
        const QPointF origin = layout->position() - scrollOffset();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            // An empty line counts as one character long, and a range of length 0 as one character
            // as well. A caret position on an empty paragraph thus still finds its line.
            const int lineEnd = lineStart + std::max(line.textLength(), 1);
            if (lineStart < std::max(end, location + 1) && location < lineEnd) {
                united |= lineRect(block, line).translated(origin);
            }
        }
        // The range ends inside this block, so the next one need not be laid out.
        if (block.position() + block.length() > end) {
            break;
        }
    }
    return united;
}

void MarkdownTextEdit::invalidateRange(int location, int length)
{
    const QRectF rect = rangeRect(location, length);
    if (!rect.isEmpty()) {
        // The margin of 8 covers drawing that reaches past the line boxes, such as the padding
        // around mention chips.
        viewport()->update(rect.adjusted(-8, -8, 8, 8).toAlignedRect());
    }
}

QImage MarkdownTextEdit::checkmarkImage(double pointSize, double scale)
{
    static QHash<QPair<int, int>, QImage> cache;
    const QPair<int, int> key(int(std::lround(pointSize * 100)), int(std::lround(scale * 100)));
    const auto found = cache.constFind(key);
    if (found != cache.cend()) {
        return *found;
    }
    QImage image = SymbolIcons::image(QStringLiteral("checkmark"), pointSize, Qt::white, scale);
    // A failed image is not kept, so the next paint asks for it again.
    if (!image.isNull()) {
        cache.insert(key, image);
    }
    return image;
}

// Collects the blocks to paint for a clip in viewport coordinates, in document order. It finds the
// first one by position and then walks on until a block starts below the clip.
std::vector<QTextBlock> MarkdownTextEdit::visibleBlocks(const QRectF& clip) const
{
    std::vector<QTextBlock> blocks;
    const QPointF offset = scrollOffset();
    // The first block reaching the clip, found among the blocks laid out by
    // where their layouts stand, without laying out more: a hit test cost
    // milliseconds on every paint of a note of megabytes.
    const QTextDocument& shown = *document();
    const QAbstractTextDocumentLayout* layout = shown.documentLayout();
    const double top = clip.top() + offset.y();
    const auto above = [&](const QTextBlock& probe) {
        const QTextLayout* laid = probe.layout();
        // A block without lines cannot tell where it stands. Counting it as not above moves the
        // search towards earlier blocks, at the price of some extra blocks in the result.
        if (!laid || laid->lineCount() == 0) {
            return false;
        }
        // A block in a table stands where its cell does.
        const double bottom = shown.frameAt(probe.position()) == shown.rootFrame()
                                  ? laid->position().y() + laid->boundingRect().bottom()
                                  : layout->blockBoundingRect(probe).bottom();
        return bottom <= top;
    };
    int first = 0;
    int last = std::max(0, shown.blockCount() - 1);
    // The lazy layout knows where each block stands, laid out or not.
    if (const LazyDocumentLayout* lazy = LazyDocumentLayout::of(&shown)) {
        // With first equal to last the search below does not run. An invalid block has the number
        // -1, which is raised to 0.
        first = last = std::max(0, lazy->blockAtY(top).blockNumber());
    }
    // Narrows to the first block whose bottom lies below the top of the clip. With blocks 0 to 7
    // and block 5 the first to reach in: 3 is above, so first is 4; 5 is not, so last is 5; 4 is
    // above, so first is 5 and the loop ends.
    while (first < last) {
        const int middle = first + (last - first) / 2;
        if (above(shown.findBlockByNumber(middle))) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    QTextBlock block = shown.findBlockByNumber(first);
    // One before it may still reach into the clip with a picture or band.
    if (block.previous().isValid()) {
        block = block.previous();
    }
    for (; block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block).translated(-offset);
        if (rect.top() > clip.bottom()) {
            break;
        }
        blocks.push_back(block);
    }
    return blocks;
}

namespace {

// What the paint draws over or under the text, looked for in every painted block.
constexpr std::array<MarkdownProperty, 6> kPaintedProperties{
    MarkdownProperty::latexRenderedImage, MarkdownProperty::mentionChip,   MarkdownProperty::taskCheckbox,
    MarkdownProperty::bulletListMarker,   MarkdownProperty::thematicBreak, MarkdownProperty::blockquoteLevel,
};

} // namespace

// Joins neighbouring fragments that carry the same value of the property. Fragments 10 to 14 and
// 14 to 20 with equal values give one run from 10 to 20, the end not included. The run keeps the
// format of its first fragment, so other properties read from it describe that fragment.
std::vector<MarkdownTextEdit::Run> MarkdownTextEdit::runsOf(const QTextBlock& block, int property) const
{
    // During a paint, the first request for a block gathers the runs of all kPaintedProperties at
    // once, and later requests for that block read the stored result. Other properties still take
    // the loop below.
    if (m_collectingPaintedRuns) {
        const auto painted =
            std::find(kPaintedProperties.begin(), kPaintedProperties.end(), MarkdownProperty(property));
        if (painted != kPaintedProperties.end()) {
            auto it = m_paintedRuns.find(block.blockNumber());
            if (it == m_paintedRuns.end()) {
                it = m_paintedRuns.emplace(block.blockNumber(), paintedRunsOf(block)).first;
            }
            // The runs are stored in the order of kPaintedProperties, so the place in that list is
            // the index here.
            return it->second[size_t(painted - kPaintedProperties.begin())];
        }
    }
    std::vector<Run> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.hasProperty(property)) {
            continue;
        }
        const QVariant value = format.property(property);
        if (!runs.empty() && runs.back().end == fragment.position() && runs.back().format.property(property) == value) {
            runs.back().end = fragment.position() + fragment.length();
        } else {
            runs.push_back({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    return runs;
}

// One pass over the fragments for all the painted properties. The joining rule must stay the same
// as in runsOf, or a paint would see other runs than the rest of the code does.
MarkdownTextEdit::PaintedRuns MarkdownTextEdit::paintedRunsOf(const QTextBlock& block) const
{
    PaintedRuns painted;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        for (size_t i = 0; i < kPaintedProperties.size(); ++i) {
            const int property = int(kPaintedProperties[i]);
            if (!format.hasProperty(property)) {
                continue;
            }
            std::vector<Run>& runs = painted[i];
            const QVariant value = format.property(property);
            if (!runs.empty() && runs.back().end == fragment.position() &&
                runs.back().format.property(property) == value) {
                runs.back().end = fragment.position() + fragment.length();
            } else {
                runs.push_back({fragment.position(), fragment.position() + fragment.length(), format});
            }
        }
    }
    return painted;
}

// Both ranges exclude their end, so a selection from 5 to 8 does not touch a run from 8 to 11.
bool MarkdownTextEdit::selectionIntersects(int start, int end) const
{
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() && cursor.selectionStart() < end && start < cursor.selectionEnd();
}

void MarkdownTextEdit::paintEvent(QPaintEvent* event)
{
    const QRectF clip = event->rect();
    LazyDocumentLayout* lazy = LazyDocumentLayout::of(document());
    // The matching setPainting(false) stands at the end of this method. An early return in between
    // would leave the layout in its painting state and the collected runs in use.
    if (lazy) {
        lazy->setPainting(true);
    }
    const std::vector<QTextBlock> blocks = visibleBlocks(clip);
    m_collectingPaintedRuns = true;
    // The lazy layout's lines keep their glyphs already; asking blocks for
    // their own layouts would keep those of every block ever painted.
    if (lazy) {
        m_glyphs.releaseAll();
    } else {
        m_glyphs.painted(*document(), blocks, clip.translated(scrollOffset()));
    }
    {
        // This painter must end before QTextEdit::paintEvent, which opens its own on the same
        // viewport; a widget takes one painter at a time. The enclosing braces see to that.
        QPainter painter(viewport());
        const double scale = paintTargetScale(painter);
        for (const QTextBlock& block : blocks) {
            paintUnder(painter, block, scale);
        }
    }
    // Qt draws the text here, over what paintUnder left and under what follows.
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = paintTargetScale(painter);
    if (isCaretDrawn()) {
        const QRectF caret = caretRect();
        painter.fillRect(caret, resolve(m_configuration.theme.bodyText));
        // Remembered for the blink timer and the focus and cursor handlers, which repaint this
        // rectangle to remove the caret.
        m_lastCaretRect = caret;
    }
    for (const QTextBlock& block : blocks) {
        paintOver(painter, block, scale);
    }
    // The collected runs are keyed by block number and hold text positions. An edit would make
    // both wrong, so they are dropped before control leaves the paint.
    m_collectingPaintedRuns = false;
    m_paintedRuns.clear();
    if (lazy) {
        lazy->setPainting(false);
    }
}

void MarkdownTextEdit::paintUnder(QPainter& painter, const QTextBlock& block, double scale)
{
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) {
        return;
    }
    // Adding this to a position in the block's layout gives viewport coordinates.
    const QPointF origin = layout->position() - scrollOffset();
    const double margin = document()->documentMargin();
    const double leftEdge = margin - scrollOffset().x();
    // The text width is -1 while none has been set, which would make this negative, so it is held
    // at 0.
    const double containerWidth = std::max(0.0, document()->textWidth() - 2 * margin);

    // Code bands: the whole width behind a paragraph in the code background.
    const QTextCharFormat first = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
    // The first fragment alone decides whether the paragraph gets a band, or the block's own
    // character format when it is empty. Without a highlighter there is no code background to
    // compare with and no band.
    const auto& highlighter = m_configuration.services.syntaxHighlighter;
    if (highlighter && first.hasProperty(QTextFormat::BackgroundBrush)) {
        const QColor band = first.background().color();
        if (band.alpha() > 0 && sameRgb(band, highlighter->backgroundColor())) {
            double height = layout->boundingRect().height();
            const int lines = layout->lineCount();
            // An empty last line is left out of the band. Three lines of 16 with the last one
            // empty give a band 32 high.
            if (lines >= 2 && layout->lineAt(lines - 1).textLength() == 0) {
                height -= layout->lineAt(lines - 1).height();
            }
            // The top is rounded down and the bottom up to device pixels, so the bands of
            // neighbouring paragraphs meet without a light seam. At scale 2 a top of 10.3 becomes
            // 10.
            const double top = std::floor(origin.y() * scale) / scale;
            const double bottom = std::ceil((origin.y() + height) * scale) / scale;
            painter.fillRect(QRectF(leftEdge, top, containerWidth, bottom - top), band);
        }
    }

    // Pictures anchored on one character.
    for (const Run& run : runsOf(block, int(MarkdownProperty::latexRenderedImage))) {
        const auto image = MarkdownFormat::imageValue(run.format, MarkdownProperty::latexRenderedImage);
        // A picture with a natural width of its own is not drawn here, as it belongs to a block
        // that scrolls sideways. updateWideTableOverlays shows the pictures of runs that have a
        // source id in widgets.
        if (!image || run.format.hasProperty(int(MarkdownProperty::scrollableBlockNaturalWidth))) {
            continue;
        }
        const QRectF bounds = MarkdownFormat::rectValue(run.format, MarkdownProperty::latexImageBounds)
                                  .value_or(QRectF(QPointF(0, 0), image->deviceIndependentSize()));
        const auto position = characterPosition(block, run.start, origin);
        if (!position) {
            continue;
        }
        QRectF target;
        if (MarkdownFormat::boolValue(run.format, MarkdownProperty::latexIsBlock).value_or(false)) {
            const QTextLine firstLine = position->line;
            const auto lastPosition = characterPosition(block, std::max(run.start, run.end - 1), origin);
            const QTextLine lastLine = lastPosition ? lastPosition->line : firstLine;
            const double firstTop = origin.y() + lineBoxTop(block, firstLine);
            const double firstHeight = lineHeightOf(block, firstLine);
            double top = firstTop + (firstHeight - bounds.height()) * 0.5;
            if (const auto offset = MarkdownFormat::doubleValue(run.format, MarkdownProperty::latexBlockOffsetY)) {
                // With an offset, the picture is placed from the bottom of the run's last line
                // instead. For line boxes of 20 at 100 and 120 and an offset of 4, the top is 4 +
                // 120 + 20 - 20 = 124. On a single line the heights cancel out and the offset
                // counts from the top of the line's box.
                top = *offset + origin.y() + lineBoxTop(block, lastLine) + lineHeightOf(block, lastLine) - firstHeight;
            }
            target = QRectF(position->x, top, bounds.width(), bounds.height());
        } else {
            // An inline picture stands on the baseline, moved down by the y of its bounds. With
            // the baseline at 50, y 3 and height 14 it reaches from 39 to 53.
            target =
                QRectF(position->x, position->baseline + bounds.y() - bounds.height(), bounds.width(), bounds.height());
        }
        painter.drawImage(target, *image);
    }

    // Mention chips behind each line's part of the mention.
    const MentionStyle& mention = m_configuration.mention;
    if (mention.backgroundAlpha > 0) {
        for (const Run& run : runsOf(block, int(MarkdownProperty::mentionChip))) {
            const auto colour = MarkdownFormat::colorValue(run.format, MarkdownProperty::mentionChip);
            if (!colour) {
                continue;
            }
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int lineStart = block.position() + line.textStart();
                // Cuts the mention to the part on this line. A mention from 10 to 20 that wraps at
                // 15 gets two chips, 10 to 15 and 15 to 20, with padding and round corners on
                // both.
                const int start = std::max(run.start, lineStart);
                const int end = std::min(run.end, lineStart + line.textLength());
                if (end <= start) {
                    continue;
                }
                const double x0 = line.cursorToX(start - block.position());
                const double x1 = line.cursorToX(end - block.position());
                QRectF chip(origin.x() + x0, origin.y() + lineBoxTop(block, line), std::max(0.0, x1 - x0),
                            lineHeightOf(block, line));
                chip.adjust(-mention.horizontalPadding, -1, mention.horizontalPadding, 1);
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(*colour);
                painter.drawRoundedRect(chip, mention.cornerRadius, mention.cornerRadius);
                painter.restore();
            }
        }
    }
}

// Places the ring over the hidden "[ ]": centred across the width of those three characters and
// halfway between ascent and descent. With ascent 12, descent 4, size 14 and the baseline at 100,
// y is 100 - 4 - 7 = 89. The box then has its centre at 96, as the text has.
std::optional<QRectF> MarkdownTextEdit::boxRect(const QTextBlock& block, const Run& run, QPointF origin,
                                                double scale) const
{
    const CheckboxStyle& style = m_configuration.checkbox;
    const auto position = characterPosition(block, run.start, origin);
    if (!position) {
        return std::nullopt;
    }
    const QFontMetricsF metrics(run.format.font());
    const double ascent = std::max(0.0, metrics.ascent());
    const double descent = std::max(0.0, metrics.descent());
    const double markerWidth = metrics.horizontalAdvance(QStringLiteral("[ ]"));
    // When the circle is wider than the marker, the shift is held at 0 and the box starts where
    // the marker starts.
    const double x = aligned(position->x + std::max(0.0, (markerWidth - style.circleSize) * 0.5), scale);
    const double y = aligned(position->baseline + (descent - ascent) * 0.5 - style.circleSize * 0.5, scale);
    const double side = aligned(style.circleSize, scale);
    if (side <= 0) {
        return std::nullopt;
    }
    return QRectF(x, y, side, side);
}

// Finds the box without waiting for a paint, in viewport coordinates. The character at the
// position must carry the task property itself, otherwise there is no result.
std::optional<QRectF> MarkdownTextEdit::taskBoxRect(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    layOutForReading(block);
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || !layout || layout->lineCount() == 0) {
        return std::nullopt;
    }
    const QTextCharFormat format = formatAt(position);
    if (!format.hasProperty(int(MarkdownProperty::taskCheckbox))) {
        return std::nullopt;
    }
    return boxRect(block, Run{position, position + 1, format}, layout->position() - scrollOffset(),
                   viewport()->devicePixelRatioF());
}

void MarkdownTextEdit::toggleTaskBox(int lineStart)
{
    if (!m_delegate || isReadOnly()) {
        return;
    }
    // Matches a list marker, spaces and the box, and captures what stands between the brackets. "
    // 3) [x] milk" gives x, and "- [ ] milk" gives a space, which means not ticked.
    static const QRegularExpression box(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)])\\s+\\[([ xX])\\]"));
    const QString text = document()->findBlock(lineStart).text();
    const QRegularExpressionMatch match = box.match(text);
    const bool checked = match.hasMatch() && match.captured(1) != u" "_s;
    // The animation starts before the delegate edits the text, so a repaint caused by the edit
    // already finds it. Its key has to be the start of the block, because paintOver looks the
    // progress up by block.position().
    m_checkboxes.beginToggleAnimation(lineStart, !checked);
    m_delegate->toggleTask(lineStart);
}

void MarkdownTextEdit::paintOver(QPainter& painter, const QTextBlock& block, double scale)
{
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) {
        return;
    }
    const QPointF offset = scrollOffset();
    const QPointF origin = layout->position() - offset;
    const double margin = document()->documentMargin();
    const double leftEdge = margin - offset.x();
    const double containerWidth = std::max(0.0, document()->textWidth() - 2 * margin);
    const CheckboxStyle& style = m_configuration.checkbox;
    const QColor label = resolve(ThemeColor::semantic(SemanticColor::label));

    // Task boxes: ring, accent disc growing with the toggle, checkmark.
    for (const Run& run : runsOf(block, int(MarkdownProperty::taskCheckbox))) {
        // A box touched by the selection is not drawn, and this paint does not record its
        // rectangle either.
        if (selectionIntersects(run.start, run.end)) {
            continue;
        }
        const bool checked = MarkdownFormat::boolValue(run.format, MarkdownProperty::taskCheckbox).value_or(false);
        const auto attributeAccent = MarkdownFormat::colorValue(run.format, MarkdownProperty::taskCheckboxAccent);
        // A colour set on the task itself goes before the configured accent. When hovered, the
        // ring takes that colour too, but falls back to the label colour.
        const QColor accent = attributeAccent.value_or(resolve(style.defaultAccent));
        const auto found = boxRect(block, run, origin, scale);
        if (!found) {
            continue;
        }
        const QRectF box = *found;
        const double side = box.width();
        const int lineKey = block.position();
        m_checkboxes.boxes.insert(lineKey, box.translated(offset));
        const double progress = m_checkboxes.progress(lineKey, checked);
        const bool hovered = m_checkboxes.hoveredLine == lineKey;
        QColor ring = hovered ? attributeAccent.value_or(label) : label;
        ring.setAlphaF(float(hovered ? style.ringAlphaHovered : style.ringAlpha));
        painter.setPen(QPen(ring, style.ringWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen draws half its width on either side of the path. Moving the path in by that half
        // keeps the ring inside the box.
        const double inset = style.ringWidth / 2;
        painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        if (progress > 0) {
            // The square root makes the disc's area grow evenly with the progress. At 0.25 the
            // disc has half the width of the box: for a side of 16 the inset is 4 and the disc 8
            // wide.
            const double s = std::sqrt(progress);
            const double discInset = side * (1 - s) * 0.5;
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(box.adjusted(discInset, discInset, -discInset, -discInset));
            const QImage mark = checkmarkImage(style.checkmarkPointSize, scale);
            if (!mark.isNull()) {
                // The mark grows from 0.7 of its size to full size. Its opacity runs ahead of that
                // and is complete at a progress of about 0.56.
                const double k = 0.3 * progress + 0.7;
                const QSizeF size = mark.deviceIndependentSize() * k;
                painter.save();
                painter.setOpacity(std::min(progress * 1.8, 1.0));
                painter.drawImage(QRectF(box.center() - QPointF(size.width(), size.height()) / 2, size), mark);
                painter.restore();
            }
        }
    }

    // Bullets centred over the hidden marker.
    const QColor body = resolve(m_configuration.theme.bodyText);
    for (const Run& run : runsOf(block, int(MarkdownProperty::bulletListMarker))) {
        if (!MarkdownFormat::boolValue(run.format, MarkdownProperty::bulletListMarker).value_or(false) ||
            selectionIntersects(run.start, run.end)) {
            continue;
        }
        const auto position = characterPosition(block, run.start, origin);
        if (!position) {
            continue;
        }
        const QFont font = run.format.font();
        const QFontMetricsF metrics(font);
        // The marker is measured from the block's text, so that the bullet is centred over the
        // width the marker really takes. If the bullet is the wider one, it starts at the marker's
        // left edge.
        const QString marker = block.text().mid(run.start - block.position(), run.end - run.start);
        const double markerWidth = metrics.horizontalAdvance(marker);
        const QString bullet = QStringLiteral("\u2022");
        const double bulletWidth = metrics.horizontalAdvance(bullet);
        painter.setFont(font);
        painter.setPen(body);
        painter.drawText(QPointF(position->x + std::max(0.0, (markerWidth - bulletWidth) * 0.5), position->baseline),
                         bullet);
    }

    // Rules and quote bars, per line, from the line's first character.
    QColor rule = resolve(m_configuration.theme.strikethroughColor);
    rule.setAlphaF(0.4f);
    QColor bar = resolve(m_configuration.theme.mutedText);
    bar.setAlphaF(0.5f);
    const bool anyRule = !runsOf(block, int(MarkdownProperty::thematicBreak)).empty();
    const bool anyBar = !runsOf(block, int(MarkdownProperty::blockquoteLevel)).empty();
    // The loop below searches the fragments again for each line. Paragraphs with neither a rule
    // nor a quote bar leave before that cost.
    if (!anyRule && !anyBar) {
        return;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const int index = block.position() + line.textStart();
        // Stays a plain format when no fragment holds the line's first character, as in an empty
        // paragraph, and then nothing is drawn for the line.
        QTextCharFormat format;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() <= index && index < fragment.position() + fragment.length()) {
                format = fragment.charFormat();
                break;
            }
        }
        const double top = origin.y() + lineBoxTop(block, line);
        const double height = lineHeightOf(block, line);
        if (MarkdownFormat::boolValue(format, MarkdownProperty::thematicBreak).value_or(false)) {
            // The rule is 1 high, so half a unit comes off to centre it in the line before it is
            // snapped to device pixels.
            const double y = aligned(top + height * 0.5 - 0.5, scale);
            painter.fillRect(QRectF(leftEdge, y, containerWidth, 1), rule);
        }
        if (const auto level = MarkdownFormat::intValue(format, MarkdownProperty::blockquoteLevel)) {
            // The bars are 3 wide and 18 apart, starting 4.5, 22.5 and 40.5 from the left edge for
            // the first three levels. Deeper quotes than the limit get no further bars.
            for (int k = 0; k < std::min(*level, velmomarkdown::kDeepestDrawnQuoteLevel); ++k) {
                painter.fillRect(QRectF(leftEdge + 4.5 + 18 * k, top, 3, height), bar);
            }
        }
    }
}

// With a reading width the tables may be wider than the text column, so they are placed in the
// parent widget and not clipped by the viewport. Without a parent the viewport serves here too.
QWidget* MarkdownTextEdit::overlayHost()
{
    if (m_configuration.readingWidth && parentWidget()) {
        return parentWidget();
    }
    return viewport();
}

QList<WideTableOverlay*> MarkdownTextEdit::wideTableOverlays() const
{
    QList<WideTableOverlay*> list;
    for (const auto& overlay : m_overlays) {
        if (overlay) {
            list.append(overlay);
        }
    }
    return list;
}

// With no overlay yet, the update runs at once, so a new table does not wait for a later turn.
// After that, requests are gathered: ten calls before the event loop runs again lead to one
// update.
void MarkdownTextEdit::scheduleWideTableOverlayUpdate()
{
    if (m_overlays.isEmpty()) {
        updateWideTableOverlays();
        return;
    }
    if (m_pendingOverlayUpdate) {
        return;
    }
    m_pendingOverlayUpdate = true;
    // Passing this as the context drops the call if the editor is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_pendingOverlayUpdate = false;
        updateWideTableOverlays();
    });
}

void MarkdownTextEdit::removeWideTableOverlays()
{
    for (const auto& overlay : std::as_const(m_overlays)) {
        if (overlay) {
            if (QWidget* host = overlay->parentWidget()) {
                host->update(overlay->geometry());
            }
            // deleteLater keeps the widget alive until control is back in the event loop, since
            // the call may come from one of its own handlers. It is hidden meanwhile, and its old
            // area in the host is repainted.
            overlay->deleteLater();
            overlay->hide();
        }
    }
    m_overlays.clear();
}

// Brings the overlays in line with the document: it collects the tables, creates or adjusts one
// widget for each source id, then removes the widgets whose table is gone. Widgets that still fit
// are kept, and with them their sideways scroll position.
void MarkdownTextEdit::updateWideTableOverlays()
{
    const double containerWidth = document()->textWidth() - 2 * document()->documentMargin();
    // Without a usable text width nothing can be placed, so the overlays are left as they are
    // until a later update.
    if (!std::isfinite(containerWidth) || containerWidth <= 0) {
        return;
    }
    struct Found {
        int sourceId;
        int location;
        int length;
        QImage image;
        double height;
    };
    std::vector<Found> found;
    // A document keeps every format it ever used: with none marking a wide
    // table, there is no table to look for block by block on each restyle.
    const QList<QTextFormat> formats = document()->allFormats();
    const int idProperty = int(MarkdownProperty::scrollableBlockSourceId);
    if (std::none_of(formats.begin(), formats.end(),
                     [idProperty](const QTextFormat& format) { return format.hasProperty(idProperty); })) {
        if (!m_overlays.isEmpty()) {
            removeWideTableOverlays();
        }
        return;
    }
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (const Run& run : runsOf(block, int(MarkdownProperty::scrollableBlockSourceId))) {
            const auto id = MarkdownFormat::intValue(run.format, MarkdownProperty::scrollableBlockSourceId);
            const auto image = MarkdownFormat::imageValue(run.format, MarkdownProperty::latexRenderedImage);
            if (!id || !image) {
                continue;
            }
            const double height = MarkdownFormat::doubleValue(run.format, MarkdownProperty::scrollableBlockTotalHeight)
                                      .value_or(image->deviceIndependentSize().height());
            found.push_back({*id, run.start, run.end - run.start, *image, height});
        }
    }
    if (found.empty()) {
        removeWideTableOverlays();
        return;
    }
    (void)document()->documentLayout()->documentSize();
    QWidget* host = overlayHost();
    const bool reading = host != viewport();
    QSet<int> seen;
    for (const Found& table : found) {
        // Noted before the rectangle is checked: a table whose lines give no area for now keeps
        // its widget, which is just not moved.
        seen.insert(table.sourceId);
        const QRectF rect = rangeRect(table.location, table.length);
        if (rect.isEmpty()) {
            continue;
        }
        QRect frame;
        double inset = 0;
        if (reading) {
            const QPointF topLeft = viewport()->mapTo(host, rect.topLeft().toPoint());
            // With a separate host the widget spans the whole width of the host, and the inset
            // moves the table in to where the text column begins. In the viewport the widget has
            // the column's width and needs no inset.
            frame = QRect(0, topLeft.toPoint().y(), host->width(), int(std::ceil(table.height)));
            inset = std::max(0.0, double(topLeft.x()));
        } else {
            frame = QRect(int(std::round(rect.left())), int(std::round(rect.top())), int(std::ceil(containerWidth)),
                          int(std::ceil(table.height)));
        }
        // Looking up a new id adds an empty entry, filled just below. The pointer also becomes
        // null when the widget was destroyed elsewhere, and the widget is then created anew.
        QPointer<WideTableOverlay>& overlay = m_overlays[table.sourceId];
        const bool created = !overlay;
        if (created) {
            overlay = new WideTableOverlay(table.sourceId, table.image, this, table.location, host);
        }
        // Geometry, inset and image are set only when they differ, so a restyle that leaves a
        // table alone causes no repaint. A moved widget needs both its old and its new area in the
        // host repainted.
        if (overlay->geometry() != frame) {
            host->update(overlay->geometry());
            overlay->setGeometry(frame);
            host->update(frame);
        }
        if (std::abs(overlay->leftContentInset() - inset) > 0.5) {
            overlay->setLeftContentInset(inset);
        }
        // The cache key tells whether it is the same image data, not whether the pixels are equal.
        // A picture rendered anew counts as changed even when it looks the same.
        if (overlay->image().cacheKey() != table.image.cacheKey()) {
            overlay->setImage(table.image);
        }
        overlay->anchorTextLocation = table.location;
        if (created) {
            overlay->show();
            // The stored offset is applied to a new widget only. Doing it on later updates would
            // undo the user's own scrolling since then.
            const int offset = tableHorizontalScrollOffsets.value(table.sourceId, 0);
            if (offset > 0) {
                overlay->horizontalScrollBar()->setValue(offset);
            }
        }
    }
    // erase returns the entry after the removed one, so the iterator is advanced by hand only for
    // entries that stay.
    for (auto it = m_overlays.begin(); it != m_overlays.end();) {
        if (!seen.contains(it.key()) || !it.value()) {
            if (it.value()) {
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = m_overlays.erase(it);
        } else {
            ++it;
        }
    }
}

// Moves the overlays by a scroll step without measuring the tables again. It applies with a
// reading width, where they are normally children of the parent and not of the scrolled viewport.
void MarkdownTextEdit::shiftWideTableOverlays(double dy)
{
    if (!m_configuration.readingWidth) {
        return;
    }
    for (WideTableOverlay* overlay : wideTableOverlays()) {
        overlay->move(overlay->x(), overlay->y() + int(std::round(dy)));
    }
}

// Follows a change of the host's width or the column's place without a full update. An inset of 40
// and a shift of 12 give 52; changes of half a unit or less are left out, and the inset does not
// go below 0.
void MarkdownTextEdit::resizeWideTableOverlays(double columnShift)
{
    if (!m_configuration.readingWidth || m_overlays.isEmpty()) {
        return;
    }
    QWidget* host = overlayHost();
    for (WideTableOverlay* overlay : wideTableOverlays()) {
        overlay->setGeometry(0, overlay->y(), host->width(), overlay->height());
        const double inset = std::max(0.0, overlay->leftContentInset() + columnShift);
        if (std::abs(overlay->leftContentInset() - inset) > 0.5) {
            overlay->setLeftContentInset(inset);
        }
    }
}

// Qt holds one list of extra selections, so replacing one layer means joining all of them again.
// They are joined in the order of m_marks, and an empty list clears its layer alone.
void MarkdownTextEdit::setMarks(MarkLayer layer, const QList<QTextEdit::ExtraSelection>& marks)
{
    m_marks[size_t(layer)] = marks;
    QList<QTextEdit::ExtraSelection> all;
    for (const auto& list : m_marks) {
        all += list;
    }
    setExtraSelections(all);
}

void MarkdownTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Recorded before the delegate runs, so code called from there already sees the kind of input
    // it is handling.
    m_lastInput = InputKind::keyDown;
    if (m_delegate && m_delegate->keyPress(event)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void MarkdownTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    m_lastInput = InputKind::keyDown;
    // Kept for commitPreedit. A pure commit event has no preedit text and so empties this again.
    m_preedit = event->preeditString();
    if (m_delegate && m_delegate->inputMethod(event)) {
        event->accept();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

void MarkdownTextEdit::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    // Goes through the editor's own handler, so the delegate sees this like other committed text.
    // The event carries no preedit, so m_preedit is empty afterwards and a second call does
    // nothing.
    inputMethodEvent(&commit);
    // The input method drops its own copy, so the text is not committed twice.
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

// Goes straight to Qt's handling. The delegate would be called again if it used inputMethodEvent
// for this from within its own handler.
void MarkdownTextEdit::defaultInputMethod(QInputMethodEvent* event)
{
    QTextEdit::inputMethodEvent(event);
}

void MarkdownTextEdit::insertFromMimeData(const QMimeData* source)
{
    // With a delegate Qt's insertion does not run at all, so inserting the content is entirely up
    // to the delegate.
    if (m_delegate) {
        m_delegate->insertMimeData(source);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

QMimeData* MarkdownTextEdit::createMimeDataFromSelection() const
{
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    const QTextCursor selected = textCursor();
    if (data && selected.hasSelection()) {
        // Qt fills its formats on the first read: after that, the plain
        // text set here stays, with the spaces of long paragraphs in place.
        (void)data->data(QStringLiteral("text/plain"));
        data->setText(SoftParagraphBreaks::plainText(*document(), selected.selectionStart(), selected.selectionEnd()));
    }
    return data;
}

void MarkdownTextEdit::dropEvent(QDropEvent* event)
{
    // A selection moved within the editor: Qt would cut it out of the
    // document itself, past the editing rules and the editor's history. The
    // delegate moves it as one edit instead, the text arriving as pasted
    // text does. Qt's handling still runs, finding nothing to insert, so
    // that its drag state and drop caret end.
    const QTextCursor dragged = textCursor();
    const bool ownMove = m_delegate && !isReadOnly() && event->source() == viewport() &&
                         event->dropAction() == Qt::MoveAction && dragged.hasSelection();
    if (!ownMove) {
        QTextEdit::dropEvent(event);
        return;
    }
    // Taken before anything is moved, so the target and the dragged range both count positions in
    // the unchanged text.
    const int to = cursorForPosition(event->position().toPoint()).position();
    // Makes canInsertFromMimeData refuse for the length of Qt's call. It must be cleared right
    // after, or later pastes would be refused as well.
    m_refusingDrop = true;
    QTextEdit::dropEvent(event);
    m_refusingDrop = false;
    if (m_delegate->moveMimeData(event->mimeData(),
                                 {dragged.selectionStart(), dragged.selectionEnd() - dragged.selectionStart()}, to)) {
        // Accepted as a move onto ourselves, so the drag's source removes nothing.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

bool MarkdownTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (m_refusingDrop) {
        return false;
    }
    if (m_delegate) {
        return m_delegate->canInsertMimeData(source);
    }
    return QTextEdit::canInsertFromMimeData(source);
}

// Walks the fragments of the block. The paragraph separator belongs to no fragment, so a position
// there gives an empty format, in which the callers find neither a property nor a link.
QTextCharFormat MarkdownTextEdit::formatAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().contains(position)) {
            return it.fragment().charFormat();
        }
    }
    return {};
}

std::optional<int> MarkdownTextEdit::taskBoxAt(const QPointF& point) const
{
    for (auto it = m_checkboxes.boxes.constBegin(); it != m_checkboxes.boxes.constEnd(); ++it) {
        if (it.value().adjusted(-2, -2, 2, 2).contains(point)) {
            return it.key();
        }
    }
    return std::nullopt;
}

// Gives the caret position for a click in the empty space between two paragraphs, and nothing for
// a click on a line, above the first line or below the last, which are left to Qt.
std::optional<int> MarkdownTextEdit::gapClickPosition(const QPointF& point) const
{
    const QPointF at = point + scrollOffset();
    QTextBlock start = document()->begin();
    // From the block above the point's: the lazy layout has no lines for
    // most blocks, and making them for every block held them all.
    const LazyDocumentLayout* lazy = LazyDocumentLayout::of(document());
    if (lazy) {
        // Starting one block earlier covers a point in the gap above the block found, which is
        // judged from the lower edge of the block before it.
        const QTextBlock under = lazy->blockAtY(at.y());
        start = under.previous().isValid() ? under.previous() : under;
    }
    for (QTextBlock block = start; block.isValid(); block = block.next()) {
        const QTextBlock next = block.next();
        if (lazy && next.isValid()) {
            (void)lazy->blockBoundingRect(block);
            (void)lazy->blockBoundingRect(next);
        }
        const QTextLayout* text = block.layout();
        if (!text || text->lineCount() == 0 || !next.isValid() || !next.layout() || next.layout()->lineCount() == 0) {
            continue;
        }
        const QTextLine last = text->lineAt(text->lineCount() - 1);
        const double lastBottom = text->position().y() + last.y() + last.height();
        const QTextLine first = next.layout()->lineAt(0);
        const double nextTop = next.layout()->position().y() + first.y();
        // The blocks are taken from top to bottom, so a point above this lower edge lies on a line
        // or outside the gaps.
        if (at.y() <= lastBottom) {
            return std::nullopt;
        }
        // The point is at or below the next paragraph's first line, so the following pair is
        // tried.
        if (at.y() >= nextTop) {
            continue;
        }
        // Between two paragraphs: the nearer line takes the caret.
        const bool toNext = nextTop - at.y() < at.y() - lastBottom;
        // With the upper line ending at 100 and the next starting at 120, a click at 108 goes to
        // the upper one, being 8 away and not 12. At 110 both are equally far and the upper one
        // takes it.
        const QTextLine target = toNext ? first : last;
        const QTextBlock targetBlock = toNext ? next : block;
        int index = target.xToCursor(at.x() - targetBlock.layout()->position().x());
        index = std::clamp(index, target.textStart(), target.textStart() + target.textLength());
        // The last caret position is one less than the character count, which includes the final
        // separator.
        return std::clamp(targetBlock.position() + index, 0, document()->characterCount() - 1);
    }
    return std::nullopt;
}

// Tells how far across a character the point lies: with edges at 20 and 30, an x of 23 gives 0.3.
// The value is not limited, so a point beside the character gives less than 0 or more than 1. A
// character without width, or one running right to left, gives no result.
std::optional<double> MarkdownTextEdit::glyphFraction(int index, const QPointF& point) const
{
    const QTextBlock block = document()->findBlock(index);
    layOutForReading(block);
    const QTextLayout* layout = block.layout();
    if (!layout) {
        return std::nullopt;
    }
    const int inBlock = index - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid()) {
        return std::nullopt;
    }
    const double left = line.cursorToX(inBlock);
    const double right = line.cursorToX(inBlock + 1);
    const double x = point.x() + scrollOffset().x() - layout->position().x();
    if (right <= left) {
        return std::nullopt;
    }
    return (x - left) / (right - left);
}

void MarkdownTextEdit::mousePressEvent(QMouseEvent* event)
{
    m_lastInput = InputKind::mouseDown;
    m_pressOnLink = false;
    if (event->button() == Qt::LeftButton) {
        if (const auto line = taskBoxAt(event->position())) {
            // The press ends here: the caret stays where it was and neither link tracking nor the
            // drag timer starts.
            toggleTaskBox(*line);
            event->accept();
            return;
        }
        // With Shift the click extends the selection, which is left to Qt.
        if (!(event->modifiers() & Qt::ShiftModifier)) {
            if (const auto position = gapClickPosition(event->position())) {
                QTextCursor cursor(document());
                cursor.setPosition(*position);
                setFocus(Qt::MouseFocusReason);
                setTextCursor(cursor);
                event->accept();
                return;
            }
        }
        m_pressLink = anchorAt(event->position().toPoint());
        m_pressOnLink = !m_pressLink.isEmpty();
        m_pressLinkIndex = -1;
        if (m_pressOnLink) {
            // The fuzzy hit is a caret position, which for a point on the right half of a
            // character can lie behind it. The character before is therefore tried as well, and
            // the link counts as pressed once one of the two carries it.
            const int hit = document()->documentLayout()->hitTest(event->position() + scrollOffset(), Qt::FuzzyHit);
            for (const int candidate : {hit, hit - 1}) {
                if (candidate >= 0 && formatAt(candidate).anchorHref() == m_pressLink) {
                    m_pressLinkIndex = candidate;
                    break;
                }
            }
            m_pressOnLink = m_pressLinkIndex >= 0;
            // Measured before the press moves the caret, which may reveal markers.
            m_pressFraction = glyphFraction(m_pressLinkIndex, event->position());
            int start = m_pressLinkIndex;
            int end = m_pressLinkIndex + 1;
            const int length = document()->characterCount() - 1;
            // The range grows as long as neighbouring characters have the same address, so a link
            // whose text is split into several formats is still passed on whole.
            while (start > 0 && formatAt(start - 1).anchorHref() == m_pressLink) {
                --start;
            }
            while (end < length && formatAt(end).anchorHref() == m_pressLink) {
                ++end;
            }
            m_pressLinkRange = {start, end - start};
        }
        // Set again by a double click, whose second press comes as a double click event and not
        // through here. It thus still holds at the release that follows.
        m_multiClick = false;
        m_pressGlobal = event->globalPosition();
        // Taken before Qt moves the caret below. mouseReleaseEvent puts this selection back when
        // the link led to another place.
        m_pressSelection = textCursor();
        m_dragStart = event->globalPosition().toPoint();
        if (!m_dragTimer) {
            m_dragTimer = new QTimer(this);
            connect(m_dragTimer, &QTimer::timeout, this, &MarkdownTextEdit::dragAutoScrollTick);
        }
        // At 60 ticks a second the interval is 17 ms. Rates below 1 count as 1, which also keeps
        // the division away from zero.
        const double ticks = std::max(1.0, m_configuration.dragSelection.ticksPerSecond);
        m_dragTimer->start(int(std::lround(1000.0 / ticks)));
    }
    QTextEdit::mousePressEvent(event);
}

void MarkdownTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_multiClick = true;
    QTextEdit::mouseDoubleClickEvent(event);
}

void MarkdownTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_lastInput = InputKind::mouseDrag;
    }
    const auto box = taskBoxAt(event->position());
    if (box != m_checkboxes.hoveredLine) {
        const auto old = m_checkboxes.hoveredLine;
        m_checkboxes.hoveredLine = box;
        // Both lines are repainted, the one that loses the hover look and the one that gains it.
        m_checkboxes.invalidateLine(old);
        m_checkboxes.invalidateLine(box);
    }
    if (box) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else if (!isReadOnly() && isCursorExcluded && isCursorExcluded(event->globalPosition().toPoint())) {
        viewport()->setCursor(Qt::ArrowCursor);
    } else if (isReadOnly()) {
        viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor
                                                                              : Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(Qt::IBeamCursor);
    }
    QTextEdit::mouseMoveEvent(event);
}

// Runs for as long as the left button is held, so scrolling goes on while the pointer rests at an
// edge and sends no move events.
void MarkdownTextEdit::dragAutoScrollTick()
{
    if (!m_dragStart || !window()) {
        return;
    }
    const QPoint pointer = pointerPosition ? pointerPosition() : QCursor::pos();
    const auto& policy = m_configuration.dragSelection;
    // The larger of the two distances counts, so a press that trembles within the threshold near
    // an edge does not scroll.
    const int movement = std::max(std::abs(pointer.x() - m_dragStart->x()), std::abs(pointer.y() - m_dragStart->y()));
    if (movement <= policy.movementThreshold) {
        return;
    }
    // The edges are those of the window, not of the editor. In a window 800 high with a trigger
    // distance of 40, scrolling down begins at 760 and scrolling up at 40.
    const double y = window()->mapFromGlobal(pointer).y();
    const double height = window()->height();
    double dy = 0;
    if (y >= height - policy.edgeTriggerDistance) {
        dy = policy.scrollStepPerTick;
    } else if (y <= policy.edgeTriggerDistance) {
        dy = -policy.scrollStepPerTick;
    }
    if (dy == 0) {
        return;
    }
    // Sent before the position under the pointer is looked up, so that a receiver that scrolls at
    // once has moved the content by then.
    emit autoScrollRequested(dy);
    // The selection follows the pointer over the content that moved under it.
    QTextCursor cursor = textCursor();
    const QTextCursor under = cursorForPosition(viewport()->mapFromGlobal(pointer));
    // KeepAnchor leaves the start of the selection where the press put it and moves its other end
    // alone.
    cursor.setPosition(under.position(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void MarkdownTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    m_lastInput = InputKind::mouseUp;
    // Qt finishes the selection first, because the checks below ask whether there is one.
    QTextEdit::mouseReleaseEvent(event);
    if (m_dragTimer) {
        m_dragTimer->stop();
    }
    m_dragStart.reset();
    if (event->button() != Qt::LeftButton || !m_pressOnLink) {
        return;
    }
    m_pressOnLink = false;
    const QPointF moved = event->globalPosition() - m_pressGlobal;
    const QTextCursor selection = textCursor();
    const int length = document()->characterCount() - 1;
    // A link is followed after a plain single click only. A movement of (1, 1) is about 1.4 long
    // and still counts as a click; (2, 0) does not.
    if (m_multiClick || event->modifiers() != Qt::NoModifier || std::hypot(moved.x(), moved.y()) >= 2 ||
        selection.hasSelection() || length <= 0) {
        return;
    }
    // The text may have become shorter since the press, so the index is held to the last
    // character.
    const int index = std::min(m_pressLinkIndex, length - 1);
    // A local copy, so the address stays the same for the fallback below even if the handler
    // causes m_pressLink to change.
    const QString link = m_pressLink;
    const auto result = m_delegate ? m_delegate->linkClicked(index, m_pressLinkRange, link, m_pressFraction)
                                   : MarkdownEditDelegate::LinkClick::notHandled;
    if (result == MarkdownEditDelegate::LinkClick::notHandled)
        openLinkExternally(link);
    if (result == MarkdownEditDelegate::LinkClick::navigated) {
        // The old selection is fitted to the present text. With a length of 50, a selection from
        // 45 to 60 comes back as 45 to 50.
        const int location = std::min(m_pressSelection.selectionStart(), length);
        const int span = std::min(std::max(0, length - location),
                                  m_pressSelection.selectionEnd() - m_pressSelection.selectionStart());
        QTextCursor restored(document());
        restored.setPosition(location);
        restored.setPosition(location + span, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
}

// Follows a link without a mouse press. There is no point to measure, so the middle of the
// character stands in for it, and no selection is put back because no press has moved the caret.
void MarkdownTextEdit::followLink(int index, velmomarkdown::TextRange linkRange, const QString& link)
{
    const auto result =
        m_delegate ? m_delegate->linkClicked(index, linkRange, link, 0.5) : MarkdownEditDelegate::LinkClick::notHandled;
    if (result == MarkdownEditDelegate::LinkClick::notHandled)
        openLinkExternally(link);
}

void MarkdownTextEdit::openLinkExternally(const QString& link)
{
    const QUrl url(link);
    // A link without a scheme, such as "notes.md", names nothing that can be opened outside the
    // editor and is dropped without a log entry.
    if (url.scheme().isEmpty())
        return;
    if (opensExternally(url)) {
        (m_opener ? *m_opener : LinkOpener::desktop()).open(url);
    } else {
        // Only the scheme: the address may be private.
        logMessage(QStringLiteral("Markdown editor: link not opened, scheme ") + url.scheme());
    }
}

} // namespace velm
