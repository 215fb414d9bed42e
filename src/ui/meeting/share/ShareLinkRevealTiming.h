#pragma once

#include <QDateTime>
#include <QLinearGradient>
#include <QString>

#include <optional>

namespace velm {

/// The timing of the band that sweeps over the link button while a new
/// share link is made: it creeps towards the end of the address prefix while
/// the server works, then runs off the trailing edge in 1.4 s once the link
/// has been copied. Pure functions of the time they are asked at.
struct ShareLinkRevealTiming {
    static constexpr double kFadeInSeconds = 0.2;
    static constexpr double kCreepSeconds = 0.8;
    static constexpr double kFinishSeconds = 1.4;
    static constexpr double kBandWidth = 44;
    static constexpr double kTrailingInset = 16;
    /// Points of fully revealed text behind the head before the wipe's edge.
    static constexpr double kWipeSoftness = 28;

    QDateTime startedAt;
    std::optional<QDateTime> resolvedAt;

    /// The band's head, in points from the track's leading edge.
    double bandPosition(const QDateTime& at, double targetWidth, double trackWidth) const;
    /// 0 to 1: fading in over 0.2 s, opaque until 1.19 s after resolution, gone at 1.4 s.
    double bandOpacity(const QDateTime& at) const;
    /// The final run has ended (1.4 s after resolution).
    bool isFinished(const QDateTime& at) const;
};

/// The two stops (fractions of the width) of the wipe between the old label
/// and the incoming address.
struct ShareRevealMaskStops {
    double fullyShown = 0; ///< e1: up to here the incoming text shows fully
    double hidden = 0;     ///< e2: from here the outgoing label shows fully
};
ShareRevealMaskStops revealWipeMaskStops(double head, double width);
/// The alpha mask over [0, width] in x: opaque up to e1 and clear from e2 for
/// the incoming text; the exact complement for the outgoing label.
QLinearGradient revealWipeMask(bool incoming, double head, double width);

/// The host of the product's public web address followed by "/share/": the
/// address that is about to exist. Just "/share/" when the address has no host.
QString shareLinkPrefix(const QString& webAddress);

} // namespace velm
