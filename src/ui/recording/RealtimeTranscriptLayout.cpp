#include "ui/recording/RealtimeTranscriptLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>

namespace velm {

namespace {

// The sizes and spacing the transcript's page had.
constexpr const char* kStyleSheet = "p,h1,h2,h3,h4,h5,h6{margin-top:0;margin-bottom:7px}"
                                    "ul,ol{margin-top:0;margin-bottom:3px}li{margin-bottom:2px}"
                                    "h1{font-size:16px;font-weight:600}h2{font-size:15px;font-weight:600}"
                                    "h3{font-size:14px;font-weight:600}";
constexpr qreal kLineHeightPercent = 125;
constexpr qreal kWaitingCursorWidth = 2;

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
    const bool textChanged = !m_built || content.settledHtml != m_content.settledHtml ||
                             content.tail != m_content.tail || font != m_font;
    m_content = content;
    m_font = font;
    m_width = width;
    if (textChanged)
        rebuild();
    m_document.setTextWidth(std::max<qreal>(1, width));
    m_tailGlyphsPlaced = false;
    m_built = true;
}

void RealtimeTranscriptLayout::rebuild()
{
    QFont font = m_font;
    font.setPixelSize(int(kFontPixels));
    m_document.setDefaultFont(font);
    if (m_content.settledHtml.isEmpty())
        m_document.clear();
    else
        m_document.setHtml(m_content.settledHtml);
    m_graphemes.clear();
    QTextCursor cursor(&m_document);
    cursor.movePosition(QTextCursor::End);
    if (!m_content.tail.isEmpty()) {
        QTextCharFormat format = cursor.charFormat();
        if (!m_content.settledHtml.isEmpty())
            cursor.insertText(QStringLiteral(" "), format);
        // Laid out with the rest but not drawn: each character is drawn
        // over its place as its turn comes.
        format.setForeground(Qt::transparent);
        QString tail = m_content.tail;
        tail.replace(QLatin1Char('\n'), QChar::LineSeparator);
        const int start = cursor.position();
        cursor.insertText(tail, format);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail);
        qsizetype from = 0;
        for (qsizetype to = finder.toNextBoundary(); to > 0; from = to, to = finder.toNextBoundary())
            m_graphemes.emplace_back(start + int(from), int(to - from));
    }
    QTextBlockFormat spacing;
    spacing.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(spacing);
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
        const auto [end, endHeight] =
            caretAt(m_graphemes[size_t(to - 1)].first + m_graphemes[size_t(to - 1)].second);
        const qreal right = end.y() == first.y() ? end.x() : m_width;
        return QRectF(QPointF(first.x(), first.y()), QPointF(right, first.y() + firstHeight)).normalized();
    }
    return QRectF(0, first.y(), m_width, last.y() + lastHeight - first.y());
}

void RealtimeTranscriptLayout::drawSettled(QPainter& painter, const QColor& color, const QRectF& clip) const
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    context.clip = clip;
    m_document.documentLayout()->draw(&painter, context);
}

void RealtimeTranscriptLayout::placeTailGlyphs() const
{
    m_tailGlyphs.assign(m_graphemes.size(), {});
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
        m_tailGlyphs[i] = std::move(runs);
    }
    m_tailGlyphsPlaced = true;
}

void RealtimeTranscriptLayout::drawTailCharacter(QPainter& painter, int index, const QColor& color,
                                                 const RevealAppearance& look) const
{
    if (index < 0 || index >= tailLength() || look.opacity <= 0)
        return;
    if (!m_tailGlyphsPlaced)
        placeTailGlyphs();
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
