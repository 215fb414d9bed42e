/*
 * Draws a tilting snapshot of the dragged card in its own input-transparent window. During the
 * drag, move() places the window and records timed positions, from which tick() derives the speed
 * that drives the tilt. flyBack() or vanish() ends that phase for good, and tick() then plays the
 * chosen animation until finish() runs the completion. Both set m_flying, so the first one called
 * wins and later moves are ignored. close() stops the timer without running a completion.
 */
#include "ui/meeting/paper/LegacyCardGhost.h"

#include "platform/PointerQuery.h"
#include "ui/meeting/paper/PaperGhostGeometry.h"

#include <springs/SpringCurve.h>

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr double kTickSeconds = 1.0 / 120;
constexpr double kStrandedAfter = 1.0;
constexpr double kSampleWindow = 0.08;
constexpr double kFreshSample = 0.05;
constexpr double kMinSpan = 0.005;
constexpr double kFlightResponse = 0.5;
constexpr double kVanishSeconds = 0.2;

double finiteClamped(double v, double limit) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0; }

// The velocity is in whole distances per second, not pixels, because the curve's value is a
// fraction of the way: from 100 to 300, a value of 0.5 gives 200.
double springAt(double from, double to, double velocity, double t)
{
    return from + (to - from) * springs::SpringCurve(kFlightResponse, 1.0, velocity).value(t);
}

double settling(double velocity) { return springs::SpringCurve(kFlightResponse, 1.0, velocity).settlingDuration(); }

} // namespace

// `clock` must be callable, as it is read here already, and counts seconds; a null `pointer` turns
// the stranded check off. The grab is a fraction of the card with y measured from the bottom,
// hence the 1 - y: on a card 100 high, 0.25 lies 75 below the top.
LegacyCardGhost::LegacyCardGhost(const QImage& snapshot, const QRectF& card, QPointF grab,
                                 std::function<double()> clock, PointerQuery* pointer)
    : WidgetBase(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    , m_snapshot(snapshot)
    , m_clock(std::move(clock))
    , m_pointer(pointer)
    , m_timer(new QTimer(this))
    , m_card(card)
    , m_grab(std::clamp(grab.x(), 0.0, 1.0), std::clamp(grab.y(), 0.0, 1.0))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_vanishCurve = QEasingCurve(QEasingCurve::BezierSpline);
    m_vanishCurve.addCubicBezierSegment(QPointF(0.4, 0), QPointF(0.7, 1), QPointF(1, 1));

    m_lastInput = m_clock();
    m_grow = PaperGhostGeometry::legacyGrow(card.width(), card.height());
    placeWindow(card.adjusted(-m_grow, -m_grow, m_grow, m_grow));
    m_size = card.size();
    m_anchor = QPointF(m_grow + card.width() * m_grab.x(), m_grow + card.height() * (1 - m_grab.y()));
    show();
    m_lastTick = m_clock();
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &LegacyCardGhost::tick);
    m_timer->start(int(std::lround(kTickSeconds * 1000)));
}

LegacyCardGhost::~LegacyCardGhost() = default;

void LegacyCardGhost::placeWindow(const QRectF& rect)
{
    m_windowRect = rect;
    setGeometry(rect.toAlignedRect());
}

void LegacyCardGhost::move(const QRectF& card)
{
    if (m_flying)
        return;
    const double now = m_clock();
    m_lastInput = now;
    m_card = card;
    const double grow = PaperGhostGeometry::legacyGrow(card.width(), card.height());
    placeWindow(card.adjusted(-grow, -grow, grow, grow));
    m_samples.emplace_back(now, card.topLeft());
    // Old samples are dropped only on a move, so the last ones survive a pause and can still give
    // a flight its starting speed.
    while (!m_samples.empty() && now - m_samples.front().first > kSampleWindow)
        m_samples.pop_front();
}

// Averages from the oldest to the newest sample kept: 40 px over 0.08 s is 500 px/s. A single
// sample, or a span of 5 ms or less, gives zero instead of dividing by next to nothing.
QPointF LegacyCardGhost::velocity(double now, bool requireFresh) const
{
    if (m_samples.empty())
        return {};
    const auto& newest = m_samples.back();
    const auto& oldest = m_samples.front();
    const double span = newest.first - oldest.first;
    if (span <= kMinSpan || (requireFresh && now - newest.first >= kFreshSample))
        return {};
    return (newest.second - oldest.second) / span;
}

void LegacyCardGhost::tick()
{
    if (m_finished || m_closed)
        return;
    const double now = m_clock();
    if (!m_flying) {
        const auto state = m_pointer ? m_pointer->query() : std::nullopt;
        // An unknown pointer state does not count as a release.
        if (state && !state->primaryDown && now - m_lastInput > kStrandedAfter) {
            // Moved to a local before closing, so it runs once at most and nothing of the ghost is
            // used after the call.
            auto stranded = std::move(onStranded);
            onStranded = nullptr;
            close();
            if (stranded)
                stranded();
            return;
        }
    }
    // A late tick counts as 1/30 s at most, so a stall cannot fling the tilt spring; flights go by
    // the real elapsed time.
    const double dt = std::clamp(now - m_lastTick, 0.0, 1.0 / 30);
    m_lastTick = now;

    if (m_vanishStart) {
        const double t = std::min(1.0, (now - *m_vanishStart) / kVanishSeconds);
        const double eased = m_vanishCurve.valueForProgress(t);
        m_scale = 1 - 0.15 * eased;
        m_opacity = 1 - eased;
        update();
        if (t >= 1)
            finish();
        return;
    }
    if (m_flightStart) {
        const double t = now - *m_flightStart;
        m_anchor = {springAt(m_x.from, m_x.to, m_x.velocity, t), springAt(m_y.from, m_y.to, m_y.velocity, t)};
        m_size = {springAt(m_w.from, m_w.to, 0, t), springAt(m_h.from, m_h.to, 0, t)};
        m_tilt = springAt(m_rotation.from, m_rotation.to, m_rotation.velocity, t);
        m_shadowOpacity = springAt(m_shadowOpacityAnim.from, m_shadowOpacityAnim.to, 0, t);
        m_shadowRadius = springAt(m_shadowRadiusAnim.from, m_shadowRadiusAnim.to, 0, t);
        m_shadowOffset = springAt(m_shadowOffsetAnim.from, m_shadowOffsetAnim.to, 0, t);
        update();
        if (t >= m_flightDuration)
            finish();
        return;
    }

    // Qt's screens run y down; the tilt's sums run y up.
    const QPointF v = velocity(now, true);
    const double target = PaperGhostGeometry::legacyTiltTarget(QPointF(v.x(), -v.y()), m_grab);
    // The damping is below the critical 2 * sqrt(220), about 29.7, so the tilt swings a little
    // past its target before settling.
    m_tiltVelocity += (-220 * (m_tilt - target) - 23.13853927973847 * m_tiltVelocity) * dt;
    m_tilt += m_tiltVelocity * dt;
    m_anchor = QPointF(m_card.x() + m_card.width() * m_grab.x(), m_card.y() + m_card.height() * (1 - m_grab.y()))
        - m_windowRect.topLeft();
    m_size = m_card.size();
    update();
}

void LegacyCardGhost::flyBack(const QRectF& home, std::function<void()> completion)
{
    if (m_flying)
        return;
    m_flying = true;
    m_completion = std::move(completion);
    const QRectF from = m_card;
    // The window stays put during the flight and must hold the card at any tilt, so the margin is
    // the card's diagonal and a bit: 200 by 150 gives 250 + 24 = 274 per side.
    const double m = std::hypot(from.width(), from.height()) + 24;
    placeWindow(from.united(home).adjusted(-m, -m, m, m));
    const QPointF origin = m_windowRect.topLeft();
    const auto anchorOf = [&](const QRectF& r) {
        return QPointF(r.x() + r.width() * m_grab.x(), r.y() + r.height() * (1 - m_grab.y())) - origin;
    };
    const QPointF start = anchorOf(from);
    const QPointF end = anchorOf(home);
    const QPointF d = home.center() - from.center();
    const double dist = std::max(1.0, std::hypot(d.x(), d.y()));
    // No freshness condition here: the speed of the last moves before a pause still counts.
    const QPointF v = velocity(m_clock(), false);
    m_samples.clear();
    // Divided by the distance once to project the speed onto the way home, and again to get
    // distances per second: 600 px/s straight towards a home 300 px away gives 2. Moving away from
    // home gives a negative value.
    const double pathVelocity = finiteClamped((v.x() * d.x() + v.y() * d.y()) / dist / dist, 30);
    // The tilt has -m_tilt left to cover, so 0.1 still growing at 0.5 gives -5; close to upright
    // the quotient would blow up, so the rotation starts at rest.
    const double rotationVelocity = std::abs(m_tilt) > 0.01 ? finiteClamped(m_tiltVelocity / -m_tilt, 30) : 0.0;
    m_x = {start.x(), end.x(), pathVelocity};
    m_y = {start.y(), end.y(), pathVelocity};
    m_w = {from.width(), home.width(), 0};
    m_h = {from.height(), home.height(), 0};
    m_rotation = {m_tilt, 0, rotationVelocity};
    m_shadowOpacityAnim = {0.14, 0.08, 0};
    m_shadowRadiusAnim = {12, 4, 0};
    m_shadowOffsetAnim = {5, 1.5, 0};
    m_flightDuration = std::max({settling(pathVelocity), settling(0), settling(rotationVelocity)});
    m_flightStart = m_clock();
    m_card = home;
}

void LegacyCardGhost::vanish(std::function<void()> completion)
{
    if (m_flying)
        return;
    m_flying = true;
    m_completion = std::move(completion);
    m_vanishStart = m_clock();
}

void LegacyCardGhost::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer->stop();
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion();
    QTimer::singleShot(0, this, [this] { hide(); });
}

void LegacyCardGhost::close()
{
    m_closed = true;
    m_timer->stop();
    hide();
}

void LegacyCardGhost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    painter.translate(m_anchor);
    // Counter-clockwise positive, on a screen whose y runs down.
    painter.rotate(-m_tilt * 180 / M_PI);
    painter.scale(m_scale, m_scale);
    // Laid out with the grabbed point at the origin, so the card turns and shrinks about the spot
    // where it is held.
    const QRectF card(-m_size.width() * m_grab.x(), -m_size.height() * (1 - m_grab.y()), m_size.width(),
                      m_size.height());
    // A soft shadow from a few widening, faint layers.
    constexpr int kLayers = 6;
    painter.setPen(Qt::NoPen);
    // Each layer is fainter than the whole shadow and they add up under the card: a radius of 12
    // gives spreads 12, 10, 8, 6, 4 and 2, leaving one layer at the rim. The clip comes later, as
    // it would cut the shadow off.
    for (int i = kLayers; i >= 1; --i) {
        const double spread = m_shadowRadius * i / kLayers;
        QColor shade(0, 0, 0);
        shade.setAlphaF(float(std::clamp(m_shadowOpacity / kLayers, 0.0, 1.0)));
        painter.setBrush(shade);
        painter.drawRoundedRect(card.translated(0, m_shadowOffset).adjusted(-spread, -spread, spread, spread),
                                9 + spread, 9 + spread);
    }
    QPainterPath clip;
    clip.addRoundedRect(card, 9, 9);
    painter.setClipPath(clip);
    painter.drawImage(card, m_snapshot);
}

} // namespace velm
