/*
 * Animates the waveform between two sets of bars, m_from and m_target, with m_progress saying how
 * far the change has come. Each timer tick calls refresh, which computes new target bars through
 * WaveformBars, takes the shape now on screen as the new start and restarts the animation.
 * paintEvent only blends the two sets. The timer is started by showEvent and stopped by hideEvent.
 */
#include "ui/recording/WaveformView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/recording/RecordingViewModel.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace velm {

namespace {

// Blends position and size separately; t = 0 gives from and t = 1 gives to.
QRectF between(const QRectF& from, const QRectF& to, double t)
{
    return {from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
            from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t};
}

} // namespace

WaveformView::WaveformView(RecordingViewModel& model, double width, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_width(width), m_tick(new QTimer(this)),
      m_shapeChange(new QVariantAnimation(this))
{
    setFixedSize(int(std::ceil(width)), int(WaveformBars::kViewHeight));
    setAttribute(Qt::WA_TranslucentBackground);
    rebuildBars(false);
    m_tick->setInterval(WaveformBars::kTickMs);
    connect(m_tick, &QTimer::timeout, this, &WaveformView::refresh);
    m_shapeChange->setStartValue(0.0);
    m_shapeChange->setEndValue(1.0);
    m_shapeChange->setDuration(WaveformBars::kAnimationMs);
    connect(m_shapeChange, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    // A minimise or restore flattens the bars until the next tick reshapes them.
    connect(&m_model, &RecordingViewModel::minimizedChanged, this, [this] {
        rebuildBars(true);
        refresh();
    });
}

void WaveformView::rebuildBars(bool afterResize)
{
    const int count = WaveformBars::barCount(m_width);
    m_target.clear();
    for (int i = 0; i < count; ++i)
        m_target.push_back(WaveformBars::flatBar(i, m_width, afterResize ? 0.3 : 0.1));
    // Equal sets and a progress of 1 make the flat shape appear at once, with no animation left
    // running towards the old one.
    m_from = m_target;
    m_shapeChange->stop();
    m_progress = 1;
    update();
}

void WaveformView::refresh()
{
    const RecordingState state = m_model.recordingState();
    switch (state) {
    case RecordingState::recording: m_samples = WaveformBars::samplesFromLevels(m_model.levels()); break;
    case RecordingState::initializing:
    case RecordingState::processing:
    // These states share m_sinePhase, so the wave travels on without a jump when the engine moves
    // from one to the next.
    case RecordingState::printing:
        m_samples = WaveformBars::sineSamples(WaveformBars::barCount(m_width), m_sinePhase,
                                              state == RecordingState::initializing);
        break;
    case RecordingState::ready:
    case RecordingState::complete: return; // the bars keep their shape, flattened ones included
    }
    std::vector<WaveformBar> next = m_target;
    WaveformBars::applySamples(next, m_samples, m_width, state, m_model.transcribeProgress());
    // An unchanged target leaves a running animation to finish instead of restarting it.
    if (next == m_target)
        return;
    // Start from where the bars are now, mid-change included.
    std::vector<WaveformBar> current = m_target;
    for (size_t i = 0; i < current.size() && i < m_from.size(); ++i)
        current[i] = {between(m_from[i].rect, m_target[i].rect, m_progress),
                      m_from[i].opacity + (m_target[i].opacity - m_from[i].opacity) * m_progress};
    // Replaced only now, because the loop above still needed the old start and the old target to
    // work out the shape on screen.
    m_from = std::move(current);
    m_target = std::move(next);
    startShapeChange();
}

void WaveformView::startShapeChange()
{
    m_shapeChange->stop();
    // With reduced motion the bars jump straight to the target.
    if (ReducedMotion::shared().isOn()) {
        settle();
        return;
    }
    // Progress 0 shows m_from, which is the shape just on screen, so the change starts without a
    // jump.
    m_progress = 0;
    m_shapeChange->start();
}

void WaveformView::settle()
{
    m_shapeChange->stop();
    m_from = m_target;
    m_progress = 1;
    update();
}

void WaveformView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer's first timeout comes a full interval after it starts, so the bars are brought up
    // to date here first.
    refresh();
    m_tick->start();
}

void WaveformView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick->stop();
}

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor ink = colorSchemeOf(palette()) == ColorScheme::dark ? Qt::white : Qt::black;
    for (size_t i = 0; i < m_target.size(); ++i) {
        // Falls back to the target, and so to no movement, for a bar that has no starting shape.
        const WaveformBar& from = i < m_from.size() ? m_from[i] : m_target[i];
        const WaveformBar& to = m_target[i];
        const double opacity = from.opacity + (to.opacity - from.opacity) * m_progress;
        // Bar opacities may exceed 1, while QPainter expects a value from 0 to 1.
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
        painter.fillRect(between(from.rect, to.rect, m_progress), ink);
    }
}

} // namespace velm
