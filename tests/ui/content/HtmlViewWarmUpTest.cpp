#include "ui/content/HtmlViewWarmUp.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace velm {
namespace {

using State = HtmlViewWarmUp::State;

HtmlViewOptions transcriptOptions()
{
    HtmlViewOptions options;
    options.bodyPaddingHorizontal = 8;
    options.topScrollFade = true;
    return options;
}

HtmlViewOptions messageOptions()
{
    HtmlViewOptions options;
    options.trimOuterBlockMargins = true;
    return options;
}

/// Runs the event loop (letting it wait for events, as the application's
/// does) until the warm-up reaches `state`.
bool waitForState(HtmlViewWarmUp& warmUp, State state)
{
    QSignalSpy changes(&warmUp, &HtmlViewWarmUp::stateChanged);
    while (warmUp.state() != state) {
        if (!changes.wait(20000))
            return false;
    }
    return true;
}

struct Recorder {
    QList<HtmlViewOptions> needed;
    QList<HtmlViewOptions> prepared;
    bool engineStarts = true;
};

std::unique_ptr<HtmlViewWarmUp> makeWarmUp(Recorder& recorder)
{
    return std::make_unique<HtmlViewWarmUp>([&recorder] { return recorder.needed; },
                                            [&recorder](const HtmlViewOptions& options) {
                                                recorder.prepared << options;
                                                return recorder.engineStarts;
                                            });
}

TEST(HtmlViewWarmUp, NothingStartsWhileNoViewInUseNeedsTheEngine)
{
    Recorder recorder;
    auto warmUp = makeWarmUp(recorder);
    // A mode change before the launch has finished waits for it.
    warmUp->reconsider();
    EXPECT_EQ(warmUp->state(), State::waitingForLaunch);

    warmUp->launchFinished();
    ASSERT_TRUE(waitForState(*warmUp, State::notNeeded));
    EXPECT_TRUE(recorder.prepared.isEmpty());

    // A realtime mode is turned on: the engine starts at the next idle moment.
    recorder.needed = {transcriptOptions()};
    warmUp->reconsider();
    ASSERT_TRUE(waitForState(*warmUp, State::warmedUp));
    EXPECT_EQ(recorder.prepared, QList<HtmlViewOptions>{transcriptOptions()});

    // Looked at again, it asks for no second spare for the same view, and
    // none for a feature turned on later: one hidden page waits at most.
    recorder.needed = {transcriptOptions(), messageOptions()};
    warmUp->reconsider();
    EXPECT_EQ(warmUp->state(), State::waitingForIdle);
    ASSERT_TRUE(waitForState(*warmUp, State::warmedUp));
    EXPECT_EQ(recorder.prepared, QList<HtmlViewOptions>{transcriptOptions()});

    // The realtime mode is turned off: the feature's view gets the spare.
    recorder.needed = {messageOptions()};
    warmUp->reconsider();
    ASSERT_TRUE(waitForState(*warmUp, State::warmedUp));
    EXPECT_EQ(recorder.prepared, (QList<HtmlViewOptions>{transcriptOptions(), messageOptions()}));
}

TEST(HtmlViewWarmUp, TheEngineStartsOnlyAfterTheLaunchsQueuedWork)
{
    Recorder recorder;
    recorder.needed = {messageOptions()};
    auto warmUp = makeWarmUp(recorder);
    bool followUpsDone = false;
    bool followUpsDoneAtStart = false;
    warmUp->launchFinished();
    // What the launch queues for its first turns (the calendar, the
    // windows) runs before the engine is asked for.
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { followUpsDone = true; }); });
    auto* probe = new QObject(warmUp.get());
    QObject::connect(warmUp.get(), &HtmlViewWarmUp::stateChanged, probe, [&](State state) {
        if (state == State::warmedUp)
            followUpsDoneAtStart = followUpsDone;
    });
    ASSERT_TRUE(waitForState(*warmUp, State::warmedUp));
    EXPECT_TRUE(followUpsDoneAtStart);
    EXPECT_EQ(recorder.prepared.size(), 1);
}

TEST(HtmlViewWarmUp, AnEngineThatCannotStartIsNotTriedAgain)
{
    Recorder recorder;
    recorder.needed = {transcriptOptions(), messageOptions()};
    recorder.engineStarts = false;
    auto warmUp = makeWarmUp(recorder);
    warmUp->launchFinished();
    ASSERT_TRUE(waitForState(*warmUp, State::unavailable));
    EXPECT_EQ(recorder.prepared.size(), 1);
    warmUp->reconsider();
    EXPECT_EQ(warmUp->state(), State::unavailable);
    EXPECT_EQ(recorder.prepared.size(), 1);
}

} // namespace
} // namespace velm
