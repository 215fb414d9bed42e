/*
 * Draws a row of bars whose heights and opacities glide from one set of samples to the next. Each
 * bar stores a start and an end value, and a single shared progress places all of them between the
 * two. New samples first freeze the bars where they are drawn, then set new ends and restart the
 * progress. A change of geometry resets the bars to their resting dots before samples are applied.
 */
#include "ui/onboarding/kit/OnboardingWaveformBars.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velm {

OnboardingWaveformBars::OnboardingWaveformBars(int barCount, int barMaxHeight, QSizeF viewSize,
                                               std::optional<QColor> barColor, QWidget* parent)
    : WidgetBase(parent), m_barCount(barCount), m_barMaxHeight(barMaxHeight), m_viewSize(viewSize), m_fixedColor(barColor),
      m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    rebuild();
}

QSize OnboardingWaveformBars::sizeHint() const
{
    return m_viewSize.toSize();
}

// Each bar takes a 4-point slot, and the row of slots is centred, including the gap after the last
// bar. With 5 bars in a view 40 wide the first starts at 20 - 10 = 10 and the last at 26.
QRectF OnboardingWaveformBars::barRect(int index, int barCount, QSizeF viewSize, qreal height)
{
    const qreal x = 4.0 * index + viewSize.width() / 2 - 2.0 * barCount;
    return QRectF(x, viewSize.height() / 2 - height / 2, 2, height);
}

// Above 9 samples a half sine lowers the bars towards the ends. A sample of 20 at index 1 of 12
// gives 20 × sin(15°), about 5.2; at index 6 the factor is 1, and a maximum of 16 cuts it to 16.
qreal OnboardingWaveformBars::barHeight(int value, int index, int sampleCount, int barMaxHeight)
{
    if (value <= 2)
        return 2;
    const double envelope = sampleCount > 9 ? std::sin(std::numbers::pi * index / sampleCount) : 1.0;
    return std::max(0.0, std::min(double(barMaxHeight), std::max(value, 2) * envelope));
}

qreal OnboardingWaveformBars::currentHeight(int index) const
{
    const Bar& bar = m_bars.at(size_t(index));
    return bar.fromHeight + (bar.toHeight - bar.fromHeight) * m_progress;
}

qreal OnboardingWaveformBars::currentOpacity(int index) const
{
    const Bar& bar = m_bars.at(size_t(index));
    return bar.fromOpacity + (bar.toOpacity - bar.fromOpacity) * m_progress;
}

QColor OnboardingWaveformBars::barColor() const
{
    return m_fixedColor ? *m_fixedColor : palette().color(QPalette::WindowText);
}

void OnboardingWaveformBars::setOverallOpacity(qreal opacity)
{
    m_overallOpacity = opacity;
    update();
}

// Start and end values are equal in a fresh bar, so it rests at any progress. A negative count
// gives no bars.
void OnboardingWaveformBars::rebuild()
{
    m_animation->stop();
    m_bars.assign(size_t(std::max(0, m_barCount)), Bar{});
    m_progress = 1;
    update();
}

// Bars without a sample stay at the height and opacity they have now, and too few samples always
// restart the animation.
void OnboardingWaveformBars::setSamples(const std::vector<int>& samples)
{
    const int count = int(samples.size());
    // The same targets again (a silent or steady microphone): the bars go on
    // as they are, and bars at rest draw nothing.
    bool same = true;
    for (int i = 0; i < m_barCount && i < count && same; ++i) {
        const Bar& bar = m_bars[size_t(i)];
        same = bar.toHeight == barHeight(samples[size_t(i)], i, count, m_barMaxHeight) && bar.toOpacity == 1;
    }
    if (same && count >= m_barCount)
        return;
    // Every bar continues from where it is drawn now.
    for (int i = 0; i < m_barCount; ++i) {
        Bar& bar = m_bars[size_t(i)];
        // Both are read before the bar is changed, and with the old progress, which is why that is
        // reset only after the loop. A bar halfway from 4 to 12 continues from 8.
        const qreal height = currentHeight(i), opacity = currentOpacity(i);
        bar.fromHeight = bar.toHeight = height;
        bar.fromOpacity = bar.toOpacity = opacity;
        if (i < count) {
            bar.toHeight = barHeight(samples[size_t(i)], i, count, m_barMaxHeight);
            bar.toOpacity = 1;
        }
    }
    m_progress = 0;
    m_animation->stop();
    m_animation->start();
    update();
}

void OnboardingWaveformBars::configure(int barCount, int barMaxHeight, QSizeF viewSize, const std::vector<int>& samples)
{
    if (barCount != m_barCount || barMaxHeight != m_barMaxHeight || viewSize != m_viewSize) {
        m_barCount = barCount;
        m_barMaxHeight = barMaxHeight;
        m_viewSize = viewSize;
        rebuild();
        // The size hint is the view size, so the layout has to ask again.
        updateGeometry();
    }
    setSamples(samples);
}

void OnboardingWaveformBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = barColor();
    // Centres the view when the layout gives the widget another size.
    const QPointF origin((width() - m_viewSize.width()) / 2, (height() - m_viewSize.height()) / 2);
    for (int i = 0; i < m_barCount; ++i) {
        QPainterPath bar;
        bar.addRoundedRect(barRect(i, m_barCount, m_viewSize, currentHeight(i)).translated(origin), 1, 1);
        p.setOpacity(currentOpacity(i) * m_overallOpacity);
        p.fillPath(bar, color);
    }
}

} // namespace velm
