/*
 * Computes where the reveal's band is, how opaque it is and how the two labels are masked around
 * it, from timestamps alone. The band's head has two phases, split by resolvedAt: a slowing creep,
 * then an eased run off the track. The head position also feeds the wipe mask, which keeps the
 * text edge tied to the band.
 */
#include "ui/meeting/share/ShareLinkRevealTiming.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

// Approaches `travel` without reaching it in practice: after 0.8 s it has covered about 63%, so a
// slow server still sees some movement.
double creep(double travel, double seconds)
{
    if (seconds < 0)
        return 0;
    return travel * (1.0 - std::exp(-seconds / ShareLinkRevealTiming::kCreepSeconds));
}

} // namespace

double ShareLinkRevealTiming::bandPosition(const QDateTime& at, double targetWidth, double trackWidth) const
{
    const double travel = std::max(0.0, std::min(trackWidth, targetWidth));
    if (!resolvedAt)
        return creep(travel, secondsBetween(startedAt, at));
    // The final run starts from where the creep had got to, so the head does not jump on
    // resolution. With travel 100, track 300 and resolution after 0.8 s, it starts at 63.2 and
    // ends at 360; halfway in time the cubic ease gives 0.875, so the head is at about 322.9.
    const double from = creep(travel, secondsBetween(startedAt, *resolvedAt));
    const double u = secondsBetween(*resolvedAt, at) / kFinishSeconds;
    const double eased = u < 0 ? 0.0 : 1.0 - std::pow(1.0 - std::min(u, 1.0), 3);
    return from + eased * (trackWidth + kTrailingInset + kBandWidth - from);
}

double ShareLinkRevealTiming::bandOpacity(const QDateTime& at) const
{
    if (!resolvedAt) {
        const double t = std::max(0.0, secondsBetween(startedAt, at));
        return std::min(t / kFadeInSeconds, 1.0);
    }
    const double s = secondsBetween(*resolvedAt, at);
    // The last 15% of the run is the fade: at 1.33 s, 5% is left, which gives 0.05 / 0.15, or
    // about a third.
    return std::clamp((1.0 - s / kFinishSeconds) / 0.15, 0.0, 1.0);
}

bool ShareLinkRevealTiming::isFinished(const QDateTime& at) const
{
    return resolvedAt && secondsBetween(*resolvedAt, at) >= kFinishSeconds;
}

ShareRevealMaskStops revealWipeMaskStops(double head, double width)
{
    // A zero-width track still divides by one point.
    const double d = std::max(width, 1.0);
    // For head 100 and width 200 the stops are 72 / 200 = 0.36 and 100 / 200 = 0.5. At head 0 the
    // small step keeps the second stop just after the first.
    const double e1 = std::clamp((head - ShareLinkRevealTiming::kWipeSoftness) / d, 0.0, 1.0);
    const double e2 = std::min(1.0, std::max(e1 + 0.0001, head / d));
    return {e1, e2};
}

QLinearGradient revealWipeMask(bool incoming, double head, double width)
{
    const ShareRevealMaskStops stops = revealWipeMaskStops(head, width);
    const QColor shown(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);
    // Only alpha matters in these colours. Swapping the two ends makes the masks for both labels
    // add up to full opacity along the wipe.
    const QColor a = incoming ? shown : clear;
    const QColor b = incoming ? clear : shown;
    // Two stops at one position would replace each other: the wipe's edge is
    // kept a hair inside the track, so a head past its end shows A all over.
    constexpr double hair = 0.0001;
    const double edgeStart = std::min(stops.fullyShown, 1.0 - hair);
    const double edgeEnd = std::clamp(stops.hidden, edgeStart + hair, 1.0);
    QLinearGradient gradient(0, 0, std::max(width, 1.0), 0);
    gradient.setColorAt(0, a);
    gradient.setColorAt(edgeStart, a);
    gradient.setColorAt(edgeEnd, b);
    if (edgeEnd < 1)
        gradient.setColorAt(1, b);
    return gradient;
}

QString shareLinkPrefix(const QString& webAddress)
{
    const QUrl url(webAddress);
    return (url.isValid() ? url.host() : QString()) + QStringLiteral("/share/");
}

} // namespace velm
