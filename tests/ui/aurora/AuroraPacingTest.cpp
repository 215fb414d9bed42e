// The glow's frames on the render thread: drawn only while it can be seen,
// and its frame-timing report.
#include "ui/aurora/AuroraFramePacing.h"
#include "ui/aurora/AuroraProcessing.h"
#include "ui/aurora/AuroraRenderThread.h"

#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace velm;
using velm::test::waitUntil;

// Hand-made times stand in for a clock. The first tick has nothing to measure from, the five steps
// give five gaps and the tick after forgetLast gives none: seven frames in all, of which the gaps
// of 1.51 and 3.0 are late.
TEST(AuroraFramePacing, LateFramesWorstGapAndOneReport)
{
    auto pacing = std::make_shared<AuroraFramePacing>();
    EXPECT_FALSE(pacing->takeReport()) << "no frames, no report";
    // A power of two, so that a gap of exactly 1.5 intervals is exact.
    const double interval = 1.0 / 64;
    struct Step {
        double gap; ///< in intervals
        bool late;
    };
    const Step steps[] = {{1.0, false}, {1.5, false}, {1.51, true}, {3.0, true}, {0.5, false}};
    double at = 100;
    pacing->tick(at, interval);
    int late = 0;
    for (const Step& step : steps) {
        // The threshold is strict: with an interval of 1/64 s a gap of 1.5 intervals is 23.4375 ms
        // and still on time, while 1.51 is late.
        EXPECT_EQ(AuroraFramePacing::isLate(step.gap * interval, interval), step.late) << step.gap;
        at += step.gap * interval;
        pacing->tick(at, interval);
        late += step.late ? 1 : 0;
    }
    EXPECT_EQ(pacing->figures().late, late);
    // Stopped for a long while: the first frame after measures no gap.
    pacing->forgetLast();
    // Ten seconds are 640 intervals. Had forgetLast not dropped the last time, this tick would
    // count as a third late frame and become the worst gap.
    pacing->tick(at + 10, interval);
    const AuroraFramePacing::Figures figures = pacing->figures();
    EXPECT_EQ(figures.frames, 7);
    EXPECT_EQ(figures.late, late);
    EXPECT_NEAR(figures.worstGap, 3 * interval, 1e-9);
    // The main thread's lag may come in after the ticks, so it is waited for before takeReport
    // empties the counters.
    ASSERT_TRUE(waitUntil([&] { return pacing->figures().worstMainLag > 0; }));
    const auto report = pacing->takeReport();
    ASSERT_TRUE(report);
    // Three intervals of 1/64 s are 46.875 ms, rounded to 46.9. The comparison stops before the
    // lag's number, which differs from run to run.
    EXPECT_TRUE(report->startsWith(QStringLiteral("[Aurora] frames=7 late=2 worstGap=46.9ms worstMainLag=")))
        << report->toStdString();
    EXPECT_TRUE(report->endsWith(QStringLiteral("ms")));
    EXPECT_FALSE(pacing->takeReport()) << "the counters start again";
}

TEST(AuroraProcessingView, DrawsOnTheRenderThreadOnlyWhileShownAndReportsOnce)
{
    test::LogCapture log;
    QWidget window;
    window.resize(300, 200);
    auto* glow = new AuroraProcessing(&window, AuroraView::Backend::processor);
    glow->setGeometry(window.rect());
    window.show();
    ASSERT_FALSE(glow->usesOpenGl()) << "no OpenGL widget off screen";
    ASSERT_TRUE(waitUntil([&] { return glow->framesDrawn() > 3; }, 10000));
    EXPECT_TRUE(glow->isRunning());
    EXPECT_EQ(AuroraRenderThread::thread()->objectName(), QStringLiteral("Aurora render"));
    EXPECT_EQ(glow->processorFrame().size(), QSize(150, 100)) << "half the pixels each way";

    // Hidden: it stops. A second glow still showing draws on meanwhile, so the
    // first had every chance to draw too.
    window.hide();
    ASSERT_TRUE(waitUntil([&] { return !glow->isRunning(); }));
    // Read only once isRunning has turned false: a count taken straight after hide() could still
    // grow by frames drawn before the stop.
    const int hiddenAt = glow->framesDrawn();
    QWidget other;
    other.resize(120, 80);
    auto* witness = new AuroraProcessing(&other, AuroraView::Backend::processor);
    witness->setGeometry(other.rect());
    other.show();
    ASSERT_TRUE(waitUntil([&] { return witness->framesDrawn() > 6; }, 10000));
    EXPECT_EQ(glow->framesDrawn(), hiddenAt) << "no frames while hidden";

    // Paused (the window's transition): it stops too.
    window.show();
    // The glow has to run again first, otherwise the check after setPaused would pass on one that
    // had not restarted. Pausing is expected to take hold at once, with no wait, unlike hiding.
    ASSERT_TRUE(waitUntil([&] { return glow->isRunning(); }));
    glow->setPaused(true);
    EXPECT_FALSE(glow->isRunning());

    EXPECT_GT(glow->pacing().frames, 0);
    // A deleted child leaves its parent, so the window does not delete the glow again. The count
    // after it is one for the glow's whole life, though it stopped twice, hidden and then paused.
    delete glow;
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Aurora] frames=")).size(), 1);
    // A glow that never drew says nothing.
    {
        AuroraProcessing unseen(nullptr, AuroraView::Backend::processor);
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Aurora] frames=")).size(), 1);
}

namespace {

/// Records the regions it is asked to paint.
class PaintRecorder : public QWidget {
public:
    // The recorder is the glow's parent: a repaint of the see-through glow also paints the card
    // beneath it, so these regions show how much the glow asked for.
    std::vector<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* event) override { painted.push_back(event->region()); }
};

} // namespace

TEST(AuroraBorderView, RepaintsTheRimOnlyWhileItRuns)
{
    // A card's glow: a quarter of its 84 points of height reaches in.
    PaintRecorder card;
    card.resize(700, 84);
    auto* glow = new AuroraView(&card, AuroraView::Backend::processor, AuroraMask::border);
    glow->setGeometry(card.rect());
    glow->setBorderShape(17, 21);
    card.show();
    ASSERT_TRUE(waitUntil([&] { return glow->framesDrawn() > 3; }, 10000));
    card.painted.clear();
    const int from = glow->framesDrawn();
    ASSERT_TRUE(waitUntil([&] { return glow->framesDrawn() >= from + 3 && card.painted.size() >= 3; }, 10000));
    const QPoint middle(350, 42);
    for (const QRegion& region : card.painted) {
        EXPECT_FALSE(region.contains(middle)) << "the transparent middle is left alone";
        // One point near each side and, at y = 21, one a full reach down from the top: the
        // repainted rim has to include that row too, or the inner end of the light would keep an
        // old frame.
        for (const QPoint rim : {QPoint(350, 2), QPoint(350, 81), QPoint(3, 42), QPoint(696, 42), QPoint(350, 21)})
            EXPECT_TRUE(region.contains(rim)) << rim.x() << "," << rim.y();
    }
    // A new size repaints it whole once.
    card.resize(600, 84);
    glow->setGeometry(card.rect());
    card.painted.clear();
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(card.painted.begin(), card.painted.end(),
                               [&](const QRegion& region) { return region.contains(QPoint(300, 42)); });
        },
        10000));
}

TEST(AuroraProcessingView, CompletionFadesTheShownFrameOut)
{
    QWidget window;
    window.resize(200, 120);
    auto* glow = new AuroraProcessing(&window, AuroraView::Backend::processor);
    glow->setGeometry(window.rect());
    window.show();
    auto frameAlpha = [&] {
        const QImage& frame = glow->processorFrame();
        int most = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                most = std::max(most, qAlpha(frame.pixel(x, y)));
        return most;
    };
    ASSERT_TRUE(waitUntil([&] { return glow->framesDrawn() > 2 && frameAlpha() > 40; }, 10000));
    glow->setCompleting(true);
    EXPECT_TRUE(glow->isCompleting());
    ASSERT_TRUE(waitUntil([&] { return glow->completion() >= 1 && frameAlpha() < 2; }, 15000))
        << "completion " << glow->completion() << ", alpha " << frameAlpha();
    // Off and on again: the bloom starts over.
    glow->setCompleting(false);
    // Waits for a lit frame at completion 0, so that the second bloom starts from a glow that is
    // shown and not from what the first left.
    ASSERT_TRUE(waitUntil([&] { return glow->completion() == 0 && frameAlpha() > 40; }, 10000));
    std::vector<float> seen;
    // Connected before the switch, with no event loop run in between, so the first value recorded
    // belongs to the first frame of the new bloom.
    QObject::connect(glow, &AuroraView::frameDrawn, glow, [&] { seen.push_back(glow->completion()); });
    glow->setCompleting(true);
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }, 10000));
    EXPECT_EQ(seen.front(), 0.0f) << "the first frame completing is the bloom's start";
}
