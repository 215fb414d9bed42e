/*
 * Builds the share card from one set of recording figures: a waveform band on top and up to three
 * labelled values stacked below it. blocksOf turns the figures into text blocks, layoutValue fits
 * each value into its width, and figures either measures or draws the stack. naturalHeight and
 * paint both go through figures, so the height reserved matches the height drawn as long as both
 * get the same width. The widget and the exported image share the static paint, and only
 * renderImage fills a background behind it.
 */
#include "ui/stats/StatsShareCardContent.h"

#include "modes/Mode.h"
#include "ui/stats/StatsFigures.h"
#include "ui/stats/WaveformFingerprint.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kWaveformTop = 44;
constexpr qreal kWaveformHeight = 83;
constexpr qreal kWaveformBottom = 45;
constexpr qreal kSideInset = 19;
constexpr qreal kBlockGap = 18;
constexpr qreal kBottomInset = 18;

// Looks the key up in a fixed translation context, as the free functions here have no tr() of
// their own. Without a translation the English key itself is shown.
QString cardText(const char* key)
{
    return QCoreApplication::translate("StatsShareCardContent", key);
}

QFont cardFont(qreal pixelSize, QFont::Weight weight, bool expanded = false, qreal tracking = 0)
{
    QFont font;
    // A font needs a positive pixel size, hence the floor of 1. Shrinking lands on whole pixels:
    // 34 * 0.95 = 32.3 becomes 32.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    if (expanded)
        font.setStretch(QFont::SemiExpanded);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

/// One figure: the label, the large value and an optional caption beside it.
struct FigureBlock {
    QString label;
    QString value;
    QString caption;
    qreal valueSize = 34;
    bool expanded = true;
    int lines = 1;
};

// Lists the blocks from top to bottom. Speed and minutes are present for any figures, while the
// mode block needs a non-empty mode, so the result holds two or three blocks.
QVector<FigureBlock> blocksOf(const RecordingStats& stats)
{
    QVector<FigureBlock> blocks;
    FigureBlock speed{cardText("Words per minute"), stats::cardSpeedText(stats.averageWordsPerMinute)};
    // Without a percentage the caption stays empty and the value gets the full width. The line
    // break in the text is where figures() splits the caption into rows.
    if (const auto faster = stats::percentFaster(stats.averageWordsPerMinute))
        speed.caption = cardText("%1% faster\nthan the avg. typer").arg(*faster);
    blocks.append(speed);
    blocks.append({cardText("Minutes Saved"), stats::cardMinutesText(stats.timeSaved, QLocale())});
    if (stats.mostUsedMode && !stats.mostUsedMode->isEmpty()) {
        const QString name = Mode::displayName(*stats.mostUsedMode);
        blocks.append({cardText("Your most used mode"), name, {}, qreal(stats::modeFontSize(name)), false, 2});
    }
    return blocks;
}

/// The value's lines at its size, shrunk (down to half) until they fit.
struct ValueLayout {
    QFont font;
    QStringList lines;
    qreal lineHeight = 0;
};

// Tries the value at full size and then in steps of 5 percent until it needs no more than
// block.lines lines and no line is too wide. A 34 pixel value goes down to 17 at the last step.
// The 1e-9 keeps that step in the loop although repeated subtraction does not reach 0.5 exactly.
ValueLayout layoutValue(const FigureBlock& block, qreal width)
{
    ValueLayout result;
    for (qreal scale = 1.0; scale >= 0.5 - 1e-9; scale -= 0.05) {
        result.font = cardFont(block.valueSize * scale, QFont::DemiBold, block.expanded, 0.18);
        const QFontMetricsF metrics(result.font);
        result.lineHeight = metrics.height();
        QTextLayout layout(block.value, result.font);
        layout.beginLayout();
        result.lines.clear();
        bool fits = true;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // A single word wider than the line cannot be wrapped, so the line count alone would
            // not reveal it. Half a unit of excess is tolerated.
            if (line.naturalTextWidth() > width + 0.5)
                fits = false;
            result.lines.append(block.value.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (fits && result.lines.size() <= block.lines)
            return result;
    }
    // Reached when even half size did not fit: the lines of that last attempt are cut to the
    // allowed number, and the last one kept is elided if it is too wide.
    while (result.lines.size() > block.lines)
        result.lines.removeLast();
    if (!result.lines.isEmpty())
        result.lines.last() = QFontMetricsF(result.font).elidedText(result.lines.last(), Qt::ElideRight, width);
    return result;
}

/// Draws (when a painter is given) or measures the figures; returns the height used.
qreal figures(QPainter* painter, const QRectF& area, const RecordingStats& stats)
{
    // Only the left, top and width of the area matter, so callers pass a height of 0. The y steps
    // run the same with and without a painter, which keeps measuring and drawing in agreement.
    const QVector<FigureBlock> blocks = blocksOf(stats);
    const QFont labelFont = cardFont(11, QFont::Medium, false, 0.16);
    const QFont captionFont = cardFont(10, QFont::Normal);
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    qreal y = area.top();
    for (int i = 0; i < blocks.size(); ++i) {
        const FigureBlock& block = blocks[i];
        qreal captionWidth = 0;
        QStringList captionLines;
        if (!block.caption.isEmpty()) {
            captionLines = block.caption.split(QLatin1Char('\n'));
            for (const QString& line : captionLines)
                captionWidth = std::max(captionWidth, QFontMetricsF(captionFont).horizontalAdvance(line));
        }
        // The caption takes its widest row plus a gap of 8 from the value. On a 259 wide card the
        // area is 221, so a caption of 60 leaves 153.
        const qreal valueWidth = area.width() - (captionWidth > 0 ? captionWidth + 8 : 0);
        const ValueLayout value = layoutValue(block, valueWidth);
        const qreal valueTop = y + labelHeight + 2;
        const qreal valueHeight = value.lineHeight * std::max<qsizetype>(1, value.lines.size());
        if (painter) {
            painter->setPen(Qt::white);
            painter->setFont(labelFont);
            painter->drawText(QRectF(area.left(), y, area.width(), labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              block.label);
            // The gradient is set in painter coordinates over all lines of the value, so a
            // two-line name shades once from top to bottom instead of once per line.
            QLinearGradient shade(0, valueTop, 0, valueTop + valueHeight);
            shade.setColorAt(0, QColor::fromRgbF(0.925f, 0.925f, 0.925f));
            shade.setColorAt(1, Qt::white);
            painter->setPen(QPen(QBrush(shade), 1));
            painter->setFont(value.font);
            for (int line = 0; line < value.lines.size(); ++line)
                painter->drawText(QRectF(area.left(), valueTop + line * value.lineHeight, valueWidth, value.lineHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, value.lines[line]);
            if (!captionLines.isEmpty()) {
                painter->setPen(QColor::fromRgbF(1, 1, 1, 0.55f));
                painter->setFont(captionFont);
                const qreal captionLineHeight = QFontMetricsF(captionFont).height();
                const qreal captionBottom = valueTop + valueHeight - 5;
                const qreal captionTop = captionBottom - captionLineHeight * captionLines.size();
                for (int line = 0; line < captionLines.size(); ++line)
                    painter->drawText(QRectF(area.right() - captionWidth, captionTop + line * captionLineHeight,
                                             captionWidth, captionLineHeight),
                                      Qt::AlignRight | Qt::AlignVCenter, captionLines[line]);
            }
        }
        y = valueTop + valueHeight;
        if (i < 2)
            y += kBlockGap;
    }
    return y - area.top();
}

} // namespace

StatsShareCardContent::StatsShareCardContent(RecordingStats stats, QWidget* parent)
    : WidgetBase(parent), m_stats(std::move(stats))
{
    setObjectName(QStringLiteral("StatsShareCardContent"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal StatsShareCardContent::naturalHeight(const RecordingStats& stats, qreal width)
{
    // Must use the same side inset as paint(), since a different width could wrap or shrink a
    // value differently and change the height.
    const QRectF area(kSideInset, 0, width - 2 * kSideInset, 0);
    return kWaveformTop + kWaveformHeight + kWaveformBottom + figures(nullptr, area, stats) + kBottomInset;
}

void StatsShareCardContent::paint(QPainter& painter, const QRectF& rect, const RecordingStats& stats)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    WaveformFingerprint::paint(
        painter, QRectF(rect.left() + 1, rect.top() + kWaveformTop, rect.width() - 2, kWaveformHeight), stats);
    const QRectF area(rect.left() + kSideInset, rect.top() + kWaveformTop + kWaveformHeight + kWaveformBottom,
                      rect.width() - 2 * kSideInset, 0);
    figures(&painter, area, stats);
    painter.restore();
}

QImage StatsShareCardContent::renderImage(const RecordingStats& stats, qreal cardWidth)
{
    // The layout stays in card units and the painter scales it: 1080 / 259 is about 4.17 pixels
    // per unit. Text therefore wraps as it does on a card of that width.
    const qreal scale = kImageWidth / cardWidth;
    const qreal height = naturalHeight(stats, cardWidth) + kImageExtraBlack;
    QImage image(kImageWidth, int(std::ceil(height * scale)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the white text needs a dark ground.
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(scale, scale);
    // The extra black is taken off again here, so the card sits at the top and the 30 units remain
    // empty below it.
    paint(painter, QRectF(0, 0, cardWidth, height - kImageExtraBlack), stats);
    return image;
}

QSize StatsShareCardContent::sizeHint() const
{
    return QSize(int(kCardWidth), heightForWidth(int(kCardWidth)));
}

int StatsShareCardContent::heightForWidth(int width) const
{
    // Rounded up so that a fractional height does not cut off the bottom edge.
    return int(std::ceil(naturalHeight(m_stats, width)));
}

void StatsShareCardContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_stats);
}

} // namespace velm
