/*
 * Runs window collapses and expansions, and the overlay beneath them, with a scripted renderer in
 * place of a drawing one. The fixture's factory gives that renderer to the overlays
 * GenieTransition asks for and keeps the latest for inspection. The overlay factory, the running
 * transition and the motion clock are shared by the whole process, so the helpers install their
 * replacements on construction and remove them on destruction, and TearDown waits for a running
 * transition to end. The last two tests build a GenieOverlay directly, without GenieTransition.
 */
#include "ScriptedGenieRenderer.h"

#include "ui/motion/GenieOverlay.h"
#include "ui/motion/GeniePrepared.h"
#include "ui/motion/GenieTransition.h"
#include "ui/motion/MotionClock.h"

#include "support/EventLoop.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::ScriptedGenieRenderer;
using velm::test::waitUntil;

namespace {

// Fills its whole rectangle with one opaque colour, so a snapshot of it has content that does not
// depend on the widget style.
class Painted : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 80, 40)); }
};

/// Overlays drawn by the scripted renderer; counts how many were built.
struct ScriptedOverlays {
    int built = 0;
    // Makes the factory return null, so built and last keep their earlier values.
    bool refuse = false;
    // Read when a renderer is created. Changing it later has no effect on overlays that already
    // exist.
    bool texturesLoad = true;
    // Shares ownership, so the overlay can still be examined after its transition has ended.
    std::shared_ptr<GenieOverlay> last;

    ScriptedOverlays()
    {
        // The factory captures this, so it must be removed before this object goes; the destructor
        // does that.
        GenieTransition::setOverlayFactory([this](const GenieOverlay::Options& options) {
            if (refuse)
                return std::shared_ptr<GenieOverlay>();
            // Counted before creation, so an overlay whose texture then fails to load is counted
            // too.
            ++built;
            last = GenieOverlay::create(options, [this](GenieRenderInputs inputs) {
                return std::make_unique<ScriptedGenieRenderer>(std::move(inputs), texturesLoad);
            });
            return last;
        });
    }
    ~ScriptedOverlays() { GenieTransition::setOverlayFactory({}); }
};

struct GenieClock {
    double now = 50;
    GenieClock()
    {
        // Reads the member at each call, so adding to now moves time at once, and time stands
        // still otherwise.
        setMotionClockForTesting([this] { return now; });
    }
    ~GenieClock() { setMotionClockForTesting({}); }
};

const QRectF kPill(900, 1000, 80, 28);

class GenieTransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(200, 150, 600, 400);
        window.show();
    }
    // Runs before the fixture's members are destroyed, so a transition still under way can finish
    // while its window and the overlay factory exist.
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([] { return !GenieTransition::isActive(); }, 3000)) << "a transition never ended";
    }

    GenieCollapseOptions collapseOptions(double duration = 0.05)
    {
        GenieCollapseOptions o;
        o.landingRect = kPill;
        o.duration = duration;
        return o;
    }
    GenieExpandOptions expandOptions(double duration = 0.05)
    {
        GenieExpandOptions o;
        o.launchRect = kPill;
        o.duration = duration;
        return o;
    }

    ScriptedOverlays overlays;
    Painted window;
};

} // namespace

TEST_F(GenieTransitionTest, CollapseHidesTheWindowAndCompletesOnce)
{
    int nearEnds = 0, completions = 0;
    // Starts as true, so the check below fails unless completion ran and found the transition
    // already over.
    bool activeAtCompletion = true;
    auto options = collapseOptions();
    options.nearEnd = [&] { ++nearEnds; };
    options.completion = [&] {
        ++completions;
        activeAtCompletion = GenieTransition::isActive();
        EXPECT_EQ(nearEnds, 1) << "nearEnd comes first";
    };
    ASSERT_TRUE(GenieTransition::collapse(&window, options));
    EXPECT_TRUE(GenieTransition::isActive());
    EXPECT_TRUE(overlays.last->isAttached());
    EXPECT_FALSE(GenieTransition::collapse(&window, collapseOptions())) << "one transition at a time";

    ASSERT_TRUE(waitUntil([&] { return completions == 1; }, 3000));
    EXPECT_FALSE(activeAtCompletion);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 1.0) << "shows opaque when shown again";
    EXPECT_FALSE(overlays.last->isAttached());
    EXPECT_FALSE(overlays.last->panel()->isVisible());
    // Gives a second, unwanted completion time to arrive before the count is checked again.
    test::spinFor(50);
    EXPECT_EQ(completions, 1);
}

// A refusal must come back as false or null with the window's visibility and opacity as they were,
// because the caller then shows or hides the window itself.
TEST_F(GenieTransitionTest, WithoutAnOverlayTheCallerFallsBack)
{
    overlays.refuse = true; // as where no OpenGL context can be made
    EXPECT_FALSE(GenieTransition::collapse(&window, collapseOptions()));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_FALSE(GenieTransition::prepareCollapse(&window, collapseOptions()));

    window.hide();
    EXPECT_FALSE(GenieTransition::expand(&window, expandOptions()));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_FALSE(GenieTransition::prepareExpand(&window, expandOptions()));
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_FALSE(GenieTransition::isActive());
}

TEST_F(GenieTransitionTest, SnapshotOrTextureFailureLeavesTheWindowAlone)
{
    // The overlay is built this time and fails later, when its texture is loaded, so what was set
    // up by then has to be undone.
    overlays.texturesLoad = false;
    EXPECT_FALSE(GenieTransition::collapse(&window, collapseOptions()));
    EXPECT_TRUE(window.isVisible());
    overlays.texturesLoad = true;

    QWidget empty;
    // A window of no size yields no picture. Expanding it must fail and leave it hidden and at
    // full opacity.
    empty.resize(0, 0);
    EXPECT_FALSE(GenieTransition::expand(&empty, expandOptions()));
    EXPECT_EQ(empty.windowOpacity(), 1.0);
    EXPECT_FALSE(empty.isVisible());
}

TEST_F(GenieTransitionTest, ExpandShowsTheWindowOpaqueAtTheEnd)
{
    window.hide();
    bool started = false, done = false;
    auto options = expandOptions();
    options.onStart = [&] { started = true; };
    options.completion = [&] {
        EXPECT_EQ(window.windowOpacity(), 1.0);
        done = true;
    };
    ASSERT_TRUE(GenieTransition::expand(&window, options));
    EXPECT_TRUE(window.isVisible());
    // QWidget stores opacity in steps of 1/255, so 0.01 cannot be read back exactly. The
    // neighbouring steps, about 0.0078 and 0.0118, both lie within the tolerance.
    EXPECT_NEAR(window.windowOpacity(), 0.01, 0.005);
    ASSERT_TRUE(waitUntil([&] { return done; }, 3000));
    EXPECT_TRUE(started);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(overlays.last->panel()->isVisible());
}

TEST_F(GenieTransitionTest, CompletionMayStartTheNextTransition)
{
    bool secondStarted = false, secondDone = false;
    auto options = collapseOptions();
    // Only one transition may run at a time, so this expand succeeds only if the collapse has
    // given up its place before calling completion.
    options.completion = [&] {
        auto expand = expandOptions();
        expand.completion = [&] { secondDone = true; };
        secondStarted = GenieTransition::expand(&window, expand);
    };
    ASSERT_TRUE(GenieTransition::collapse(&window, options));
    ASSERT_TRUE(waitUntil([&] { return secondDone; }, 3000));
    EXPECT_TRUE(secondStarted);
    EXPECT_TRUE(window.isVisible());
}

// Each case prepares a collapse, lets the clock or the window move on, and then collapses with
// that preparation. The number of overlays built tells whether it was used.
TEST_F(GenieTransitionTest, FreshPreparationIsUsedStaleOneReplaced)
{
    GenieClock clock;
    struct Case {
        const char* name;
        double age;
        QPoint moveBy;
        bool used;
    };
    const Case cases[] = {
        {"exactly 0.5 s old", 0.5, {}, true},
        {"0.51 s old", 0.51, {}, false},
        {"window moved by one point", 0.1, {1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.setGeometry(200, 150, 600, 400);
        window.show();
        auto prepared = GenieTransition::prepareCollapse(&window, collapseOptions());
        ASSERT_TRUE(prepared);
        EXPECT_TRUE(prepared->overlay()->isAttached());
        // The prepared panel is already on screen but all but invisible.
        EXPECT_NEAR(prepared->overlay()->panelAlpha(), 0.01, 1e-9);
        // Taken after the preparation built its own overlay, so any further one belongs to
        // collapse().
        const int builtBefore = overlays.built;
        window.move(window.pos() + c.moveBy);
        clock.now += c.age;

        bool done = false;
        auto options = collapseOptions();
        options.duration = 0.1; // ignored when the preparation is used
        options.prepared = prepared;
        options.completion = [&] { done = true; };
        ASSERT_TRUE(GenieTransition::collapse(&window, options));
        if (c.used) {
            EXPECT_EQ(overlays.built, builtBefore);
            EXPECT_EQ(overlays.last, prepared->overlay());
            // The preparation's 0.05 s and not the 0.1 s passed to collapse().
            EXPECT_EQ(overlays.last->options().duration, 0.05);
        } else {
            EXPECT_EQ(overlays.built, builtBefore + 1);
            EXPECT_FALSE(prepared->overlay()->isAttached()) << "the stale overlay was taken off the screen";
        }
        ASSERT_TRUE(waitUntil([&] { return done; }, 3000));
    }
}

TEST_F(GenieTransitionTest, RepriminingNeedsAnUnchangedWindowAndTarget)
{
    GenieClock clock;
    auto prepared = GenieTransition::prepareCollapse(&window, collapseOptions());
    ASSERT_TRUE(prepared);
    // The cast holds because the fixture's factory creates no other kind of renderer.
    auto& renderer = static_cast<ScriptedGenieRenderer&>(prepared->overlay()->renderer());
    clock.now += 0.3;
    EXPECT_TRUE(prepared->reprime(&window, kPill));
    EXPECT_EQ(prepared->primedAt(), clock.now);
    // One load from the preparation and one from repriming, which takes a new picture of the
    // window.
    EXPECT_EQ(renderer.textureLoads, 2);

    clock.now += 0.3;
    // First only the target differs, then only the window's position; either is enough for a
    // refusal.
    EXPECT_FALSE(prepared->reprime(&window, kPill.translated(1, 0)));
    window.move(window.pos() + QPoint(0, 1));
    EXPECT_FALSE(prepared->reprime(&window, kPill));
    // Refused calls change nothing: the clock reads 50.6, but the preparation still dates from
    // 50.3 and no third texture was loaded.
    EXPECT_EQ(prepared->primedAt(), clock.now - 0.3);
    EXPECT_EQ(renderer.textureLoads, 2);

    prepared->cancel();
    prepared->cancel();
    EXPECT_FALSE(prepared->overlay()->isAttached());
}

TEST_F(GenieTransitionTest, PreparedExpandWaitsOnScreenAndCancelHidesTheWindow)
{
    window.hide();
    auto prepared = GenieTransition::prepareExpand(&window, expandOptions());
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(window.isVisible());
    // The window has to be shown while it waits, so it is kept nearly transparent. Cancelling
    // hides it and restores full opacity for the next ordinary show.
    EXPECT_NEAR(window.windowOpacity(), 0.01, 0.005);
    EXPECT_TRUE(prepared->overlay()->isAttached());
    prepared->cancel();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    window.show();
    prepared->cancel(); // the window goes again, every time
    EXPECT_FALSE(window.isVisible());
}

TEST_F(GenieTransitionTest, PreparationsRefusedWhileRunning)
{
    // Runs longer than the default 0.05 s, so that it is still active during the checks below.
    ASSERT_TRUE(GenieTransition::collapse(&window, collapseOptions(0.2)));
    EXPECT_FALSE(GenieTransition::prepareCollapse(&window, collapseOptions()));
    // Taken in mid-collapse. A prepareExpand() that went ahead would show up as a changed opacity.
    const double opacity = window.windowOpacity();
    EXPECT_FALSE(GenieTransition::prepareExpand(&window, expandOptions()));
    EXPECT_EQ(window.windowOpacity(), opacity) << "nothing touched";
}

TEST(GenieOverlay, RunThatMayNotStartHidesAndCompletes)
{
    auto overlay = GenieOverlay::create({QRect(0, 0, 300, 200), QRectF(100, 600, 60, 20)}, [](GenieRenderInputs in) {
        return std::make_unique<ScriptedGenieRenderer>(std::move(in));
    });
    ASSERT_TRUE(overlay);
    int nearEnds = 0, completions = 0;
    // The first callback is asked whether the run may start. It is not acted on within run()
    // itself, as the overlay is still attached right after the call. A refusal skips nearEnd but
    // still calls completion.
    overlay->run([] { return false; }, [&] { ++nearEnds; }, [&] { ++completions; });
    EXPECT_TRUE(overlay->isAttached());
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }, 2000));
    EXPECT_EQ(nearEnds, 0);
    EXPECT_FALSE(overlay->isAttached());
    EXPECT_FALSE(overlay->panel()->isVisible());
}

TEST(GenieOverlay, MaskStartsAsTheWindowAndFadesNearThePill)
{
    GenieOverlay::Options options{QRect(100, 100, 300, 200), QRectF(230, 700, 40, 20)};
    options.shadow = genie::GenieShadow::none;
    auto overlay = GenieOverlay::create(
        options, [](GenieRenderInputs in) { return std::make_unique<ScriptedGenieRenderer>(std::move(in)); });
    ASSERT_TRUE(overlay);
    // Window and pill together span (100, 100) to (400, 720). A margin of 40 on each side gives
    // the origin (60, 60) and the size 380 by 700.
    EXPECT_EQ(overlay->panel()->geometry(), QRect(60, 60, 380, 700));
    // Mask coordinates are relative to the panel: 100 - 60 = 40 on both axes.
    EXPECT_EQ(overlay->maskPath().boundingRect(), QRectF(40, 40, 300, 200));

    // Before the reveal the alpha is left alone; afterwards the end fade applies.
    overlay->updateMask(0.9);
    EXPECT_EQ(overlay->panelAlpha(), 1.0);
    bool done = false;
    // The start check and nearEnd may be left null.
    overlay->run(nullptr, nullptr, [&] { done = true; });
    // Also ends when the run is done, in case the reveal came and went between two looks.
    ASSERT_TRUE(waitUntil([&] { return overlay->isRevealed() || done; }, 2000));
    overlay->updateMask(0.875);
    EXPECT_DOUBLE_EQ(overlay->panelAlpha(), 0.5);
    overlay->updateMask(1);
    EXPECT_EQ(overlay->panelAlpha(), 0.0);
    // The pill in panel coordinates: 230 - 60 = 170 and 700 - 60 = 640.
    EXPECT_EQ(overlay->maskPath().boundingRect(), QRectF(170, 640, 40, 20));
    // The completion writes to a local variable, so the run must end before the test returns.
    ASSERT_TRUE(waitUntil([&] { return done; }, 2000));
}
