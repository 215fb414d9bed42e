/*
 * Draws a small recorder pill whose geometry, shadow and tint all derive from one shape progress,
 * while a child widget shows the level bars at an opacity of its own. A recording change sets the
 * shape at once and starts a delayed spring on the bars' opacity. The live variant adds the data
 * path: a level change in the feed triggers a refresh, which turns the levels into six samples and
 * passes them to the bars. It holds the feed by reference and drops its consumer flag on
 * destruction, so the feed must outlive it.
 */
#include "ui/onboarding/kit/OnboardingMiniPill.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/DropShadowCache.h"
#include "ui/onboarding/kit/OnboardingLevelFeed.h"
#include "ui/onboarding/kit/OnboardingWaveformBars.h"
#include "util/AudioFileHelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <springs/SpringCurve.h>

#include <cmath>

namespace velm {

namespace {

constexpr QSizeF kIdleSize(45, 8);
constexpr QSizeF kRecordingSize(60, 32);
constexpr QSizeF kBarsSize(40, 30);
constexpr int kBarCount = 6;
constexpr int kBarMaxHeight = 18;
// Room for the recording shadow (radius 6, four points down).
constexpr int kSideMargin = 10;
constexpr int kTopMargin = 8;
constexpr int kBottomMargin = 14;

} // namespace

OnboardingMiniPill::OnboardingMiniPill(QWidget* parent)
    : WidgetBase(parent), m_bars(new OnboardingWaveformBars(kBarCount, kBarMaxHeight, kBarsSize, QColor(Qt::white), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_bars->setFixedSize(kBarsSize.toSize());
    m_bars->hide();
}

QSize OnboardingMiniPill::sizeHint() const
{
    // Sized for the recording state plus shadow room, 80 × 54, so the widget keeps its size while
    // the pill grows inside it.
    return QSize(int(kRecordingSize.width()) + 2 * kSideMargin,
                 int(kRecordingSize.height()) + kTopMargin + kBottomMargin);
}

QSizeF OnboardingMiniPill::pillSize(qreal t)
{
    return kIdleSize + (kRecordingSize - kIdleSize) * t;
}

qreal OnboardingMiniPill::pillCornerRadius(qreal t)
{
    // Half of the pill's height at every progress, so the ends stay fully round: at 0.5 the height
    // is 20 and the corner 10.
    return 4 + 12 * t;
}

QRectF OnboardingMiniPill::pillRect() const
{
    const QSizeF size = pillSize(m_shapeProgress);
    // The centre comes from the recording height even when idle, so the pill grows around a fixed
    // point: y is 24, and the idle bar spans 20 to 28.
    const QPointF centre(width() / 2.0, kTopMargin + kRecordingSize.height() / 2);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void OnboardingMiniPill::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QPointF centre(width() / 2.0, kTopMargin + kRecordingSize.height() / 2);
    m_bars->move((centre - QPointF(kBarsSize.width() / 2, kBarsSize.height() / 2)).toPoint());
}

void OnboardingMiniPill::setShapeProgress(qreal progress)
{
    // Clamping keeps an overshooting caller from growing the pill past the fixed widget size.
    m_shapeProgress = std::clamp(progress, 0.0, 1.0);
    update();
}

void OnboardingMiniPill::setWaveOpacity(qreal opacity)
{
    m_waveOpacity = std::clamp(opacity, 0.0, 1.0);
    m_bars->setVisible(m_waveOpacity > 0);
    m_bars->setOverallOpacity(m_waveOpacity);
}

void OnboardingMiniPill::setSamples(const std::vector<int>& samples)
{
    m_bars->setSamples(samples);
}

void OnboardingMiniPill::setRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    setShapeProgress(recording ? 1 : 0);
    // Before the first show only the shape follows; showEvent then sets the bars to the current
    // state without a fade.
    if (m_appeared)
        setWaveShown(recording, !ReducedMotion::shared().isOn());
}

void OnboardingMiniPill::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        setWaveShown(m_recording, false);
    }
}

void OnboardingMiniPill::setWaveShown(bool shown, bool animated)
{
    m_waveShown = shown;
    // A finished animation stays referenced until the next call, so this also disposes of one that
    // has already ended. Stopping midway does not emit finished, so the old target is not applied.
    if (m_waveAnimation) {
        m_waveAnimation->stop();
        m_waveAnimation->deleteLater();
        m_waveAnimation = nullptr;
    }
    if (!animated) {
        setWaveOpacity(shown ? 1 : 0);
        return;
    }
    // One animation covers the delay and the spring, so one clock paces both.
    const springs::SpringCurve curve(shown ? 0.5 : 0.15, 1.0);
    const double delay = shown ? 0.15 : 0;
    // Starting from the current opacity lets a reversal in mid-fade continue without a jump.
    const qreal from = m_waveOpacity, to = shown ? 1.0 : 0.0;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(delay + curve.settlingDuration());
    animation->setDuration(std::max(1, int(std::lround((delay + curve.settlingDuration()) * 1000))));
    connect(animation, &QVariantAnimation::valueChanged, this, [this, curve, delay, from, to](const QVariant& value) {
        // The animated value is elapsed seconds; during the delay this is negative and the opacity
        // holds at its start.
        const double seconds = value.toDouble() - delay;
        setWaveOpacity(seconds <= 0 ? from : from + (to - from) * curve.value(seconds));
    });
    // Lands exactly on the target, since the bars are hidden only when the opacity is 0.
    connect(animation, &QAbstractAnimation::finished, this, [this, to] { setWaveOpacity(to); });
    m_waveAnimation = animation;
    m_waveAnimation->start();
}

void OnboardingMiniPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    const qreal t = m_shapeProgress;
    const qreal r = pillCornerRadius(t);
    const QPainterPath shape = continuousRoundedRect(pill, r);
    // The stroke pair's shadow, only while recording.
    if (t > 0)
        DropShadowCache::paint(p, pill, r, 6 * t, QPointF(0, 4), blackAt(0.5 * t));
    // The thinnest material, always in its dark form.
    p.fillPath(shape, QColor(38, 38, 42, 150));
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillPath(shape, blackAt(0.1 + 0.6 * t));
    p.restore();
    // Inset by half the pen width so the 1-pixel strokes stay inside the pill's edge.
    const QPainterPath inner = continuousRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5);
    p.setBrush(Qt::NoBrush);
    if (t > 0) {
        p.setPen(QPen(blackAt(t), 1));
        p.drawPath(inner);
    }
    p.save();
    // Difference with translucent white partly inverts what lies beneath, so the rim reads as a
    // light line on the dark fill.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(whiteAt(0.25), 1));
    p.drawPath(inner);
    p.restore();
}

OnboardingLiveMiniPill::OnboardingLiveMiniPill(OnboardingLevelFeed& feed, QWidget* parent)
    : OnboardingMiniPill(parent), m_feed(feed)
{
    connect(&feed, &OnboardingLevelFeed::levelsChanged, this, &OnboardingLiveMiniPill::refresh);
    refresh();
}

OnboardingLiveMiniPill::~OnboardingLiveMiniPill()
{
    // Covers destruction while still shown, when the base destructor can no longer reach this
    // class's hideEvent.
    if (m_active)
        m_feed.setOnboardingConsumerActive(false);
}

std::vector<int> OnboardingLiveMiniPill::samplesFor(bool recording, const std::vector<int>& levels)
{
    if (!recording || levels.empty())
        return std::vector<int>(6, 0);
    std::vector<int> samples = downsampleLevels(levels, 6, 18);
    for (int& value : samples)
        value *= 2;
    return samples;
}

void OnboardingLiveMiniPill::setRecording(bool recording)
{
    // Returning before the clear keeps a repeated call from wiping the levels of a running
    // recording.
    if (recording == isRecording())
        return;
    // A new dictation never starts with the levels of the last one.
    m_feed.clearLevels();
    OnboardingMiniPill::setRecording(recording);
    // Runs after the base call because the samples depend on the updated recording flag.
    refresh();
}

void OnboardingLiveMiniPill::refresh()
{
    setSamples(samplesFor(isRecording(), m_feed.levels()));
}

void OnboardingLiveMiniPill::showEvent(QShowEvent* event)
{
    OnboardingMiniPill::showEvent(event);
    // The guard pairs each raising of the flag with one drop.
    if (!m_active) {
        m_feed.clearLevels();
        m_active = true;
        m_feed.setOnboardingConsumerActive(true);
    }
}

void OnboardingLiveMiniPill::hideEvent(QHideEvent* event)
{
    OnboardingMiniPill::hideEvent(event);
    if (m_active) {
        m_active = false;
        m_feed.setOnboardingConsumerActive(false);
    }
}

} // namespace velm
