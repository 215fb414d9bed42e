/*
 * Runs and paints a horizontal slider whose knob follows the pointer freely and settles on evenly
 * spaced stops. The mouse events feed dragChanged and dragEnded, which turn widget positions into
 * a fraction of the track, an overshoot past its ends and a selected index. While a drag has
 * moved, m_dragFraction places the knob; otherwise m_knobFraction does, written by the snap spring
 * or set directly. Stretch, press scale and highlight are fields that animations write through
 * their valueChanged handlers, and paintEvent combines them all.
 */
#include "ui/content/ToneSlider.h"

#include "ui/content/ToneSliderAccessible.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/motion/SpringAnimation.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kPressedScale = 1.2;
// Horizontal travel in points below which a press and release count as a click.
constexpr qreal kClickTravel = 3;

qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

} // namespace

ToneSlider::ToneSlider(int stopCount, QWidget* parent, qreal trackWidth)
    : WidgetBase(parent), m_stopCount(stopCount), m_trackWidth(trackWidth), m_scheduler(&DelayScheduler::qtTimers()),
      m_snap(new SpringAnimation(0.3, 0.75, this)), m_stretchFollow(new SpringAnimation(0.18, 0.85, this)),
      m_stretchDecaySpring(new SpringAnimation(0.3, 0.8, this)), m_stretchSnap(new SpringAnimation(0.3, 0.75, this)),
      m_pressSpring(new SpringAnimation(0.25, 0.7, this)), m_activeAnimation(new QVariantAnimation(this))
{
    ToneSliderAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    connect(m_snap, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_knobFraction = v.toReal();
        update();
    });
    // Three springs write the one field m_stretch, so whoever starts one has to stop the others or
    // they would overwrite each other.
    for (SpringAnimation* spring : {m_stretchFollow, m_stretchDecaySpring, m_stretchSnap}) {
        connect(spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // Held at 0 or above because a spring may swing past its end, and paintEvent divides
            // by 1 + m_stretch.
            m_stretch = std::max<qreal>(0, v.toReal());
            update();
        });
    }
    connect(m_pressSpring, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pressScale = v.toReal();
        update();
    });
    m_activeAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_activeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_active = v.toReal();
        update();
    });
    m_knobFraction = restFraction();
}

ToneSlider::~ToneSlider()
{
    // The scheduled call captures this, so it must not outlive the slider.
    cancelStretchDecay();
}

bool ToneSlider::isUsable() const
{
    // Two stops are the least that give a distance between stops; with one, stopCount - 1 would be
    // a zero divisor.
    return m_stopCount >= 2 && m_trackWidth > 0 && std::isfinite(m_trackWidth);
}

QSize ToneSlider::sizeHint() const
{
    const qreal track = std::isfinite(m_trackWidth) ? std::max<qreal>(0, m_trackWidth) : 0;
    return {int(std::ceil(track + 2 * kHitSlop)), int(kHeight)};
}

qreal ToneSlider::restFraction() const
{
    return m_stopCount >= 2 ? qreal(m_selectedIndex) / qreal(m_stopCount - 1) : 0;
}

qreal ToneSlider::displayedFraction() const
{
    // The knob's place on screen: the pointer's fraction during a drag that has moved, otherwise
    // the resting or springing one.
    return m_dragFraction ? *m_dragFraction : m_knobFraction;
}

void ToneSlider::setSelectedIndex(int index)
{
    const int clamped = m_stopCount >= 2 ? std::clamp(index, 0, m_stopCount - 1) : 0;
    // During a drag the knob stays with the pointer and just the index changes. Otherwise the knob
    // jumps to the stop without a spring, even when the index is the same.
    if (!m_dragFraction) {
        m_snap->stop();
        m_knobFraction = qreal(clamped) / qreal(std::max(1, m_stopCount - 1));
    }
    if (clamped != m_selectedIndex) {
        m_selectedIndex = clamped;
        emit selectedIndexChanged(clamped);
    }
    update();
}

// Expects an index already in range; the callers clamp. Since an unchanged index returns early,
// dragging about within one stop's reach reports nothing.
void ToneSlider::writeSelection(int index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged(index);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, index);
        QAccessible::updateAccessibility(&event);
    }
}

void ToneSlider::increment()
{
    if (!isUsable())
        return;
    // At the last stop the index stays as it is and no change is reported.
    writeSelection(std::min(m_selectedIndex + 1, m_stopCount - 1));
    m_snap->stop();
    m_knobFraction = restFraction();
    update();
}

void ToneSlider::decrement()
{
    if (!isUsable())
        return;
    writeSelection(std::max(m_selectedIndex - 1, 0));
    m_snap->stop();
    m_knobFraction = restFraction();
    update();
}

int ToneSlider::stopIndex(qreal fraction, int stopCount)
{
    if (stopCount < 2 || !std::isfinite(fraction))
        return 0;
    // Picks the nearest stop: with 5 stops, 0.6 gives 2.4 and so index 2, while 0.65 gives 2.6 and
    // so index 3. Fractions outside 0 to 1 go to the end stops.
    return int(std::round(std::clamp<qreal>(fraction, 0, 1) * (stopCount - 1)));
}

// Splits a position on the track into a clamped fraction and a signed pull past the end. The pull
// ignores the first 8 points and then rises ever more slowly towards 6 without reaching it: on a
// 200 point track, x = 238 is 38 beyond, 30 of which count, giving fraction 1 and pull 3; x = -38
// gives fraction 0 and pull -3.
ToneSlider::Pull ToneSlider::fractionAndOvershoot(qreal x, qreal trackWidth)
{
    // Written as a negation so that a track width that is not a number is turned away too.
    if (!(trackWidth > 0) || !std::isfinite(x))
        return {0, 0};
    const qreal fraction = std::clamp<qreal>(x, 0, trackWidth) / trackWidth;
    const qreal raw = x < 0 ? x : x - trackWidth;
    if (x >= 0 && raw < 0)
        return {fraction, 0};
    if (raw == 0)
        return {fraction, 0};
    const qreal beyond = std::max<qreal>(std::abs(raw) - 8, 0);
    const qreal pull = 6 * beyond / (beyond + 30);
    return {fraction, raw < 0 ? -pull : pull};
}

qreal ToneSlider::knobWidth(qreal overshoot, qreal restWidth, qreal height)
{
    // Loses up to a quarter of the rest width at a pull of 6: a 40 point knob is 35 wide at a pull
    // of 3. It never gets narrower than its height.
    return std::max(height, restWidth - restWidth * 0.25 * std::min<qreal>(std::abs(overshoot) / 6, 1));
}

QList<qreal> ToneSlider::tickCentres(int stopCount, qreal trackWidth)
{
    QList<qreal> centres;
    // The two end stops get no tick: 5 stops on 200 points give 50, 100 and 150. With two stops or
    // fewer the loop does not run, so nothing is divided by zero.
    for (int i = 1; i <= stopCount - 2; ++i)
        centres.append(i * trackWidth / (stopCount - 1));
    return centres;
}

// Returns the start and width of a fill that runs between the track's middle and the knob: on 200
// points, fraction 0.25 gives 50 and 50, fraction 0.75 gives 100 and 50.
std::pair<qreal, qreal> ToneSlider::fillSpan(qreal fraction, qreal trackWidth)
{
    const qreal p = std::clamp<qreal>(fraction * trackWidth, 0, std::max<qreal>(0, trackWidth));
    const qreal middle = trackWidth / 2;
    return {std::min(middle, p), std::abs(p - middle)};
}

void ToneSlider::springTo(SpringAnimation* animation, qreal from, qreal to)
{
    animation->stop();
    if (!isVisible()) {
        // Nothing on screen to move: take the end at once.
        animation->setStartValue(to);
        animation->setEndValue(to);
        // The constructor's handlers are what store a spring's value in its field, so the signal
        // carries the end value there without running the spring.
        emit animation->valueChanged(to);
        return;
    }
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->startSpring();
}

void ToneSlider::animateActive()
{
    const qreal target = (m_isHovering || m_isDragging) ? 1 : 0;
    m_activeAnimation->stop();
    if (!isVisible()) {
        m_active = target;
        update();
        return;
    }
    // Hover fades over 0.15 s, a press over 0.2 s.
    m_activeAnimation->setDuration(m_isDragging ? 200 : 150);
    // Starts from the present value, so a hover that ends halfway through its fade turns back
    // without a jump.
    m_activeAnimation->setStartValue(m_active);
    m_activeAnimation->setEndValue(target);
    m_activeAnimation->start();
}

void ToneSlider::setDragging(bool dragging)
{
    // dragChanged calls this on every move; the early return keeps the press spring from
    // restarting each time.
    if (dragging == m_isDragging)
        return;
    m_isDragging = dragging;
    springTo(m_pressSpring, m_pressScale, dragging ? kPressedScale : 1.0);
    animateActive();
    emit isDraggingChanged(dragging);
}

void ToneSlider::setOvershoot(qreal overshoot)
{
    if (overshoot == m_overshoot)
        return;
    m_overshoot = overshoot;
    emit overshootChanged(overshoot);
}

void ToneSlider::cancelStretchDecay()
{
    if (m_stretchDecay)
        m_stretchDecay->cancel();
    m_stretchDecay.reset();
}

// Turns pointer speed into knob stretch, with position in points along the track and time in
// seconds. The first sample of a drag is merely stored, as a speed takes two. With reduced motion
// on, samples are still stored but nothing stretches.
void ToneSlider::updateStretch(qreal position, double time)
{
    if (!ReducedMotion::shared().isOn() && m_lastDragSample) {
        const double dt = time - m_lastDragSample->second;
        // Samples a millisecond or less apart are left out, as dividing by so short a time would
        // give a wild speed.
        if (dt > 0.001) {
            const qreal speed = std::abs(position - m_lastDragSample->first) / dt;
            // Proportional up to the limit: half of kStretchFullSpeed gives half of kMaxStretch.
            const qreal target = std::min(speed * kMaxStretch / kStretchFullSpeed, kMaxStretch);
            m_stretchDecaySpring->stop();
            m_stretchSnap->stop();
            springTo(m_stretchFollow, m_stretch, target);
            cancelStretchDecay();
            // A pointer held still sends no moves, so nothing else would end the stretch. Each
            // measured move cancels and reschedules this call, which therefore runs once 0.09
            // seconds pass without one.
            m_stretchDecay = m_scheduler->schedule(0.09, [this] {
                m_stretchDecay.reset();
                m_stretchFollow->stop();
                springTo(m_stretchDecaySpring, m_stretch, 0);
            });
        }
    }
    m_lastDragSample = std::make_pair(position, time);
}

void ToneSlider::dragChanged(QPointF position, QPointF translation, double time)
{
    if (!isUsable())
        return;
    // Comes before the travel check so that the knob grows as soon as it is pressed, even if the
    // press turns out to be a click.
    setDragging(true);
    // Once the travel has been reached m_dragMoved stays set, so coming back near the press point
    // is still a drag.
    if (!m_dragMoved && std::abs(translation.x()) < kClickTravel)
        return;
    m_dragMoved = true;
    // Positions are in widget coordinates, where the track starts kHitSlop from the left edge.
    const Pull pull = fractionAndOvershoot(position.x() - kHitSlop, m_trackWidth);
    // Set before the selection is written, so a listener that calls setSelectedIndex in reply does
    // not move the knob off the pointer.
    m_dragFraction = pull.fraction;
    setOvershoot(pull.overshoot);
    updateStretch(pull.fraction * m_trackWidth, time);
    writeSelection(stopIndex(pull.fraction, m_stopCount));
    update();
}

void ToneSlider::dragEnded(QPointF position)
{
    if (!isUsable())
        return;
    m_lastDragSample.reset();
    cancelStretchDecay();
    // Read before m_dragFraction is cleared; afterwards it would give the knob's place from before
    // the drag, and the snap would start there.
    const qreal from = displayedFraction();
    if (!m_dragMoved) {
        // A click: the stop nearest the release, the extra width beyond an
        // end included.
        writeSelection(stopIndex((position.x() - kHitSlop) / m_trackWidth, m_stopCount));
    }
    m_dragFraction.reset();
    setOvershoot(0);
    setDragging(false);
    m_stretchFollow->stop();
    m_stretchDecaySpring->stop();
    springTo(m_stretchSnap, m_stretch, 0);
    // Runs after the selection is final, so restFraction is the stop to settle on.
    springTo(m_snap, from, restFraction());
    m_dragMoved = false;
    update();
}

void ToneSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isUsable()) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPosition = event->position();
    // No travel yet, so this marks the slider as pressed without moving the knob. Timestamps come
    // in milliseconds and are passed on in seconds.
    dragChanged(event->position(), QPointF(), event->timestamp() / 1000.0);
}

void ToneSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    dragChanged(event->position(), event->position() - m_pressPosition, event->timestamp() / 1000.0);
}

void ToneSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go of another button during a drag does not end it.
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    dragEnded(event->position());
}

void ToneSlider::enterEvent(QEnterEvent*)
{
    m_isHovering = true;
    animateActive();
}

void ToneSlider::leaveEvent(QEvent*)
{
    m_isHovering = false;
    animateActive();
}

void ToneSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    auto base = [dark](qreal opacity) {
        return dark ? QColor::fromRgbF(1, 1, 1, float(opacity)) : QColor::fromRgbF(0, 0, 0, float(opacity));
    };
    const qreal width = std::isfinite(m_trackWidth) ? std::max<qreal>(0, m_trackWidth) : 0;
    if (width <= 0)
        return;
    const QRectF track(kHitSlop, (kHeight - kTrackHeight) / 2, width, kTrackHeight);
    p.fillPath(continuousRoundedRect(track, kTrackHeight / 2), base(lerp(0.10, 0.15, m_active)));
    // With fewer than two stops the bare track is still drawn, without fill, ticks or knob.
    if (!isUsable())
        return;

    const qreal fraction = displayedFraction();
    const auto [fillStart, fillWidth] = fillSpan(fraction, width);
    p.fillRect(QRectF(track.left() + fillStart, track.top(), fillWidth, kTrackHeight), base(lerp(0.4, 0.5, m_active)));
    for (qreal centre : tickCentres(m_stopCount, width))
        p.fillRect(QRectF(track.left() + centre - 1, track.top(), 2, kTrackHeight), base(lerp(0.5, 0.6, m_active)));

    // The knob: squeezed by the pull, with the edge on the pull's side
    // where the full-width knob's edge would be.
    const qreal knobW = knobWidth(m_overshoot);
    // At a pull to the right the right edge stays put, otherwise the left one; at full knob width
    // both formulas give the same place.
    const qreal tx = m_overshoot > 0 ? fraction * width + kKnobWidth / 2 - knobW : fraction * width - kKnobWidth / 2;
    const QRectF knob(kHitSlop + tx, (kHeight - kKnobHeight) / 2, knobW, kKnobHeight);
    p.save();
    p.translate(knob.center());
    // Widens and flattens by the same factor, which keeps the knob's area: a stretch of 0.25 makes
    // it 1.25 times as wide and 0.8 times as high.
    p.scale(m_pressScale * (1 + m_stretch), m_pressScale / (1 + m_stretch));
    p.translate(-knob.center());
    // A soft shadow below: black at 0.2 spread over 3 points, 1 point down.
    p.setPen(Qt::NoPen);
    // The rings lie on top of each other, so the shadow is one layer deep at its outer rim and
    // three layers deep next to the knob.
    for (int ring = 3; ring >= 1; --ring) {
        const QRectF shadow = knob.translated(0, 1).adjusted(-ring * 0.6, -ring * 0.6, ring * 0.6, ring * 0.6);
        p.fillPath(continuousRoundedRect(shadow, shadow.height() / 2), QColor::fromRgbF(0, 0, 0, 0.2f / 3));
    }
    p.fillPath(continuousRoundedRect(knob, kKnobHeight / 2), dark ? QColor::fromRgbF(1, 1, 1, 0.9f) : Qt::white);
    p.restore();
}

} // namespace velm
