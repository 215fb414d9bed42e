/*
 * Checks the arithmetic behind the reveal of a share link: where the moving band is, how opaque it
 * is, and which part of each label its mask lets through. Every moment is computed from the fixed
 * kShareNow, so no test waits or depends on the real clock. A timing holds the start and, once
 * known, the moment of resolution; its band position is then fed to the mask functions together
 * with the track width.
 */
#include "ShareSheetTestSupport.h"

#include "ui/meeting/share/ShareLinkRevealTiming.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace velm::test {
namespace {

QDateTime at(double seconds)
{
    // Rounding matters because a product such as 2199.9999 must become 2200 ms; a plain cast would
    // give 2199 and miss the exact end of the run.
    return kShareNow.addMSecs(qint64(std::llround(seconds * 1000)));
}

ShareLinkRevealTiming waiting()
{
    // No second time means the link is still awaited, which selects the slow creep instead of the
    // final run.
    return {kShareNow, std::nullopt};
}

ShareLinkRevealTiming resolvedAfter(double seconds)
{
    return {kShareNow, at(seconds)};
}

TEST(ShareLinkReveal, BandCreepsTowardsThePrefixWhileWaiting)
{
    const auto timing = waiting();
    EXPECT_DOUBLE_EQ(timing.bandPosition(at(-1), 200, 300), 0);
    // The creep is limit × (1 - e^(-t / 0.8)), the limit being the smaller of prefix and track. At
    // 0.8 s that is 200 × 0.632 = 126.4, and at 2.4 s, three time constants, 95 % of the way.
    EXPECT_NEAR(timing.bandPosition(at(0.8), 200, 300), 200 * (1 - std::exp(-1.0)), 1e-6); // 63 %
    EXPECT_NEAR(timing.bandPosition(at(2.4), 200, 300) / 200, 0.95, 0.001);
    // A track narrower than the prefix limits the travel.
    EXPECT_LT(timing.bandPosition(at(60), 200, 120), 120.0001);
    EXPECT_NEAR(timing.bandPosition(at(60), 200, 120), 120, 1e-6);
    // A zero-width track does not move it.
    EXPECT_DOUBLE_EQ(timing.bandPosition(at(3), 200, 0), 0);
}

TEST(ShareLinkReveal, FinalRunStartsWhereTheHeadWasAndLeavesTheSegment)
{
    const double prefix = 180;
    const double track = 250;
    EXPECT_NEAR(resolvedAfter(0.8).bandPosition(at(0.8), prefix, track), prefix * (1 - std::exp(-1.0)), 1e-6);
    // After 5 s the creep has reached 180 × (1 - e^-6.25) = 179.65, hence the wider tolerance.
    EXPECT_NEAR(resolvedAfter(5).bandPosition(at(5), prefix, track), prefix, 0.5);
    // 1.4 s after resolution: 60 points beyond the track's end.
    EXPECT_NEAR(resolvedAfter(0.8).bandPosition(at(0.8 + 1.4), prefix, track), track + 60, 1e-6);
    // Long after the run has ended the band stays at 310 and moves no further.
    EXPECT_NEAR(resolvedAfter(0.8).bandPosition(at(0.8 + 3), prefix, track), track + 60, 1e-6);
    // Ease-out: over half the way after a fifth of the time.
    const double x0 = resolvedAfter(0.8).bandPosition(at(0.8), prefix, track);
    const double early = resolvedAfter(0.8).bandPosition(at(0.8 + 0.28), prefix, track);
    // A cubic ease-out: 0.28 s of 1.4 s is 0.2, and 1 - 0.8³ = 0.488. From 113.8 towards 310 the
    // band is then at about 209.5.
    EXPECT_NEAR((early - x0) / (track + 60 - x0), 1 - std::pow(0.8, 3), 1e-6);
}

// The frames the gallery draws: 0.2 s into the wait, and 1.19 s and 1.4 s
// into the final run.
TEST(ShareLinkReveal, OpacityAndMaskAtTheGalleryTimes)
{
    EXPECT_DOUBLE_EQ(waiting().bandOpacity(at(0)), 0);
    EXPECT_DOUBLE_EQ(waiting().bandOpacity(at(0.1)), 0.5);
    EXPECT_DOUBLE_EQ(waiting().bandOpacity(at(0.2)), 1);
    const auto resolved = resolvedAfter(1);
    EXPECT_DOUBLE_EQ(resolved.bandOpacity(at(1 + 1.19)), 1);
    // The fade runs from 1.19 s to 1.4 s after resolution, so 1.295 s is its midpoint.
    EXPECT_NEAR(resolved.bandOpacity(at(1 + 1.295)), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(resolved.bandOpacity(at(1 + 1.4)), 0);
    EXPECT_FALSE(resolved.isFinished(at(1 + 1.39)));
    EXPECT_TRUE(resolved.isFinished(at(1 + 1.4)));

    const double track = 250;
    const double prefix = 180;
    const struct {
        const char* when;
        ShareLinkRevealTiming timing;
        double seconds;
    } frames[] = {{"0.2 s", waiting(), 0.2}, {"1.19 s", resolved, 1 + 1.19}, {"1.4 s", resolved, 1 + 1.4}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.when);
        const double head = frame.timing.bandPosition(at(frame.seconds), prefix, track);
        const ShareRevealMaskStops stops = revealWipeMaskStops(head, track);
        // The soft edge is 28 points wide. At 0.2 s the head is at 39.8, so the label is fully in
        // up to 11.8 / 250 = 0.047 and hidden from 39.8 / 250 = 0.159.
        EXPECT_DOUBLE_EQ(stops.fullyShown, std::clamp((head - 28) / track, 0.0, 1.0));
        EXPECT_DOUBLE_EQ(stops.hidden, std::min(1.0, std::max(stops.fullyShown + 0.0001, head / track)));
        // In the two late frames both stops are clamped to 1, so the tiny allowance lets them be
        // equal.
        EXPECT_LT(stops.fullyShown, stops.hidden + 1e-12);
    }
    // At 0.2 s only the first dozen points behind the head are fully in.
    const double early = waiting().bandPosition(at(0.2), prefix, track);
    EXPECT_NEAR(early, prefix * (1 - std::exp(-0.25)), 1e-6);
    EXPECT_NEAR(revealWipeMaskStops(early, track).fullyShown * track, early - 28, 1e-6);
    // At 1.4 s the whole address is in.
    const double gone = resolved.bandPosition(at(2.4), prefix, track);
    EXPECT_DOUBLE_EQ(revealWipeMaskStops(gone, track).fullyShown, 1);
}

TEST(ShareLinkReveal, MasksAreComplementsAndSurviveAZeroTrack)
{
    const QLinearGradient incoming = revealWipeMask(true, 100, 200);
    const QLinearGradient outgoing = revealWipeMask(false, 100, 200);
    ASSERT_EQ(incoming.stops().size(), outgoing.stops().size());
    for (qsizetype i = 0; i < incoming.stops().size(); ++i) {
        EXPECT_DOUBLE_EQ(incoming.stops()[i].first, outgoing.stops()[i].first);
        // At each shared position the two alphas add up to 255, so one label gives way exactly as
        // far as the other appears.
        EXPECT_EQ(incoming.stops()[i].second.alpha() + outgoing.stops()[i].second.alpha(), 255);
    }
    // A head past the track's end: the old label is gone everywhere, the address shows everywhere.
    for (const bool incoming : {false, true}) {
        QImage picture(200, 1, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // (300 - 28) / 200 is above 1, so the edge has left the track. Painting on a transparent
        // picture makes each pixel's alpha the mask's own.
        painter.fillRect(QRectF(0, 0, 200, 1), revealWipeMask(incoming, 300, 200));
        painter.end();
        for (const int x : {0, 100, 199})
            EXPECT_EQ(qAlpha(picture.pixel(x, 0)), incoming ? 255 : 0) << incoming << " at " << x;
    }
    // With no width there is nothing to divide by, so fixed stops of 0 and 1 are returned, which
    // keeps the gradient valid.
    const ShareRevealMaskStops zero = revealWipeMaskStops(10, 0);
    EXPECT_DOUBLE_EQ(zero.fullyShown, 0);
    EXPECT_DOUBLE_EQ(zero.hidden, 1);
}

TEST(ShareLinkReveal, PrefixIsTheWebHostAndShare)
{
    // The scheme is dropped and the host kept. Text that does not parse as an address has no host,
    // so just the path part remains.
    EXPECT_EQ(shareLinkPrefix(QStringLiteral("https://app.velmorandine.example")),
              QStringLiteral("app.velmorandine.example/share/"));
    EXPECT_EQ(shareLinkPrefix(QStringLiteral("::not an address")), QStringLiteral("/share/"));
}

} // namespace
} // namespace velm::test
