/*
 * Draws a recording's amplitudes as thin bars and turns presses and drags into scrub fractions.
 * The width decides how many bars to ask the provider for; the reply becomes the target heights,
 * which the shown heights approach by animation. Painting reads only the shown heights and the
 * progress. The view does not change its own progress while scrubbing: it emits the fraction, and
 * the owner answers through setProgress.
 */
#include "ui/history/RecordingWaveformView.h"

#include "history/WaveformDataProvider.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/TimingCurves.h"
#include "util/HexColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace velm {

RecordingWaveformView::RecordingWaveformView(Recording recording, WaveformDataProvider& provider, QWidget* parent)
    : WidgetBase(parent), m_recording(std::move(recording)), m_provider(provider), m_widthSettle(new QTimer(this)),
      m_heightAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The width is read on the main thread when it has settled, so the bar
    // count always belongs to the latest width.
    m_widthSettle->setSingleShot(true);
    m_widthSettle->setInterval(kWidthSettleMs);
    connect(m_widthSettle, &QTimer::timeout, this, &RecordingWaveformView::loadAmplitudes);
    m_heightAnimation->setStartValue(0.0);
    m_heightAnimation->setEndValue(1.0);
    m_heightAnimation->setDuration(int(kHeightAnimationSeconds * 1000));
    m_heightAnimation->setEasingCurve(TimingCurves::easeOut());
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Each bar moves in a straight line between its old and new height: from 0.2 to 0.8 it
        // stands at 0.5 when t is 0.5. Bars without an old height grow from 0, and surplus old
        // bars vanish on the first step.
        const double t = value.toDouble();
        m_amplitudes.resize(m_toAmplitudes.size());
        for (qsizetype i = 0; i < m_toAmplitudes.size(); ++i) {
            const float from = i < m_fromAmplitudes.size() ? m_fromAmplitudes[i] : 0.0f;
            m_amplitudes[i] = from + (m_toAmplitudes[i] - from) * float(t);
        }
        update();
    });
}

int RecordingWaveformView::barCountFor(double width)
{
    // Part of a bar does not count: width 200 gives 192 / 3 = 64 bars. Width 50 would give 14 and
    // is raised to 20.
    return std::max(kMinimumBars, int((width - 8) / kBarPitch));
}

bool RecordingWaveformView::isBarPlayed(int index, int count, double progress)
{
    // A bar counts as played once progress has passed its left edge by more than 0.001. With 20
    // bars at 0.5, bars 0 to 9 are played and bar 10, whose edge is exactly 0.5, is not.
    return count > 0 && progress > double(index) / double(count) + 0.001;
}

void RecordingWaveformView::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

void RecordingWaveformView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A settle timer still running would fetch again for the same width, so it is stopped before
    // loading.
    m_widthSettle->stop();
    loadAmplitudes();
}

void RecordingWaveformView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden view does not load on resize; showEvent fetches for whatever width it then has.
    // Each further resize restarts the timer.
    if (isVisible())
        m_widthSettle->start();
}

void RecordingWaveformView::loadAmplitudes()
{
    const int count = barCountFor(width());
    // A count, not a flag, since a resize can start a load while another is still running.
    ++m_pendingLoads;
    auto loading = m_provider.amplitudes(m_recording, count);
    QCoro::connect(std::move(loading), this, [this](QList<float> amplitudes) {
        --m_pendingLoads;
        setAmplitudes(std::move(amplitudes));
    });
}

void RecordingWaveformView::setAmplitudes(QList<float> amplitudes)
{
    // Stopped before the copy, so a reply arriving mid-animation continues from the heights on
    // screen instead of jumping.
    m_heightAnimation->stop();
    m_fromAmplitudes = m_amplitudes;
    m_toAmplitudes = std::move(amplitudes);
    if (m_animatesHeights) {
        m_heightAnimation->start();
    } else {
        m_amplitudes = m_toAmplitudes;
        update();
    }
    // Sent when the new targets are in; with animation on, amplitudes() may still be between the
    // old and new heights.
    emit amplitudesChanged();
}

void RecordingWaveformView::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    const QColor played = forScheme(scheme, systemBlue(), colorFromHex(u"#7DCBFF"));
    const QColor quiet = forScheme(scheme, blackAt(0.45), whiteAt(0.2));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int count = int(m_amplitudes.size());
    const double middle = height() / 2.0;
    for (int i = 0; i < count; ++i) {
        // Silence still leaves a bar 1 point high, 0.5 gives 9.5 and full amplitude 18.
        const double barHeight = double(std::clamp(m_amplitudes[i], 0.0f, 1.0f)) * 17 + 1;
        const QRectF bar(i * kBarPitch, middle - barHeight / 2, 1, barHeight);
        painter.setBrush(isBarPlayed(i, count, m_progress) ? played : quiet);
        painter.drawRoundedRect(bar, 0.5, 0.5);
    }
}

double RecordingWaveformView::fractionAt(double x) const
{
    if (width() <= 0)
        return 0;
    // A drag keeps reporting outside the widget, so x is clamped: 250 on a width of 200 gives 1.
    return std::clamp(x / width(), 0.0, 1.0);
}

void RecordingWaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    event->accept();
    m_scrubbing = true;
    emit scrubMoved(fractionAt(event->position().x()));
}

void RecordingWaveformView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_scrubbing)
        emit scrubMoved(fractionAt(event->position().x()));
}

void RecordingWaveformView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Releasing another button during a drag does not end the scrub.
    if (!m_scrubbing || event->button() != Qt::LeftButton)
        return;
    m_scrubbing = false;
    emit scrubEnded(fractionAt(event->position().x()));
}

} // namespace velm
