#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include "ui/kit/SpeakerColorPalette.h"
#include "ui/meeting/MeetingStyle.h"

#include "ui/meeting/transcript/TranscriptChunkFade.h"
#include "ui/meeting/transcript/TranscriptHeaderText.h"
#include "ui/meeting/transcript/TranscriptReveal.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace velm {

namespace {

/// A speaker chip's label width in `font`. A meeting has a few labels, and
/// each frame of a reveal draws its row's chip again: each is measured once.
int labelWidth(const QFont& font, const QString& label)
{
    struct Widths {
        QFont font;
        QHash<QString, int> byLabel;
    };
    static auto* const widths = new Widths; // main thread only; kept to the end
    constexpr qsizetype kMostLabels = 256;
    if (widths->font != font || widths->byLabel.size() >= kMostLabels) {
        widths->font = font;
        widths->byLabel.clear();
    }
    const auto known = widths->byLabel.constFind(label);
    if (known != widths->byLabel.cend())
        return *known;
    return *widths->byLabel.insert(label, QFontMetrics(font).horizontalAdvance(label));
}

QTextLayout::FormatRange coloured(qsizetype start, qsizetype length, const QColor& color)
{
    QTextLayout::FormatRange range;
    range.start = int(start);
    range.length = int(length);
    range.format.setForeground(color);
    return range;
}

QColor withAlpha(QColor color, double factor)
{
    color.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

/// The text's colours as ranges that never overlap (the layout draws each
/// range over the ones before it): plain and accented runs, the live
/// draft's tokens at their opacities, and a clear tail from `hideFrom`, or
/// with `onlyTail` the tail alone.
QList<QTextLayout::FormatRange> textFormats(const QString& text, const TranscriptRowLook& look, qsizetype hideFrom,
                                            bool onlyTail)
{
    const qsizetype size = text.size();
    std::vector<QRgb> colors(size_t(size), look.textColor.rgba());
    if (onlyTail) {
        std::fill(colors.begin(), colors.begin() + std::clamp<qsizetype>(hideFrom, 0, size), qRgba(0, 0, 0, 0));
    } else {
        for (const TranscriptTextRun& run : look.runs) {
            if (run.style != TranscriptRunStyle::accent)
                continue;
            const qsizetype from = std::clamp<qsizetype>(run.range.start, 0, size);
            const qsizetype to = std::clamp<qsizetype>(run.range.end(), from, size);
            std::fill(colors.begin() + from, colors.begin() + to, look.accent.rgba());
        }
        if (look.revealStart >= 0 && look.revealStart <= size) {
            qsizetype cursor = look.revealStart;
            const QStringList tokens = TranscriptReveal::tokens(text.mid(look.revealStart));
            for (qsizetype i = 0; i < tokens.size(); ++i) {
                const double opacity = i < look.tokenOpacities.size() ? look.tokenOpacities.at(i) : 1;
                const QRgb color = withAlpha(look.textColor, opacity).rgba();
                std::fill(colors.begin() + cursor, colors.begin() + cursor + tokens.at(i).size(), color);
                cursor += tokens.at(i).size();
            }
        }
        if (hideFrom >= 0 && hideFrom < size)
            std::fill(colors.begin() + hideFrom, colors.end(), qRgba(0, 0, 0, 0));
    }
    QList<QTextLayout::FormatRange> formats;
    for (qsizetype start = 0; start < size;) {
        qsizetype end = start + 1;
        while (end < size && colors[size_t(end)] == colors[size_t(start)])
            ++end;
        if (qAlpha(colors[size_t(start)]) > 0)
            formats.append(coloured(start, end - start, QColor::fromRgba(colors[size_t(start)])));
        start = end;
    }
    return formats;
}

/// The fading chunk's layout: the row's text with only the tail from the
/// chunk's start coloured. It stays the same through the whole fade (only
/// the mask over it changes), so the rows fading now keep theirs rather
/// than laying the text out in every frame.
const QTextLayout& fadingTail(const QString& text, int width, const TranscriptRowLook& look)
{
    struct Tail {
        QString text;
        int width = 0;
        qsizetype chunkStart = -1;
        QRgb color = 0;
        QFont font;
        std::unique_ptr<QTextLayout> layout;
    };
    static auto* const tails = new std::deque<Tail>; // main thread only; kept to the end
    constexpr std::size_t kMostFading = 4;
    const QRgb color = look.textColor.rgba();
    const QFont font = TranscriptRowPainter::bodyFont();
    for (const Tail& tail : *tails)
        if (tail.width == width && tail.chunkStart == look.chunkStart && tail.color == color && tail.text == text &&
            tail.font == font)
            return *tail.layout;
    if (tails->size() >= kMostFading)
        tails->pop_front();
    auto layout = std::make_unique<QTextLayout>();
    TranscriptRowPainter::layOut(*layout, text, width);
    layout->setFormats(textFormats(text, look, look.chunkStart, true));
    TranscriptRowPainter::breakLines(*layout, width);
    tails->push_back({text, width, look.chunkStart, color, font, std::move(layout)});
    return *tails->back().layout;
}

} // namespace

QColor TranscriptRowPainter::speakerTint(const Speaker& speaker, ColorScheme scheme)
{
    const qint64 slot = speaker.colorIndex ? *speaker.colorIndex : speaker.index;
    // A speaker without a colour of their own is named in primary text: the
    // chip's label must keep 4.5:1 over the chip's own tint.
    return slot < 0 ? MeetingStyle::color(MeetingStyle::Color::primaryText, scheme)
                    : SpeakerColorPalette::color(slot, scheme);
}

QFont TranscriptRowPainter::bodyFont()
{
    // Every transcript text shares one font, so stacked reveal layers line up.
    return MeetingStyle::font(MeetingStyle::Font::transcript);
}

QFont TranscriptRowPainter::labelFont()
{
    return MeetingStyle::font(MeetingStyle::Font::speaker);
}

QFont TranscriptRowPainter::timeFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

QString TranscriptRowPainter::shownText(const QString& text)
{
    // One more: the shown text of a shown text is itself.
    if (text.size() <= kShownCharacters + 1)
        return text;
    qsizetype cut = kShownCharacters;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

void TranscriptRowPainter::layOut(QTextLayout& layout, const QString& text, int width)
{
    layout.clearLayout();
    layout.setText(shownText(text));
    layout.setFont(bodyFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Right-to-left blocks read from their own side; the row stays leading.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    breakLines(layout, width);
}

void TranscriptRowPainter::breakLines(QTextLayout& layout, int width)
{
    const qreal textWidth = std::max(1, width - 2 * kHorizontalPadding);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

int TranscriptRowPainter::height(const QString& text, int width)
{
    // One layout measures every row: its engine's buffers are kept.
    thread_local QTextLayout layout;
    layOut(layout, text, width);
    const int textHeight =
        text.isEmpty() ? QFontMetrics(bodyFont()).height() : int(std::ceil(layout.boundingRect().height()));
    return kVerticalPadding * 2 + kHeaderHeight + kSpacing + textHeight;
}

QPoint TranscriptRowPainter::textOrigin(const QRect& rect)
{
    return rect.topLeft() + QPoint(kHorizontalPadding, kVerticalPadding + kHeaderHeight + kSpacing);
}

QRectF TranscriptRowPainter::identifyingBarRect(const QRect& rect)
{
    const QRect header(rect.left() + kHorizontalPadding, rect.top() + kVerticalPadding,
                       rect.width() - 2 * kHorizontalPadding, kHeaderHeight);
    return QRectF(header.left(), header.center().y() - 4, 72, 8);
}

QRect TranscriptRowPainter::chipRect(const QRect& rect, const QString& label)
{
    const int width = labelWidth(labelFont(), label) + 12;
    return QRect(rect.left() + kHorizontalPadding - 6, rect.top() + kVerticalPadding, width, kHeaderHeight);
}

QRect TranscriptRowPainter::textArea(const QRect& rect)
{
    return rect.adjusted(0, kVerticalPadding + kHeaderHeight, 0, 0);
}

void TranscriptRowPainter::paint(QPainter& painter, const QRect& rect, const QString& wholeText, QTextLayout& layout,
                                 const TranscriptRowLook& look, const QRegion* dirty)
{
    const QString text = shownText(wholeText);
    painter.save();
    const double entrance = std::clamp(look.entranceProgress, 0.0, 1.0);
    if (entrance < 1) {
        painter.setOpacity(painter.opacity() * TranscriptChunkFade::entranceOpacity(entrance));
        painter.translate(0, TranscriptChunkFade::entranceOffset(entrance));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.playing) {
        QPainterPath tint;
        tint.addRoundedRect(QRectF(rect), kCornerRadius, kCornerRadius);
        painter.fillPath(tint, withAlpha(look.accent, 0.1 * std::clamp(look.tint, 0.0, 1.0)));
    }

    // Header: the chip, the identifying bar or nothing; the time at the end.
    const QRect header(rect.left() + kHorizontalPadding, rect.top() + kVerticalPadding,
                       rect.width() - 2 * kHorizontalPadding, kHeaderHeight);
    // An entrance moves the header with the row: the painter's transform places it.
    const bool headerDirty =
        dirty == nullptr || entrance < 1 ||
        dirty->intersects(rect.adjusted(0, 0, 0, kVerticalPadding + kHeaderHeight - rect.height()));
    if (look.identifying) {
        const QRectF bar = identifyingBarRect(rect);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(look.speakerTint, look.pulse));
        painter.drawRoundedRect(bar, 4, 4);
    } else if (!look.speakerLabel.isEmpty() && headerDirty) {
        const QRect chip = chipRect(rect, look.speakerLabel);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(look.speakerTint, 0.14));
        painter.drawRoundedRect(QRectF(chip), kHeaderHeight / 2.0, kHeaderHeight / 2.0);
        painter.setPen(look.speakerTint);
        TranscriptHeaderText::draw(painter, chip, Qt::AlignCenter, labelFont(), look.speakerLabel);
    }
    if (!look.time.isEmpty() && headerDirty) {
        painter.setPen(look.timeColor);
        TranscriptHeaderText::draw(painter, header, Qt::AlignRight | Qt::AlignVCenter, timeFont(), look.time);
    }

    // Text: the steady part, then a fading chunk through its gradient mask.
    const QPoint origin = textOrigin(rect);
    const bool fading = look.chunkStart >= 0 && look.chunkStart < text.size() && look.chunkFade < 1;
    // The layout's own pass draws nothing: every character is drawn once,
    // in its range's colour.
    painter.setPen(Qt::transparent);
    const QList<QTextLayout::FormatRange> formats = textFormats(text, look, fading ? look.chunkStart : -1, false);
    if (layout.formats() != formats) {
        // New formats drop the lines; colours alone break them the same way.
        layout.setFormats(formats);
        breakLines(layout, rect.width());
    }
    layout.draw(&painter, origin);
    if (fading) {
        const QRectF bounds = layout.boundingRect();
        // At the target's resolution, however it is reached (a high-density
        // screen, or a grab scaled by the painter), so the chunk stays sharp.
        const qreal deviceScale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        const qreal scale = std::max<qreal>({deviceScale, std::abs(painter.deviceTransform().m22()), 1.0});
        QImage chunk((bounds.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        chunk.setDevicePixelRatio(scale);
        chunk.fill(Qt::transparent);
        {
            QPainter chunkPainter(&chunk);
            chunkPainter.setRenderHint(QPainter::Antialiasing);
            chunkPainter.setPen(Qt::transparent);
            fadingTail(text, rect.width(), look).draw(&chunkPainter, -bounds.topLeft());
            chunkPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient mask(0, 0, 0, bounds.height());
            mask.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(TranscriptChunkFade::maskTop(look.chunkFade))));
            mask.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(TranscriptChunkFade::maskBottom(look.chunkFade))));
            chunkPainter.fillRect(QRectF(QPointF(0, 0), bounds.size()), mask);
        }
        painter.drawImage(origin + bounds.topLeft(), chunk);
    }
    painter.restore();
}

void TranscriptRowPainter::paintListFades(QPainter& painter, const QSize& view, const QColor& panel, int scrolled,
                                          bool review)
{
    // The list fades under the tools at the top once scrolled (up to 48
    // points, never more than 45 % of the height) and, in review, over its
    // last 12 points; the panel's own colour makes the fade.
    const int h = std::max(1, view.height());
    QColor clear = panel;
    clear.setAlpha(0);
    const double top = std::min(std::clamp(double(scrolled), 0.0, 48.0) / h, 0.45);
    const int fadeWidth = std::max(0, view.width() - 24); // the scroll bar's side stays clear
    if (top > 0) {
        QLinearGradient gradient(0, 0, 0, top * h);
        gradient.setColorAt(0, panel);
        QColor partly = panel;
        partly.setAlphaF(0.7f);
        gradient.setColorAt(0.4, partly);
        gradient.setColorAt(1, clear);
        painter.fillRect(QRectF(0, 0, fadeWidth, top * h), gradient);
    }
    if (review) {
        const double bottom = std::min(h <= 1 ? 12.0 : 12.0 / h, 0.45) * h;
        QLinearGradient gradient(0, h - bottom, 0, h);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, panel);
        painter.fillRect(QRectF(0, h - bottom, fadeWidth, bottom), gradient);
    }
}

} // namespace velm
