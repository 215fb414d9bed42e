/*
 * Resamples the stored levels into evenly spaced bars, paints them and turns pointer and key input
 * into seek signals. layout computes the bar rectangles for both paintEvent and the cached images
 * of restingBars, so the two always agree on positions. Input never changes the progress here: the
 * signals carry a fraction out, and the bars move when the owner calls setProgress. A drag sends
 * scrubStateChanged and seekRequested, then seekEnded on release; keys and accessibility send
 * seekEnded alone.
 */
#include "ui/meeting/ScrubberWaveform.h"

#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PaintTargetScale.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/ScrubberWaveformAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velm {

ScrubberWaveform::ScrubberWaveform(QWidget* parent) : WidgetBase(parent)
{
    // Before anything announces a change: the first announcement makes and
    // keeps the widget's accessible interface.
    ScrubberWaveformAccessible::installFactory();
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(tr("Playback position"));
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::attach(this, 4);
}

// The cached images are matched by size, density and colour, not by levels, so they must be
// dropped here or the old waveform would stay on screen.
void ScrubberWaveform::setBars(std::vector<double> bars)
{
    m_bars = std::move(bars);
    m_restingPlayed = {};
    m_restingUnplayed = {};
    update();
}

void ScrubberWaveform::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

void ScrubberWaveform::setScrubIntensity(double intensity)
{
    m_scrubIntensity = intensity;
    update();
}

double ScrubberWaveform::fractionAt(qreal x, qreal width)
{
    const double f = width > 0 ? double(x / width) : 0.0;
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

// The bar count follows from the width, not from the number of levels: 200 points at a pitch of
// 2.5 give 80 bars. Each bar takes its level at the same relative position in `bars`, interpolated
// between the two nearest levels. Without levels the result is empty.
std::vector<ScrubberWaveform::Bar> ScrubberWaveform::layout(qreal width, qreal height, const std::vector<double>& bars,
                                                            double progress, double scrubIntensity, const Shape& shape)
{
    std::vector<Bar> drawn;
    const std::size_t n = bars.size();
    if (n == 0)
        return drawn;
    const int whole = int(std::floor(width / shape.pitch));
    // At least one bar, even in a canvas narrower than one pitch.
    const int count = std::max(whole, 1);
    const qreal playhead = width * qreal(progress);
    drawn.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // t runs from 0 at the first bar to 1 at the last; a lone bar takes 0, as count - 1 would
        // divide by zero.
        const double t = whole < 2 ? 0.0 : double(i) / double(count - 1);
        const qreal x = i * shape.pitch;
        double v = bars[0];
        if (n > 1) {
            const double s = t * double(n - 1);
            const std::size_t lo = std::size_t(std::floor(s));
            // At t = 1, lo is already the last index, so hi is held there. With three levels, t =
            // 0.25 gives s = 0.5, the mean of the first two.
            const std::size_t hi = std::min(lo + 1, n - 1);
            v = (1 - (s - double(lo))) * bars[lo] + (s - double(lo)) * bars[hi];
        }
        if (!std::isfinite(v))
            v = 0;
        const qreal d = (x - playhead) / shape.lensRadius;
        // A bell curve around the playhead: 1 at its centre, about 0.37 at one lens radius.
        const qreal w = std::exp(-d * d);
        // The 1.5 point minimum keeps silent stretches visible and is applied before the lens. At
        // height 26 and full intensity, a level of 0.5 at the playhead grows from 13 to 19.5
        // points; a level of 0.8 would reach 31.2 and is capped at 26.
        const qreal h = std::min(height, (1 + w * qreal(scrubIntensity) * shape.lensBoost) *
                                             std::max<qreal>(qreal(v) * height, 1.5));
        drawn.push_back({QRectF(x, (height - h) / 2, shape.barWidth, h), t <= progress});
    }
    return drawn;
}

std::vector<ScrubberWaveform::Bar> ScrubberWaveform::layout(qreal width, qreal height, const std::vector<double>& bars,
                                                            double progress, double scrubIntensity)
{
    return layout(width, height, bars, progress, scrubIntensity, Shape());
}

// Redraws the layer only if size, density or colour differ from the cached one. Each colour has
// its own cache, so fetching one layer leaves the other intact.
const QImage& ScrubberWaveform::restingBars(bool played, const QColor& colour, qreal ratio)
{
    RestingCache& cache = played ? m_restingPlayed : m_restingUnplayed;
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (cache.image.size() == pixels && cache.image.devicePixelRatio() == ratio && cache.colour == colour)
        return cache.image;
    cache.colour = colour;
    cache.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cache.image.setDevicePixelRatio(ratio);
    cache.image.fill(Qt::transparent);
    QPainter painter(&cache.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const Shape shape;
    // With intensity 0 the rectangles don't depend on the progress, so one image serves for each
    // playhead position. The played flags are ignored; paintEvent chooses the layer by clipping.
    for (const Bar& bar : layout(width(), height(), m_bars, 0, 0, shape))
        painter.drawRoundedRect(bar.rect, shape.barWidth / 2, shape.barWidth / 2);
    return cache.image;
}

void ScrubberWaveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor played = MeetingStyle::color(MeetingStyle::Color::waveformPlayed).resolved(palette());
    const QColor unplayed = MeetingStyle::color(MeetingStyle::Color::waveformUnplayed).resolved(palette());
    const Shape shape;
    const auto bars = layout(width(), height(), m_bars, m_progress, m_scrubIntensity, shape);
    if (bars.empty())
        return;
    // Away from the lens the bars keep their resting shape while the
    // playhead moves: two cached layers split between the last played bar
    // and the next, instead of a rounded rectangle per bar on every frame.
    qreal split = 0;
    for (const Bar& bar : bars) {
        // The middle of the gap after the last played bar: a bar at 10 ends at 11.5, the next
        // starts at 12.5, and the split is 12. It stays 0 if no bar is played.
        if (bar.played)
            split = bar.rect.left() + shape.pitch - (shape.pitch - shape.barWidth) / 2;
    }
    const QRectF all(rect());
    // The lens grows the bars within four radii of the playhead (beyond,
    // by less than a millionth): only those are drawn one by one.
    qreal lensLeft = all.right() + 1, lensRight = lensLeft;
    std::size_t first = bars.size(), last = 0;
    if (m_scrubIntensity > 0) {
        const qreal playhead = width() * qreal(m_progress);
        const qreal reach = 4 * shape.lensRadius;
        const qreal gap = (shape.pitch - shape.barWidth) / 2;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const QRectF& r = bars[i].rect;
            if (r.right() < playhead - reach || r.left() > playhead + reach)
                continue;
            first = std::min(first, i);
            last = i;
        }
        if (first <= last) {
            // Half a gap on either side puts the clip edges between bars, so no resting bar is cut
            // or drawn twice.
            lensLeft = bars[first].rect.left() - gap;
            lensRight = bars[last].rect.right() + gap;
        }
    }
    // At the density of the pixels being painted: a widget rendered into
    // an image paints at the image's density, not its own.
    const qreal ratio = paintTargetScale(painter);
    // Paints the resting bars between two x positions, played layer up to the split and unplayed
    // layer after it. A stretch wholly on one side gives the other clip zero width: from 180 to
    // 200 with the split at 100, only the unplayed layer shows.
    const auto drawResting = [&](qreal from, qreal to) {
        if (to <= from)
            return;
        painter.save();
        painter.setClipRect(QRectF(from, all.top(), std::max<qreal>(0, std::min(to, split) - from), all.height()));
        painter.drawImage(all, restingBars(true, played, ratio));
        const qreal unplayedFrom = std::max(from, split);
        painter.setClipRect(QRectF(unplayedFrom, all.top(), std::max<qreal>(0, to - unplayedFrom), all.height()));
        painter.drawImage(all, restingBars(false, unplayed, ratio));
        painter.restore();
    };
    drawResting(all.left(), std::min(lensLeft, all.left() + all.width()));
    drawResting(lensRight, all.left() + all.width());
    for (std::size_t i = first; i <= last && i < bars.size(); ++i) {
        painter.setBrush(bars[i].played ? played : unplayed);
        painter.drawRoundedRect(bars[i].rect, shape.barWidth / 2, shape.barWidth / 2);
    }
}

void ScrubberWaveform::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    setCursor(Qt::SizeHorCursor);
    // The scrubbing state goes out before the first position, so the owner already knows of the
    // drag when the seek arrives. A plain click takes the same path and ends in seekEnded on
    // release.
    emit scrubStateChanged(true);
    emit seekRequested(fractionAt(event->position().x(), width()));
}

void ScrubberWaveform::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    emit scrubStateChanged(true);
    emit seekRequested(fractionAt(event->position().x(), width()));
}

void ScrubberWaveform::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::ArrowCursor);
    emit scrubStateChanged(false);
    emit seekEnded(fractionAt(event->position().x(), width()));
}

// A step that is zero, negative or not finite is ignored and the previous one stays.
void ScrubberWaveform::setKeyStep(double fraction)
{
    if (std::isfinite(fraction) && fraction > 0)
        m_keyStep = std::min(fraction, 1.0);
}

void ScrubberWaveform::stepBy(int steps)
{
    // Clamped before stepping, as setProgress accepts values out of range: from 1.2, one 0.05 step
    // back lands on 0.95.
    const double from = std::isfinite(m_progress) ? std::clamp(m_progress, 0.0, 1.0) : 0.0;
    seekTo(from + m_keyStep * steps);
}

void ScrubberWaveform::seekTo(double fraction)
{
    const double target = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    emit seekEnded(target);
}

void ScrubberWaveform::setValueText(const QString& text)
{
    if (text == m_valueText)
        return;
    m_valueText = text;
    // The event carries the clamped progress, so the owner sets the progress before the text.
    // Unchanged text sends nothing, which spares screen readers an event per playhead move.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, std::clamp(std::isfinite(m_progress) ? m_progress : 0.0, 0.0, 1.0));
        QAccessible::updateAccessibility(&event);
    }
}

void ScrubberWaveform::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: stepBy(-1); break;
    case Qt::Key_Right:
    case Qt::Key_Up: stepBy(1); break;
    case Qt::Key_Home: seekTo(0); break;
    case Qt::Key_End: seekTo(1); break;
    // Returns before the accept below, so other keys keep the base class's handling and can reach
    // the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace velm
