// The aurora on the processor (the off-screen path and the reference for
// OpenGL) and the view's pause rule.
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraModel.h"
#include "ui/aurora/AuroraView.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include "ManualAnimationDriver.h"

#include <QApplication>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QPalette>
#include <QScreen>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdint>

using namespace velm;

namespace {

// Uniforms of the edge glow after some seconds of animation. The time is walked in steps of 1/60 s
// because the model caps each step at 1/15 s: a single jump to 3 s would move the phase by only
// that much. With less than one step's time the loop does not run and the uniforms stay zero.
AuroraUniforms edgeGlowFrame(float width, float height, double seconds = 3.0)
{
    OnboardingKnobs knobs;
    AuroraModel model(0);
    model.apply(AuroraView::withAppearancePalette(AuroraEdgeGlow::makeConfig(knobs, true, false, false), true), true,
                0);
    AuroraUniforms u{};
    for (double t = 1.0 / 60; t <= seconds; t += 1.0 / 60)
        u = model.advance(t, width, height);
    return u;
}

// Mean alpha from 0 to 255. QRect's bottom() and right() are the last row and column inside it,
// hence the <= in the loops. The area must not be empty and must lie within the image.
double meanAlpha(const QImage& image, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

// Window and text colours swap between dark and light, which is what the view tests use to switch
// the appearance.
QPalette schemePalette(bool dark)
{
    QPalette p;
    p.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
    p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return p;
}

// Puts a scripted preference in place of the shared source for the length of a test. Declare it
// before the view, so that the view is destroyed while the source is still set.
class ReducedMotionScope {
public:
    // The preference takes the opposite flag, whether animation is on, so the argument is negated.
    explicit ReducedMotionScope(bool reduced) : m_preference(!reduced)
    {
        ReducedMotion::shared().setSource(&m_preference);
    }
    // The destructor's body runs before the member is destroyed, so the shared object lets go of
    // the pointer while it is still valid.
    ~ReducedMotionScope() { ReducedMotion::shared().setSource(nullptr); }

private:
    ScriptedMotionPreference m_preference;
};

} // namespace

TEST(AuroraCpuRenderer, GlowsUnderThePillAndNotFarFromIt)
{
    const QSize size(160, 200);
    const QImage frame = AuroraCpuRenderer::render(edgeGlowFrame(160, 200), size);
    ASSERT_EQ(frame.size(), size);
    // The pill hangs just above the top edge: the top band glows, the bottom is clear.
    EXPECT_GT(meanAlpha(frame, QRect(0, 0, 160, 20)), 8.0);
    // The last 15 rows, 185 to 199. A mean below 0.6 of 255 allows for a few faint pixels but no
    // visible glow.
    EXPECT_LT(meanAlpha(frame, QRect(0, 185, 160, 15)), 0.6);
    // Premultiplied: no channel above its alpha.
    for (int y = 0; y < frame.height(); y += 7)
        for (int x = 0; x < frame.width(); x += 7) {
            // Every seventh pixel in both directions is enough of a sample; the 1 added below
            // allows for rounding.
            const QRgb px = frame.pixel(x, y);
            EXPECT_LE(qRed(px), qAlpha(px) + 1);
        }
}

TEST(AuroraCpuRenderer, SameImageOnOneThreadAndOnMany)
{
    const AuroraUniforms u = edgeGlowFrame(96, 120);
    QThreadPool single;
    single.setMaxThreadCount(1);
    // The images must be equal, not just close: how the work is shared out among threads must not
    // show in a single pixel.
    EXPECT_EQ(AuroraCpuRenderer::render(u, QSize(96, 120), &single), AuroraCpuRenderer::render(u, QSize(96, 120)));
    // A third of the size in each direction, 480 / 3 = 160 and 600 / 3 = 200, and at least one
    // pixel each way even for a side of 0.
    EXPECT_EQ(AuroraCpuRenderer::imageSize(QSize(480, 600)), QSize(160, 200));
    EXPECT_EQ(AuroraCpuRenderer::imageSize(QSize(1, 0)), QSize(1, 1));
}

TEST(AuroraCpuRenderer, ToneAndCompletionDimTheGlow)
{
    AuroraUniforms u = edgeGlowFrame(80, 100);
    const double full = meanAlpha(AuroraCpuRenderer::render(u, QSize(80, 100)), QRect(0, 0, 80, 100));
    AuroraUniforms faded = u;
    // Only the one uniform is changed, so the darkening can't come from another phase or palette.
    faded.completion = 1; // the end of a completion run: faded out
    EXPECT_LT(meanAlpha(AuroraCpuRenderer::render(faded, QSize(80, 100)), QRect(0, 0, 80, 100)), 0.6);
    AuroraUniforms dim = u;
    dim.alpha *= 0.45f;
    // Alpha scaled by 0.45 should bring the mean to roughly 45 % of the full glow; the limit of 60
    // % leaves room for rounding and clamping.
    EXPECT_LT(meanAlpha(AuroraCpuRenderer::render(dim, QSize(80, 100)), QRect(0, 0, 80, 100)), full * 0.6);
}

TEST(AuroraView, PaletteSwapsWithTheAppearance)
{
    ReducedMotionScope motion(true); // draws once per change, no ticking
    AuroraView view(nullptr, AuroraView::Backend::processor);
    // Renders one image pixel for each pixel of the view instead of a third of them each way.
    view.setProcessorDivisor(1);
    view.resize(60, 60);
    AuroraConfig config;
    config.pillCenter = {0.5f, 0.5f};
    config.pillHalf = {0.3f, 0.3f};
    config.alpha = 1;
    config.tint = 1;
    view.setConfig(config);
    view.setPalette(schemePalette(false));
    // The new palette is in the prepared configuration as soon as setPalette returns, before the
    // view has been shown.
    EXPECT_NEAR(view.preparedConfig().paletteInner[2], 0.996f, 2e-4);
    view.show();
    QApplication::processEvents();
    view.setPalette(schemePalette(true));
    QApplication::processEvents();
    EXPECT_NEAR(view.preparedConfig().paletteInner[2], 0.875f, 2e-4);
    // With a custom palette the configuration's own colours stay.
    view.setUsesCustomPalette(true);
    view.setPalette(schemePalette(false));
    EXPECT_NEAR(view.preparedConfig().paletteInner[0], config.paletteInner[0], 1e-6);
}

TEST(AuroraView, DrawnFramesFollowThePaletteSwap)
{
    ReducedMotionScope motion(true);
    // Returns the sums of green and blue, not their means. Only the ratio of the two is compared,
    // so dividing by the number of pixels would change nothing.
    auto meanColour = [](const QImage& image) {
        double g = 0, b = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                g += qGreen(image.pixel(x, y));
                b += qBlue(image.pixel(x, y));
            }
        return std::pair{g, b};
    };
    AuroraView view(nullptr, AuroraView::Backend::processor);
    view.setProcessorDivisor(1);
    view.resize(60, 60);
    AuroraConfig config;
    config.pillCenter = {0.5f, 0.5f};
    config.pillHalf = {0.4f, 0.4f};
    config.alpha = 1;
    view.setConfig(config);
    view.setPalette(schemePalette(false));
    view.show();
    QApplication::processEvents();
    // Taken before the palette changes, since the next frame replaces the one the view holds.
    const auto [lightGreen, lightBlue] = meanColour(view.processorFrame());
    view.setPalette(schemePalette(true));
    QApplication::processEvents();
    const auto [darkGreen, darkBlue] = meanColour(view.processorFrame());
    // Pale blue light palette, violet dark one: the light frame is greener for its blue.
    EXPECT_GT(lightGreen / std::max(1.0, lightBlue), darkGreen / std::max(1.0, darkBlue) * 1.1);
}

TEST(AuroraView, WithoutOpenGlItLaysOutAndDrawsOnTheProcessor)
{
    // The off-screen platform has no OpenGL (a QOpenGLWidget shown there
    // brings Qt down): the view must not make one.
    QWidget window;
    // The backend asks for OpenGL only where it is available, so on this platform the view has to
    // fall back by itself.
    auto* view = new AuroraView(&window, AuroraView::Backend::openGlWhereAvailable);
    EXPECT_FALSE(view->usesOpenGl());
    EXPECT_TRUE(window.findChildren<QOpenGLWidget*>().isEmpty());
    view->resize(120, 90);
    window.resize(120, 90);
    window.show();
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(120, 90) * window.devicePixelRatioF());
    // The default divisor of 3 applies here: 120 × 90 becomes 40 × 30.
    EXPECT_EQ(view->processorFrame().size(), QSize(40, 30));
    // Nothing to draw into: nothing drawn, no crash.
    AuroraView empty(nullptr, AuroraView::Backend::processor);
    empty.resize(0, 0);
    empty.show();
    QApplication::processEvents();
    EXPECT_TRUE(empty.processorFrame().isNull());
}

TEST(AuroraView, PausedWhileHiddenOrNotExposedAndWhenAsked)
{
    ReducedMotionScope motion(false);
    // Animation time is moved by hand through this driver, so the frame counts don't depend on how
    // fast the machine is.
    test::ManualAnimationDriver driver;
    QWidget window;
    window.resize(100, 80);
    auto* view = new AuroraView(&window, AuroraView::Backend::processor);
    view->resize(100, 80);
    EXPECT_FALSE(view->isRunning()) << "not shown yet";
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(view->isRunning());
    const int before = view->framesDrawn();
    // At 15 frames a second, 400 ms make 400 × 15 / 1000 = 6 frames, with one to spare either way
    // for where the first falls.
    driver.advanceBy(400);
    // On the processor the noise is rendered 15 times a second, not on every tick.
    EXPECT_NEAR(view->framesDrawn() - before, 400 * AuroraView::kProcessorKeysPerSecond / 1000, 1);

    window.hide();
    QApplication::processEvents();
    EXPECT_FALSE(view->isRunning());
    const int hidden = view->framesDrawn();
    driver.advanceBy(200);
    EXPECT_EQ(view->framesDrawn(), hidden) << "a hidden window costs no frames";

    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(view->isRunning());
    // The window is still visible, so it is the request alone that stops the view.
    view->setPaused(true);
    EXPECT_FALSE(view->isRunning());
    const int paused = view->framesDrawn();
    driver.advanceBy(200);
    EXPECT_EQ(view->framesDrawn(), paused);
    // A paused view draws once on a change.
    AuroraConfig c = view->config();
    c.hoverTarget = 1;
    view->setConfig(c);
    // The count has risen by one with neither an event processed nor the driver advanced, so
    // setConfig itself draws the frame.
    EXPECT_EQ(view->framesDrawn(), paused + 1);
    // A start value already at the target means the change was applied at once; with no ticks, a
    // transition would stay stuck at its beginning.
    EXPECT_FLOAT_EQ(view->model().response().from[0], 1) << "paused: the change shows in full at once";
}

TEST(AuroraView, ReducedMotionDrawsOnlyOnChange)
{
    ReducedMotionScope motion(true);
    test::ManualAnimationDriver driver;
    AuroraView view(nullptr, AuroraView::Backend::processor);
    view.resize(50, 40);
    view.show();
    QApplication::processEvents();
    // The view is shown here, so reduced motion is what keeps it from running.
    EXPECT_FALSE(view.isRunning());
    const int before = view.framesDrawn();
    driver.advanceBy(300);
    EXPECT_EQ(view.framesDrawn(), before);
    AuroraConfig c;
    c.toneTarget = 1;
    view.setConfig(c);
    // One change, one frame, and the tone is at its target in it because nothing would animate it
    // there later.
    EXPECT_EQ(view.framesDrawn(), before + 1);
    EXPECT_FLOAT_EQ(view.model().tone(), 1);
}

TEST(AuroraView, RunningOnTheProcessorRepaintsOnlyTheGlowAndLeavesNothingStale)
{
    ReducedMotionScope motion(false);
    test::ManualAnimationDriver driver;
    QWidget window;
    window.resize(120, 160);
    // The window paints its background itself, so cleared parts of the glow have a definite colour
    // to compare.
    window.setAutoFillBackground(true);
    window.setPalette(schemePalette(true));
    auto* view = new AuroraView(&window, AuroraView::Backend::processor);
    view->resize(window.size());
    // A large glow around the middle comes first, so that many rows are lit and later have to be
    // cleared.
    AuroraConfig wide;
    wide.pillCenter = {0.5f, 0.5f};
    wide.pillHalf = {0.4f, 0.3f};
    wide.edgeReach = 0.4f;
    wide.alpha = 1;
    view->setConfig(wide);
    int paintedRows = 0;
    // Records the tallest area that a paint event asked for. It passes the event on, so painting
    // goes ahead as usual. The object is declared after the window and so is destroyed first; Qt
    // then drops it from the view's filters.
    class PaintWatch : public QObject {
    public:
        int* rows;
        explicit PaintWatch(int* target) : rows(target) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                *rows = std::max(*rows, static_cast<QPaintEvent*>(event)->rect().height());
            return QObject::eventFilter(watched, event);
        }
    } watch(&paintedRows);
    view->installEventFilter(&watch);
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(view->isRunning());
    // Advances in steps of 16 ms and handles events after each, so that the repaints are delivered
    // one by one instead of merging. The time is rounded up to whole steps: 300 ms takes 19 steps,
    // 304 ms.
    auto run = [&](int ms) {
        for (int step = 0; step < ms; step += 16) {
            driver.advanceBy(16);
            QApplication::processEvents();
        }
    };
    run(300);
    // A small glow at the bottom: the frames repaint that part only, and
    // the parts the wide glow lit are cleared.
    AuroraConfig low = wide;
    // Heights count from the bottom, so −0.05 puts the centre just below the lower edge.
    low.pillCenter = {0.5f, -0.05f};
    low.pillHalf = {0.3f, 0.02f};
    low.edgeReach = 0.15f;
    view->setConfig(low);
    // Lets the change be drawn and the old, larger area be cleared; those taller repaints are not
    // the ones to measure.
    run(300);
    // Reset only now, so that the maximum covers just the frames of the small glow.
    paintedRows = 0;
    run(300);
    EXPECT_GT(paintedRows, 0);
    // The view is 160 high, so each repaint must stay below 80 rows.
    EXPECT_LT(paintedRows, view->height() / 2) << "only the glowing part is repainted";
    // Reads what the partial repaints have left on the screen, while grab() below draws the whole
    // window anew; a leftover of the wide glow would differ. RGB32 drops alpha, so only colours
    // are compared.
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // Must come after paintedRows is checked, because grab() paints the view in full and the
    // filter would record that.
    const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), whole.size());
    int worst = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
            // Keeps the largest difference of a single channel, so one stale pixel is enough to
            // fail and can't be averaged away.
            worst = std::max(
                {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 3) << "what is on screen is the frame as a whole repaint draws it";
}

TEST(AuroraView, StopsOnceDrawnDarkAndRunsAgainWhenLit)
{
    ReducedMotionScope motion(false);
    double now = 100;
    // The clock refers to the local variable, so it has to be reset before this test returns, as
    // the last line does.
    setMotionClockForTesting([&now] { return now; });
    test::ManualAnimationDriver driver;
    // Moves the motion clock and the animation driver by the same 16 ms, so that transitions and
    // ticks agree about the time.
    auto run = [&](int ms) {
        for (int step = 0; step < ms; step += 16) {
            now += 0.016;
            driver.advanceBy(16);
            QApplication::processEvents();
        }
    };
    {
        // In a block of its own so that the window and view are gone before the test clock is
        // taken away.
        QWidget window;
        window.resize(80, 60);
        auto* view = new AuroraView(&window, AuroraView::Backend::processor);
        view->resize(window.size());
        // A keycap's glow while its key is up: no alpha until the hover grows it.
        AuroraConfig up;
        // Hover adds to the alpha: at hover 0 it stays 0, and at hover 1 the growth of 0.9 lights
        // the glow. Nothing else can light it, so the view may stop. The short response of 0.1 s
        // lets the fades end well within the runs below.
        up.alpha = 0;
        up.hoverAlphaGrow = 0.9f;
        up.responseDuration = 0.1;
        view->setConfig(up);
        window.show();
        QApplication::processEvents();
        QApplication::processEvents();
        run(400);
        EXPECT_FALSE(view->isRunning()) << "dark, with nothing to light it";
        const int rested = view->framesDrawn();
        run(300);
        // 300 ms more bring no further frame, so the view is really at rest.
        EXPECT_EQ(view->framesDrawn(), rested);

        AuroraConfig held = up;
        held.hoverTarget = 1;
        view->setConfig(held);
        // Checked before any event or tick: the new target has to wake the view inside setConfig,
        // as a stopped view has no ticks to notice it by.
        EXPECT_TRUE(view->isRunning());
        run(300);
        EXPECT_GT(view->framesDrawn(), rested);
        EXPECT_GT(AuroraCpuRenderer::litBounds(view->processorFrame()).height(), 0) << "it glows while held";
        EXPECT_TRUE(view->isRunning()) << "a lit glow drifts";

        view->setConfig(up); // released: fades out, then rests
        run(600);
        EXPECT_FALSE(view->isRunning());
        // The view may stop only after a dark frame has been drawn. Stopping as soon as the alpha
        // reached 0 would leave the last faint glow standing.
        EXPECT_TRUE(AuroraCpuRenderer::litBounds(view->processorFrame()).isEmpty()) << "it rests on a dark frame";
    }
    setMotionClockForTesting({});
}

TEST(AuroraCpuRenderer, EdgeGlowPicturesStayAsTheyWereDrawn)
{
    // The edge glow's frames at a fixed time, to the bit: a change to the
    // shared renderer or the palette that moves the onboarding's pictures
    // by even one level shows here. The same on every processor (no fused
    // multiply-adds in the renderer).
    auto fingerprint = [](const QImage& image) {
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            // Four bytes a pixel and only the visible width, so padding at the end of a row never
            // enters the hash.
            for (int i = 0; i < image.width() * 4; ++i)
                hash = (hash ^ row[i]) * 1099511628211ull;
        }
        return hash;
    };
    OnboardingKnobs knobs;
    std::uint64_t prints[2] = {};
    for (bool dark : {false, true}) {
        AuroraModel model(0);
        // Not immediate, unlike edgeGlowFrame above, so the configuration is applied as an
        // ordinary change at time 0.
        model.apply(AuroraView::withAppearancePalette(AuroraEdgeGlow::makeConfig(knobs, dark, false, false), dark),
                    false, 0);
        AuroraUniforms u{};
        // The prints depend on the step as well as the end time, because each step adds to the
        // phase in float; another frame rate gives other numbers.
        for (double t = 1.0 / 60; t <= 3.0; t += 1.0 / 60)
            u = model.advance(t, 160, 100);
        prints[dark ? 1 : 0] = fingerprint(AuroraCpuRenderer::render(u, QSize(160, 100)));
    }
    // The expected values belong to this size, time and step. A deliberate change to the glow's
    // look needs both numbers taken anew.
    EXPECT_EQ(prints[0], 13199466564980990936ull) << "light";
    EXPECT_EQ(prints[1], 3513443097997969680ull) << "dark";
}
