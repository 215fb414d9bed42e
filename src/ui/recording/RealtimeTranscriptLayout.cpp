#include "ui/recording/RealtimeTranscriptLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QPainter>
#include <QRegion>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

namespace velm {

namespace {

// The sizes and spacing the transcript's page had.
constexpr const char* kStyleSheet = "p,h1,h2,h3,h4,h5,h6{margin-top:0;margin-bottom:7px}"
                                    "ul,ol{margin-top:0;margin-bottom:3px}li{margin-bottom:2px}"
                                    "h1{font-size:16px;font-weight:600}h2{font-size:15px;font-weight:600}"
                                    "h3{font-size:14px;font-weight:600}";
constexpr qreal kLineHeightPercent = 125;
constexpr qreal kWaitingCursorWidth = 2;
// The last paragraph is split once it has more lines than this, keeping the
// last few live: words revised after they settled sit there.
constexpr int kMostLiveLines = 6;
constexpr int kKeptLiveLines = 4;

/// A character that Markdown reads as itself in the middle of a paragraph
/// line and that the rich text keeps as it is (no markup, no line end, no
/// space but the plain one).
bool isPlainCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            return true;
        return u == ' ' || (u > ' ' && u < 0x7f && !QStringView(u"\\`*_{}[]<>#|~&").contains(c));
    }
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return false;
    default: return true;
    }
}

bool isPlainRun(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isPlainCharacter(c))
            return false;
    }
    return true;
}

/// Whether the text's last line is plain words of a paragraph, so that plain
/// words added to it join that paragraph and change nothing before them.
bool endsWithPlainLine(const QString& text)
{
    const qsizetype lineStart = std::max(text.lastIndexOf(QLatin1Char('\n')), text.lastIndexOf(QLatin1Char('\r'))) + 1;
    const QStringView line = QStringView(text).mid(lineStart);
    qsizetype first = 0;
    while (first < line.size() && line[first] == QLatin1Char(' '))
        ++first;
    return first < 4 && first < line.size() && line[first].isLetterOrNumber() && isPlainRun(line);
}

/// What plain words after the last paragraph's text look like in the rich
/// text: runs of spaces as one, none at the end.
QString collapsedSpaces(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' ')))
            continue;
        out += c;
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

} // namespace

RealtimeTranscriptLayout::RealtimeTranscriptLayout()
{
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    m_document.setDefaultStyleSheet(QString::fromLatin1(kStyleSheet));
}

void RealtimeTranscriptLayout::setContent(const RealtimeTranscriptContent& content, const QFont& font, qreal width)
{
    if (m_built && content == m_content && font == m_font && width == m_width)
        return;
    const bool sameFrame = m_built && font == m_font && width == m_width;
    const bool textChanged =
        !sameFrame || content.settledText != m_content.settledText || content.tail != m_content.tail;
    m_font = font;
    m_width = width;
    // Setting the width lays the whole document out again, even the same width.
    if (m_document.textWidth() != std::max<qreal>(1, width))
        m_document.setTextWidth(std::max<qreal>(1, width));
    m_changedFrom = 0;
    if (!textChanged) {
        m_content = content;
    } else if (!sameFrame || !appendInPlace(content)) {
        m_content = content;
        rebuild();
    }
    m_tailGlyphsPlaced = false;
    m_built = true;
}

bool RealtimeTranscriptLayout::settleTail(const QString& settledText)
{
    const QString& settled = m_content.settledText;
    const QString& tail = m_content.tail;
    const qsizetype gap = settledText.size() - settled.size() - tail.size();
    if (!m_built || !m_baseAppendable || tail.isEmpty() || m_graphemes.empty() || gap < 0 ||
        m_tailRun.size() != tail.size() + 1 || !QStringView(settledText).sliced(settled.size() + gap).startsWith(tail))
        return false;
    for (qsizetype i = settled.size(); i < settled.size() + gap; ++i)
        if (settledText[i] != QLatin1Char(' '))
            return false;
    // The document holds the tail after one space: it stays as it is when
    // the words before end in a space and the tail is plain words, single
    // spaced, with none after them.
    if ((gap == 0 && !settled.endsWith(QLatin1Char(' '))) || !isPlainRun(tail) ||
        tail.endsWith(QLatin1Char(' ')) || tail.contains(QLatin1String("  ")))
        return false;
    const auto [at, lineHeight] = caretAt(m_graphemes.front().first);
    m_changedFrom = std::max<qreal>(0, at.y() - lineHeight * kLineHeightPercent / 100);
    m_appended += m_tailRun;
    m_tailRun.clear();
    m_settledEnd = m_baseEnd + m_splits + int(m_appended.size());
    m_content.settledText = settledText;
    m_content.tail.clear();
    m_content.timing = RevealTiming::of(QString());
    m_graphemes.clear();
    m_tailGlyphsPlaced = false;
    splitSettledLines();
    return true;
}

void RealtimeTranscriptLayout::rebuild()
{
    QFont font = m_font;
    font.setPixelSize(int(kFontPixels));
    m_document.setDefaultFont(font);
    const QString html = m_content.settledHtml();
    if (html.isEmpty())
        m_document.clear();
    else
        m_document.setHtml(html);
    m_graphemes.clear();
    QTextCursor cursor(&m_document);
    cursor.movePosition(QTextCursor::End);
    m_baseText = m_content.settledText;
    m_appended.clear();
    m_liveOffset = 0;
    m_splits = 0;
    m_baseEnd = m_settledEnd = cursor.position();
    m_appendFormat = cursor.charFormat();
    const QTextBlock last = cursor.block();
    m_baseAppendable = !html.isEmpty() && endsWithPlainLine(m_baseText) && !last.blockFormat().nonBreakableLines() &&
                       last.blockFormat().headingLevel() == 0 && !cursor.currentTable();
    insertTail(cursor, !html.isEmpty());
    keepLiveGlyphs(m_document.lastBlock());
    QTextBlockFormat spacing;
    spacing.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(spacing);
    splitSettledLines();
}

QString RealtimeTranscriptLayout::tailRun(bool afterText) const
{
    if (m_content.tail.isEmpty())
        return {};
    QString tail = m_content.tail;
    tail.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return afterText ? QLatin1Char(' ') + tail : tail;
}

void RealtimeTranscriptLayout::insertTail(QTextCursor& cursor, bool afterText)
{
    m_tailRun = tailRun(afterText);
    if (m_tailRun.isEmpty())
        return;
    // Laid out with the rest in the settled text's own format, but not drawn
    // with it: each character is drawn over its place as its turn comes, and
    // when the reveal ends nothing needs laying out again.
    cursor.insertText(m_tailRun, m_appendFormat);
    placeGraphemes(cursor.position() - int(m_tailRun.size()) + (afterText ? 1 : 0));
}

void RealtimeTranscriptLayout::placeGraphemes(int start)
{
    m_graphemes.clear();
    QString tail = m_content.tail;
    tail.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; from = to, to = finder.toNextBoundary())
        m_graphemes.emplace_back(start + int(from), int(to - from));
}

bool RealtimeTranscriptLayout::appendInPlace(const RealtimeTranscriptContent& content)
{
    // Equal code units, compared as memory: the base is most of a long dictation.
    if (!m_baseAppendable || content.settledText.size() < m_baseText.size() ||
        std::memcmp(content.settledText.constData(), m_baseText.constData(),
                    size_t(m_baseText.size()) * sizeof(QChar)) != 0)
        return false;
    const QStringView added = QStringView(content.settledText).mid(m_baseText.size());
    if (!isPlainRun(added))
        return false;
    qsizetype spaces = 0;
    while (spaces < m_baseText.size() && m_baseText[m_baseText.size() - 1 - spaces] == QLatin1Char(' '))
        ++spaces;
    const QString appended = collapsedSpaces(QString(spaces, QLatin1Char(' ')) + added.toString());
    m_content = content;
    // What follows the base in the document now and what should: the
    // settled words, then the tail after a space.
    const QString now = m_appended + m_tailRun;
    const QString wanted = appended + tailRun(true);
    qsizetype common = 0;
    const qsizetype most = std::min(now.size(), wanted.size());
    while (common < most && now[common] == wanted[common])
        ++common;
    // A word revised in the lines split off needs the whole text again.
    if (common < m_liveOffset)
        return false;
    // A reveal's end settles the tail as it stands: the same text in the
    // same format, so nothing is laid out again.
    if (common < now.size() || common < wanted.size()) {
        keepLiveGlyphs(m_document.lastBlock());
        QTextCursor cursor(&m_document);
        cursor.beginEditBlock();
        cursor.setPosition(m_baseEnd + m_splits + int(common));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertText(wanted.mid(common), m_appendFormat);
        cursor.endEditBlock();
    }
    m_appended = appended;
    m_tailRun = tailRun(true);
    m_settledEnd = m_baseEnd + m_splits + int(appended.size());
    if (m_tailRun.isEmpty())
        m_graphemes.clear();
    else
        placeGraphemes(m_settledEnd + 1);
    // What the edit can have moved: its line and, a word joining it, the
    // line before. Splitting lines off below moves nothing.
    m_document.documentLayout()->documentSize();
    const auto [at, lineHeight] = caretAt(m_baseEnd + m_splits + int(common));
    m_changedFrom = std::max<qreal>(0, at.y() - lineHeight * kLineHeightPercent / 100);
    splitSettledLines();
    return true;
}

void RealtimeTranscriptLayout::splitSettledLines()
{
    if (!m_baseAppendable)
        return;
    m_document.documentLayout()->documentSize(); // the lines laid out
    const QTextBlock block = m_document.findBlock(m_settledEnd);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    // A list item split in two would be two items.
    if (!layout || block.textList() || layout->lineCount() <= kMostLiveLines)
        return;
    int line = layout->lineCount() - kKeptLiveLines;
    while (line > 0 && block.position() + layout->lineAt(line).textStart() > m_settledEnd)
        --line;
    if (line <= 0)
        return;
    const int at = block.position() + layout->lineAt(line).textStart();
    // Both halves keep the paragraph's direction and nothing between them
    // moves the second: the lines stay where the paragraph put them.
    const Qt::LayoutDirection direction = block.textDirection();
    QTextCursor cursor(&m_document);
    cursor.beginEditBlock();
    cursor.setPosition(at);
    cursor.insertBlock();
    const QTextBlock first = m_document.findBlock(at - 1);
    QTextBlockFormat format = first.blockFormat();
    format.setBottomMargin(0);
    format.setLayoutDirection(direction);
    QTextCursor(first).setBlockFormat(format);
    const QTextBlock second = first.next();
    format = second.blockFormat();
    format.setTopMargin(0);
    format.setLayoutDirection(direction);
    QTextCursor(second).setBlockFormat(format);
    // The lines split off are drawn only while in view: their shaping is
    // not kept for the rest of the dictation.
    if (QTextLayout* settled = first.layout())
        settled->setCacheEnabled(false);
    keepLiveGlyphs(second);
    cursor.endEditBlock();
    if (at <= m_baseEnd) {
        ++m_baseEnd;
    } else {
        m_liveOffset = at - m_baseEnd - m_splits;
        ++m_splits;
    }
    ++m_settledEnd;
    for (auto& grapheme : m_graphemes)
        ++grapheme.first;
}

void RealtimeTranscriptLayout::keepLiveGlyphs(const QTextBlock& block)
{
    // Without its cache a block's layout drops its shaping after each
    // layout and draw: every caret query and every frame of the reveal
    // would shape the live paragraph again.
    if (QTextLayout* layout = block.isValid() ? block.layout() : nullptr)
        layout->setCacheEnabled(true);
}

std::pair<QPointF, qreal> RealtimeTranscriptLayout::caretAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0)
        return {QPointF(0, 0), QFontMetricsF(m_document.defaultFont()).height() * kLineHeightPercent / 100};
    const int inBlock = position - block.position();
    QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        line = layout->lineAt(layout->lineCount() - 1);
    const QPointF origin = layout->position();
    return {QPointF(origin.x() + line.cursorToX(inBlock), origin.y() + line.y()), line.height()};
}

QRectF RealtimeTranscriptLayout::cursorBox(int revealed) const
{
    if (m_content.cursor == RealtimeCursor::none)
        return {};
    int position = m_document.characterCount() - 1;
    if (!m_graphemes.empty()) {
        revealed = std::clamp(revealed, 0, tailLength());
        position = revealed == 0 ? m_graphemes.front().first
                                 : m_graphemes[size_t(revealed - 1)].first + m_graphemes[size_t(revealed - 1)].second;
    }
    auto [at, lineHeight] = caretAt(position);
    if (m_content.cursor == RealtimeCursor::waiting) {
        // After a space, as the page put it.
        const qreal space = QFontMetricsF(m_document.defaultFont()).horizontalAdvance(QLatin1Char(' '));
        return QRectF(at.x() + space, at.y(), kWaitingCursorWidth, lineHeight);
    }
    // Kept with the last word: it wraps to the next line rather than
    // sticking out of the area.
    if (at.x() + kWaveformCursorWidth > m_width && at.x() > 0)
        at = QPointF(0, at.y() + lineHeight);
    return QRectF(at.x(), at.y(), kWaveformCursorWidth, lineHeight);
}

qreal RealtimeTranscriptLayout::height() const
{
    qreal height = m_document.documentLayout()->documentSize().height();
    const QRectF cursor = cursorBox(tailLength());
    if (cursor.isValid())
        height = std::max(height, cursor.bottom());
    return height;
}

QString RealtimeTranscriptLayout::tailText(int from, int to) const
{
    from = std::clamp(from, 0, tailLength());
    to = std::clamp(to, from, tailLength());
    if (from == to)
        return {};
    const int start = m_graphemes[size_t(from)].first;
    const int end = m_graphemes[size_t(to - 1)].first + m_graphemes[size_t(to - 1)].second;
    const int offset = m_graphemes.front().first;
    QString text = m_content.tail.mid(start - offset, end - start);
    return text;
}

QRectF RealtimeTranscriptLayout::tailBounds(int from, int to) const
{
    from = std::clamp(from, 0, tailLength());
    to = std::clamp(to, from, tailLength());
    if (from == to)
        return {};
    const auto [first, firstHeight] = caretAt(m_graphemes[size_t(from)].first);
    const auto [last, lastHeight] = caretAt(m_graphemes[size_t(to - 1)].first);
    if (qFuzzyCompare(first.y() + 1, last.y() + 1)) {
        const auto [end, endHeight] = caretAt(m_graphemes[size_t(to - 1)].first + m_graphemes[size_t(to - 1)].second);
        const qreal right = end.y() == first.y() ? end.x() : m_width;
        return QRectF(QPointF(first.x(), first.y()), QPointF(right, first.y() + firstHeight)).normalized();
    }
    return QRectF(0, first.y(), m_width, last.y() + lastHeight - first.y());
}

void RealtimeTranscriptLayout::drawSettled(QPainter& painter, const QColor& color, const QRectF& clip) const
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    if (m_graphemes.empty()) {
        context.clip = clip;
        m_document.documentLayout()->draw(&painter, context);
        return;
    }
    if (!m_tailGlyphsPlaced)
        placeTailGlyphs();
    // One draw through all the bands: each would be a pass over the lines.
    // Their edges lie in the gaps between lines and words (two pixels off
    // the tail's ink), where rounding them to whole pixels changes no ink.
    QRegion region;
    for (const QRectF& band : m_settledBands) {
        const QRectF part = band & clip;
        if (!part.isEmpty())
            region += part.toAlignedRect();
    }
    if (region.isEmpty())
        return;
    painter.save();
    painter.setClipRegion(region, Qt::IntersectClip);
    context.clip = region.boundingRect();
    m_document.documentLayout()->draw(&painter, context);
    painter.restore();
}

void RealtimeTranscriptLayout::placeSettledBands() const
{
    // The tail is the end of the last block: the settled text lies above
    // its first line and beside the tail on that line.
    constexpr qreal kFar = 1e6;
    m_settledBands.clear();
    const int start = m_graphemes.front().first;
    const QTextBlock block = m_document.findBlock(start);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    const QTextLine line = layout ? layout->lineForTextPosition(start - block.position()) : QTextLine();
    if (!line.isValid())
        return;
    const QPointF origin = layout->position();
    const qreal top = origin.y() + line.y();
    // Within the spacing between the lines: what the line above draws is
    // above it, what this line draws below it.
    const qreal boundary = top - line.height() * (kLineHeightPercent - 100) / 200;
    m_settledBands.push_back(QRectF(QPointF(-kFar, -kFar), QPointF(kFar, boundary)));
    // The ink of the tail's characters on that line (in visual order they
    // may lie apart, with right-to-left words among them).
    std::vector<std::pair<qreal, qreal>> taken;
    for (size_t i = 0; i < m_graphemes.size(); ++i) {
        if (layout->lineForTextPosition(m_graphemes[i].first - block.position()).lineNumber() != line.lineNumber())
            break;
        for (const QGlyphRun& run : m_tailGlyphs[i]) {
            const QRectF ink = run.boundingRect();
            if (!ink.isEmpty())
                taken.emplace_back(ink.left() - 2, ink.right() + 2);
        }
    }
    std::sort(taken.begin(), taken.end());
    qreal left = -kFar;
    const qreal bottom = top + line.height();
    for (const auto& [from, to] : taken) {
        if (from > left)
            m_settledBands.push_back(QRectF(QPointF(left, boundary), QPointF(from, bottom)));
        left = std::max(left, to);
    }
    if (left < kFar)
        m_settledBands.push_back(QRectF(QPointF(left, boundary), QPointF(kFar, bottom)));
}

void RealtimeTranscriptLayout::placeTailGlyphs() const
{
    m_tailGlyphs.assign(m_graphemes.size(), {});
    m_tailInk.assign(m_graphemes.size(), {});
    for (size_t i = 0; i < m_graphemes.size(); ++i) {
        const auto [position, length] = m_graphemes[i];
        const QTextBlock block = m_document.findBlock(position);
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        QList<QGlyphRun> runs = layout->glyphRuns(position - block.position(), length);
        const QPointF origin = layout->position();
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& point : positions)
                point += origin;
            run.setPositions(positions);
        }
        QRectF ink;
        for (const QGlyphRun& run : runs)
            ink |= run.boundingRect();
        m_tailInk[i] = ink.adjusted(-4, -1, 4, 1);
        m_tailGlyphs[i] = std::move(runs);
    }
    placeSettledBands();
    m_tailGlyphsPlaced = true;
}

void RealtimeTranscriptLayout::drawTailCharacter(QPainter& painter, int index, const QColor& color,
                                                 const RevealAppearance& look, const QRectF& clip) const
{
    if (index < 0 || index >= tailLength() || look.opacity <= 0)
        return;
    if (!m_tailGlyphsPlaced)
        placeTailGlyphs();
    if (clip.isValid() && !clip.intersects(m_tailInk[size_t(index)]))
        return;
    const QList<QGlyphRun>& runs = m_tailGlyphs[size_t(index)];
    painter.setPen(color);
    const qreal opacity = painter.opacity();
    // A soft copy either side stands for the blur the character sharpens from.
    if (look.blur > 0.5) {
        painter.setOpacity(opacity * look.opacity * 0.35);
        for (const QGlyphRun& run : runs) {
            painter.drawGlyphRun(QPointF(-look.blur / 4, 0), run);
            painter.drawGlyphRun(QPointF(look.blur / 4, 0), run);
        }
    }
    painter.setOpacity(opacity * look.opacity * (look.blur > 0.5 ? 0.6 : 1.0));
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(QPointF(), run);
    painter.setOpacity(opacity);
}

} // namespace velm
