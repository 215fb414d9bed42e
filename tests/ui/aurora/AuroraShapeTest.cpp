// The glow's shapes on the processor: the processing glow's bottom edge,
// the card's border, the palette per appearance and the completion.
#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraPalette.h"
#include "ui/aurora/AuroraProcessing.h"
#include "ui/opengl/module/AuroraGlWidget.h"

#include "AuroraFrames.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::test::auroraFrameAt;
using velm::test::maxAlpha;
using velm::test::meanAlpha;

namespace {

/// A card's border: corner radius 14 and 12 points of light on a 240 × 90 card.
AuroraConfig borderConfig(QSize card)
{
    AuroraConfig config = AuroraProcessing::auroraConfig(false);
    // Both lengths go in as fractions of the card's height, not its width: 14 / 90 is about 0.156
    // and 12 / 90 about 0.133.
    config.pillCorner = 14.0f / float(card.height());
    config.edgeReach = 12.0f / float(card.height());
    return config;
}

} // namespace

TEST(AuroraProcessing, ConfigurationAndPalettePerAppearance)
{
    struct Case {
        bool light;
        AuroraRgb inner, mid, outer;
    };
    // In light the middle colour is halfway between the inner and the outer, for red (0.867 +
    // 0.157) / 2 = 0.512. In dark it is a colour of its own: halfway would give 0.5115, not 0.478.
    const Case cases[] = {
        {true, {0.867f, 0.882f, 0.996f}, {0.512f, 0.6705f, 0.9355f}, {0.157f, 0.459f, 0.875f}},
        {false, {0.796f, 0.627f, 0.875f}, {0.478f, 0.322f, 0.8f}, {0.227f, 0.271f, 0.769f}},
    };
    // Within a seventh of one 8-bit step.
    auto expectNear = [](const AuroraRgb& got, const AuroraRgb& want, bool light) {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 6e-4) << light << " channel " << i;
    };
    for (const Case& c : cases) {
        const AuroraConfig config = AuroraProcessing::auroraConfig(c.light);
        expectNear(config.paletteInner, c.inner, c.light);
        expectNear(config.paletteMid, c.mid, c.light);
        expectNear(config.paletteOuter, c.outer, c.light);
        EXPECT_EQ(auroraPalette(c.light)[1], config.paletteMid) << c.light;
        EXPECT_FLOAT_EQ(config.edgeReach, 0.25f);
        EXPECT_FLOAT_EQ(config.alpha, 1.0f);
        // A centre and half size of 0.5 make the shape span the whole view, 0 to 1 each way. The
        // extra brackets keep the macro from splitting the braces at their comma.
        EXPECT_EQ(config.pillCenter, (AuroraVec2{0.5f, 0.5f}));
        EXPECT_EQ(config.pillHalf, (AuroraVec2{0.5f, 0.5f}));
        EXPECT_EQ(config.octaves, 3);
    }
    AuroraProcessing glow(nullptr, AuroraView::Backend::processor);
    EXPECT_EQ(glow.mask(), AuroraMask::bottomEdge);
    EXPECT_DOUBLE_EQ(glow.renderScale(), 0.5);
    EXPECT_EQ(glow.preferredFramesPerSecond(), 60);
    // On the processor the lowest rate the glow accepts.
    EXPECT_DOUBLE_EQ(glow.frameRateLimit(), 30);
    glow.resize(732, 640);
    EXPECT_EQ(glow.renderPixels(), QSize(366, 320));
    glow.resize(0, 0);
    EXPECT_EQ(glow.renderPixels(), QSize(1, 1)) << "a view of no size draws one pixel";

    AuroraView card(nullptr, AuroraView::Backend::processor, AuroraMask::border);
    EXPECT_DOUBLE_EQ(card.renderScale(), 1.0);
    EXPECT_EQ(card.preferredFramesPerSecond(), 30);
    EXPECT_DOUBLE_EQ(card.frameRateLimit(), 15);
}

TEST(AuroraShapes, BottomEdgeGlowsAlongTheBottomOnly)
{
    const QSize size(183, 160); // 366 × 320 points at half scale
    for (bool light : {true, false}) {
        const AuroraConfig config = AuroraProcessing::auroraConfig(light);
        const QImage frame =
            AuroraCpuRenderer::render(auroraFrameAt(config, 2.5, 183, 160), size, nullptr, AuroraMask::bottomEdge);
        ASSERT_EQ(frame.size(), size);
        // The reach is a quarter of the 160 rows, so the light belongs to the lowest 40. The last
        // ten rows are judged as lit and rows 0 to 99 as dark, which leaves a margin of twenty
        // rows above the reach.
        const double bottom = meanAlpha(frame, QRect(0, 150, 183, 10));
        const double top = meanAlpha(frame, QRect(0, 0, 183, 100));
        EXPECT_GT(bottom, 40) << light;
        EXPECT_LT(top, 1.0) << "above the reach nothing but the dither" << light;
        // Premultiplied: no channel above its alpha.
        for (int y = 0; y < frame.height(); y += 5)
            for (int x = 0; x < frame.width(); x += 5) {
                const QRgb px = frame.pixel(x, y);
                ASSERT_LE(std::max({qRed(px), qGreen(px), qBlue(px)}), qAlpha(px));
            }
    }
}

TEST(AuroraShapes, BorderIsClearInTheMiddleAndLitAlongTheOutline)
{
    const QSize card(240, 90);
    const QImage frame =
        AuroraCpuRenderer::render(auroraFrameAt(borderConfig(card), 2.5, 240, 90), card, nullptr, AuroraMask::border);
    // This area keeps 25 pixels from the top and bottom and 40 from the sides, more than twice the
    // reach of 12.
    EXPECT_LT(meanAlpha(frame, QRect(40, 25, 160, 40)), 0.6) << "the card's middle shows what is under it";
    // The strips are 4 pixels deep and begin 20 pixels from the corners, past the radius of 14, so
    // that unlit corner pixels do not pull the means down.
    const double top = meanAlpha(frame, QRect(20, 0, 200, 4));
    const double bottom = meanAlpha(frame, QRect(20, 86, 200, 4));
    const double left = meanAlpha(frame, QRect(0, 20, 4, 50));
    const double right = meanAlpha(frame, QRect(236, 20, 4, 50));
    for (double side : {top, bottom, left, right})
        EXPECT_GT(side, 25);
    // Outside the rounded corner there is nothing to light.
    EXPECT_LE(qAlpha(frame.pixel(0, 0)), 1);
    // The corner's circle has its centre at (226, 76). The middle of this pixel is 13.5 away from
    // it on both axes, about 19.1 in a straight line, so beyond the radius of 14. The dither may
    // leave an alpha of 1.
    EXPECT_LE(qAlpha(frame.pixel(239, 89)), 1);
}

TEST(AuroraShapes, CompletionBloomsThenFadesToNothing)
{
    for (AuroraMask mask : {AuroraMask::bottomEdge, AuroraMask::border}) {
        AuroraConfig config =
            mask == AuroraMask::border ? borderConfig(QSize(120, 80)) : AuroraProcessing::auroraConfig(false);
        config.completionTarget = 1;
        config.completionRate = float(1 / AuroraView::kCompletionSeconds);
        AuroraModel model(0);
        model.apply(config, false, 0);
        AuroraUniforms u{};
        double t = 0;
        int peak = 0;
        // The time limit ends the loop should completion never reach 1; the assertion after it
        // then fails and the test does not hang.
        while (model.completion() < 1 && t < 5) {
            t += 1.0 / 30;
            u = model.advance(t, 120, 80);
            // Only frames well into the bloom count towards the peak. The resting glow before them
            // could otherwise meet the limit by itself.
            if (u.completion > 0.3f && u.completion < 0.6f)
                peak = std::max(peak, maxAlpha(AuroraCpuRenderer::render(u, QSize(120, 80), nullptr, mask)));
        }
        ASSERT_FLOAT_EQ(model.completion(), 1.0f);
        // Time moves in steps of 1/30 s, so the end can come up to 0.033 s late. The tolerance
        // covers one such step but not two.
        EXPECT_NEAR(t, AuroraView::kCompletionSeconds, 0.05);
        EXPECT_GT(peak, 60) << "the bloom is seen before it fades";
        // Only the dither is left (below 2 of 255).
        EXPECT_LT(maxAlpha(AuroraCpuRenderer::render(u, QSize(120, 80), nullptr, mask)), 2);
        // Turned off, the completion is gone; on again, it starts from 0.
        config.completionTarget = 0;
        // A target of 0 takes hold in apply itself, as no frame is advanced before the check. A
        // gradual way back would still show a value above 0.
        model.apply(config, false, t);
        EXPECT_EQ(model.completion(), 0.0f);
        config.completionTarget = 1;
        model.apply(config, false, t);
        EXPECT_LT(model.advance(t + 1.0 / 30, 120, 80).completion, 0.05f);
    }
}

TEST(AuroraShapes, BorderShapeIsSetInPointsOnTheView)
{
    AuroraView card(nullptr, AuroraView::Backend::processor, AuroraMask::border);
    card.resize(240, 90);
    card.setConfig(AuroraProcessing::auroraConfig(false));
    card.setBorderShape(14, 12);
    // The configuration set above has a reach of 0.25, which is 22.5 of the 90 points. The 12
    // points of the border shape take its place in the prepared configuration.
    AuroraConfig prepared = card.preparedConfig();
    EXPECT_FLOAT_EQ(prepared.pillCorner, 14.0f / 90);
    EXPECT_FLOAT_EQ(prepared.edgeReach, 12.0f / 90);
    EXPECT_EQ(prepared.pillHalf, (AuroraVec2{0.5f, 0.5f}));
    card.resize(240, 120);
    // The division uses the height of the moment: 12 / 120 = 0.1 where a height of 90 gave 0.133.
    // A fraction worked out once in setBorderShape would be wrong after the resize.
    EXPECT_FLOAT_EQ(card.preparedConfig().edgeReach, 12.0f / 120) << "the same points on a taller card";
    card.setCompleting(true);
    EXPECT_GT(card.preparedConfig().completionTarget, 0);
    card.setCompleting(false);
    EXPECT_EQ(card.preparedConfig().completionTarget, 0);
}

// The OpenGL glow runs its noise only inside these bounds: nothing the
// processor draws for the same frame may light a pixel outside them.
TEST(AuroraShapes, TheBottomEdgeLightsNothingOutsideItsBounds)
{
    const QSize size(183, 160);
    // The last case is a small shape, 0.4 ± 0.15 of the width and 0.1 ± 0.05 of the height. The
    // others fill the view and vary the reach, from 16 to 64 of the 160 rows, or the completion.
    const struct {
        float edgeReach;
        float completion;
        AuroraVec2 centre, half;
    } cases[] = {
        {0.25f, 0, {0.5f, 0.5f}, {0.5f, 0.5f}},    {0.1f, 0, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {0.4f, 0, {0.5f, 0.5f}, {0.5f, 0.5f}},     {0.25f, 0.3f, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {0.25f, 0.1f, {0.5f, 0.5f}, {0.5f, 0.5f}}, {0.15f, 0, {0.4f, 0.1f}, {0.15f, 0.05f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reach " << c.edgeReach << " completion " << c.completion << " pill "
                                        << c.centre[0] << "," << c.centre[1]);
        AuroraUniforms u = auroraFrameAt(AuroraProcessing::auroraConfig(false), 2.5, 183, 160);
        // Overwritten after the model has advanced, so every case shares the same moment of the
        // glow and differs only in these four values.
        u.edgeReach = c.edgeReach;
        u.completion = c.completion;
        u.pillCenter = c.centre;
        u.pillHalf = c.half;
        const QRect bounds = AuroraGlWidget::litBounds(u, AuroraMask::bottomEdge);
        const QImage frame = AuroraCpuRenderer::render(u, size, nullptr, AuroraMask::bottomEdge);
        int lit = 0, outside = 0;
        for (int row = 0; row < frame.height(); ++row)
            for (int x = 0; x < frame.width(); ++x) {
                if (qAlpha(frame.pixel(x, row)) <= 1) // the dither
                    continue;
                ++lit;
                // The bounds count rows from the bottom, as OpenGL does, and the image from the
                // top: image row 159 is row 0 of the bounds.
                outside += !bounds.contains(x, frame.height() - 1 - row);
            }
        // A dark frame would have nothing outside the bounds either, so the next check means
        // something only with enough lit pixels.
        EXPECT_GT(lit, 50);
        EXPECT_EQ(outside, 0) << "bounds " << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x"
                              << bounds.height();
    }
    AuroraUniforms u = auroraFrameAt(AuroraProcessing::auroraConfig(false), 2.5, 183, 160);
    EXPECT_EQ(AuroraGlWidget::litBounds(u, AuroraMask::border), QRect(0, 0, 183, 160));
}

TEST(AuroraShapes, BorderMiddleIsDarkWhereverTheLightCannotReach)
{
    struct Case {
        QSize card;
        float corner, reach, completion; ///< in pixels; completion 0…1
        bool hasMiddle;
    };
    // On the 120 × 40 card a reach of 19 would by subtraction leave rows 19 to 21, yet no middle
    // is expected. The dark rectangle may be smaller than the plain inset, so the checks on its
    // sides are limits, not equalities.
    const Case cases[] = {
        {{700, 84}, 17, 21.5f, 0, true},  // the meeting list's live card
        {{240, 90}, 14, 12, 0, true},     // corner under the reach
        {{240, 90}, 30, 12, 0, true},     // corner over the reach
        {{240, 90}, 14, 12, 0.05f, true}, // the bloom's start: the light reaches further in
        {{240, 90}, 14, 12, 0.4f, false}, // blooming over the whole card
        {{120, 40}, 10, 19, 0, false},    // the light meets in the middle
        {{13, 11}, 2, 3, 0, true},        // smaller than one block of pixels
    };
    for (const Case& c : cases) {
        AuroraConfig config = AuroraProcessing::auroraConfig(false);
        config.pillCorner = c.corner / float(c.card.height());
        config.edgeReach = c.reach / float(c.card.height());
        AuroraUniforms u = auroraFrameAt(config, 2.5, float(c.card.width()), float(c.card.height()));
        u.completion = c.completion;
        const QImage frame = AuroraCpuRenderer::render(u, c.card, nullptr, AuroraMask::border);
        const QRectF dark = AuroraCpuRenderer::darkInterior(u, c.card, AuroraMask::border);
        const std::string label = std::to_string(c.card.width()) + "x" + std::to_string(c.card.height()) + " corner " +
                                  std::to_string(c.corner) + " completion " + std::to_string(c.completion);
        ASSERT_EQ(!dark.isEmpty(), c.hasMiddle) << label;
        EXPECT_TRUE(AuroraCpuRenderer::darkInterior(u, c.card, AuroraMask::halo).isEmpty());
        if (dark.isEmpty())
            continue;
        // The middle holds back the whole reach and the corner.
        const float inset = std::max(c.reach, c.corner);
        // On the third card the corner decides: max(12, 30) = 30, so the middle has to lie within
        // x 30 to 210 and y 30 to 60.
        EXPECT_GE(dark.left(), inset) << label;
        EXPECT_GE(dark.top(), inset) << label;
        EXPECT_LE(dark.right(), c.card.width() - inset) << label;
        EXPECT_LE(dark.bottom(), c.card.height() - inset) << label;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (dark.contains(QPointF(x + 0.5, y + 0.5))) {
                    // A pixel belongs to the middle by its centre. It has to be exactly 0 there,
                    // colour included, where the other shape tests allow the dither an alpha of 1.
                    ASSERT_EQ(frame.pixel(x, y), 0u) << label << " at " << x << "," << y;
                }
    }
    {
        AuroraConfig config = borderConfig(QSize(240, 90));
        AuroraUniforms u = auroraFrameAt(config, 2.5, 240, 90);
        const QRectF resting = AuroraCpuRenderer::darkInterior(u, QSize(240, 90), AuroraMask::border);
        u.completion = 0.05f;
        const QRectF blooming = AuroraCpuRenderer::darkInterior(u, QSize(240, 90), AuroraMask::border);
        // Equal rectangles contain each other too, so the inequality is needed to show that the
        // bloom really shrinks the middle.
        EXPECT_TRUE(resting.contains(blooming) && resting != blooming) << "the bloom's light reaches further in";
    }
    // Where it is lit, the rim still glows right up to the dark middle's side.
    AuroraConfig config = borderConfig(QSize(240, 90));
    const AuroraUniforms u = auroraFrameAt(config, 2.5, 240, 90);
    const QImage frame = AuroraCpuRenderer::render(u, QSize(240, 90), nullptr, AuroraMask::border);
    // Rows 6 and 7 lie half of the 12-pixel reach in, and x starts at 30 to stay clear of the
    // corners. A dark middle grown too far out would leave them at 0.
    EXPECT_GT(meanAlpha(frame, QRect(30, 6, 180, 2)), 5) << "half the reach in from the top";
    EXPECT_GT(meanAlpha(frame, QRect(6, 30, 2, 30)), 5) << "half the reach in from the left";
}
