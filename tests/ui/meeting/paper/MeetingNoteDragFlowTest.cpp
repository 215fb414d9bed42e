/*
 * Tests the order of events in MeetingNoteDragFlow without widgets or a real drag session. The
 * clock, the window state and the ghost are all played by the test: the flow writes to the owner
 * log through its callbacks and to the ghost log through RecordingGhost. A drag goes through
 * press, begin and a tick past the reveal delay, then ends by the session, the button or a
 * stranded ghost. Comparing the joined logs checks the order of the reports as well as their
 * presence.
 */
#include "ui/meeting/paper/CardGhost.h"
#include "ui/meeting/paper/MeetingNoteDragFlow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Records what the flow asks of its ghost; the test plays the ghost's end.
struct RecordingGhost final : CardGhost {
    QStringList* log;
    // Kept rather than run, so the test decides when the animation ends and can see what the flow
    // reports before that.
    std::function<void()> completion;
    explicit RecordingGhost(QStringList* l) : log(l) {}
    void move(const QRectF& r) override { log->append(QStringLiteral("move %1").arg(r.x())); }
    void flyBack(const QRectF& home, std::function<void()> c) override
    {
        log->append(QStringLiteral("flyBack %1").arg(home.x()));
        completion = std::move(c);
    }
    void vanish(std::function<void()> c) override
    {
        log->append(QStringLiteral("vanish"));
        completion = std::move(c);
    }
    void close() override { log->append(QStringLiteral("close")); }
};

struct DragFlowFixture {
    double now = 10;
    QStringList owner;
    QStringList ghostLog;
    bool reduceMotion = false;
    bool inWindow = true;
    // Does not own the ghost: begin() takes ownership, and this pointer is only for reaching the
    // recorder from the test.
    RecordingGhost* ghost = nullptr;
    // The callbacks read the fixture's fields at call time, so a test can change inWindow or
    // reduceMotion in the middle of a drag.
    MeetingNoteDragFlow flow{[this] { return now; },
                             {[this](bool on) { owner.append(QStringLiteral("hover %1").arg(on)); },
                              [this](bool on) { owner.append(QStringLiteral("press %1").arg(on)); },
                              [this](bool on) { owner.append(QStringLiteral("dragging %1").arg(on)); },
                              [this] { owner.append(QStringLiteral("accepted")); }},
                             {[this] { return inWindow; }, [this] { return reduceMotion; },
                              [] { return QRectF(40, 50, 200, 120); }, [] { return true; }}};

    void startDrag()
    {
        flow.press({10, 10});
        ASSERT_TRUE(flow.shouldStart({13, 10}));
        auto g = std::make_unique<RecordingGhost>(&ghostLog);
        ghost = g.get();
        flow.begin(std::move(g));
        // 0.05 s is past the reveal delay, so this tick reports the drag to the owner.
        now += 0.05;
        flow.tick(true);
        // Drops the reports of the press and the reveal, leaving the log to hold only how the drag
        // ends.
        owner.clear();
    }
};

} // namespace

TEST(MeetingNoteDragFlow, StartsAtThreePoints)
{
    DragFlowFixture f;
    EXPECT_FALSE(f.flow.shouldStart({12.9, 10})); // no press yet
    f.flow.press({10, 10});
    EXPECT_FALSE(f.flow.shouldStart({12.9, 10}));
    // Exactly three points is enough, and the vertical axis counts like the horizontal one.
    EXPECT_TRUE(f.flow.shouldStart({10, 13}));
    f.flow.mouseUp();
    EXPECT_EQ(f.owner.join(" | "), "press 1 | press 0 | hover 1");
    EXPECT_FALSE(f.flow.isDragging());
}

TEST(MeetingNoteDragFlow, TellsTheOwnerOfTheDragAfterTheRevealDelay)
{
    DragFlowFixture f;
    f.flow.press({10, 10});
    f.flow.begin(std::make_unique<RecordingGhost>(&f.ghostLog));
    f.now += 0.03;
    f.flow.tick(true);
    EXPECT_EQ(f.owner.join(" | "), "press 1");
    // 0.041 s after the press the drag is revealed, while at 0.03 s it was not.
    f.now += 0.011;
    f.flow.tick(true);
    EXPECT_EQ(f.owner.join(" | "), "press 1 | dragging 1 | hover 0");
    f.flow.moved(QRectF(77, 0, 200, 120));
    EXPECT_EQ(f.ghostLog.join(" | "), "move 77");
}

TEST(MeetingNoteDragFlow, EndsEachWayExactlyOnce)
{
    // How the drag ends, and what the ghost and the owner see.
    struct Case {
        // Each case starts from a revealed drag with empty logs. A ghost that flies or vanishes
        // holds back "dragging 0" until its completion runs; a closed one has no animation to wait
        // for.
        const char* name;
        std::function<void(DragFlowFixture&)> end;
        QStringList ghost;
        QStringList owner;
    };
    const Case cases[] = {
        {"accepted drop",
         [](DragFlowFixture& f) {
             f.flow.sessionEnded(true);
             // A tick with the button up, long after the session ended, must not start a second
             // ending.
             f.now += 1;
             f.flow.tick(false);
         },
         {"vanish"},
         {"accepted", "dragging 0", "press 0", "hover 1"}},
        {"refused drop",
         [](DragFlowFixture& f) {
             f.flow.sessionEnded(false);
             f.flow.tick(false);
         },
         {"flyBack 40"},
         {"dragging 0", "press 0", "hover 1"}},
        {"release first, the drop accepted within the grace",
         [](DragFlowFixture& f) {
             // The first tick with the button up starts the grace. At 0.1 s the session can still
             // decide the outcome, so the ghost vanishes instead of flying back.
             f.flow.tick(false);
             f.now += 0.1;
             f.flow.tick(false);
             f.flow.sessionEnded(true);
             f.now += 0.1;
             f.flow.tick(false);
         },
         {"vanish"},
         {"accepted", "dragging 0", "press 0", "hover 1"}},
        {"release without the session ending: flies back after the grace",
         [](DragFlowFixture& f) {
             f.flow.tick(false);
             // The grace ends between 0.149 s and 0.151 s after the release was first seen.
             f.now += 0.149;
             f.flow.tick(false);
             EXPECT_TRUE(f.ghostLog.isEmpty());
             f.now += 0.002;
             f.flow.tick(false);
             // A late acceptance is still reported, the ghost having flown.
             f.flow.sessionEnded(true);
         },
         {"flyBack 40"},
         {"accepted", "dragging 0", "press 0", "hover 1"}},
        {"reduced motion",
         [](DragFlowFixture& f) {
             // Closing ends the drag at once, so here "accepted" comes after the end reports, not
             // before them.
             f.reduceMotion = true;
             f.flow.sessionEnded(true);
         },
         {"close"},
         {"dragging 0", "press 0", "hover 1", "accepted"}},
        {"card no longer in a window",
         [](DragFlowFixture& f) {
             // Without a window only the end of the drag is reported; press and hover stay
             // untouched.
             f.inWindow = false;
             f.flow.sessionEnded(false);
         },
         {"close"},
         {"dragging 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragFlowFixture f;
        f.startDrag();
        c.end(f);
        EXPECT_EQ(f.ghostLog.join(" | "), c.ghost.join(" | "));
        if (f.ghost->completion) {
            f.ghost->completion();
            f.ghost->completion(); // a second report changes nothing
        }
        EXPECT_EQ(f.owner.count("dragging 0"), 1);
        EXPECT_EQ(f.owner.join(" | "), c.owner.join(" | "));
        EXPECT_FALSE(f.flow.hasGhost());
        EXPECT_FALSE(f.flow.isDragging());
    }
}

TEST(MeetingNoteDragFlow, AStrandedGhostEndsTheDrag)
{
    DragFlowFixture f;
    f.startDrag();
    // Takes the callback out of the ghost before calling it, because the flow lets go of the ghost
    // during the call.
    auto stranded = std::move(f.ghost->onStranded);
    stranded();
    EXPECT_EQ(f.owner.join(" | "), "dragging 0");
    EXPECT_FALSE(f.flow.hasGhost());
    // The session's later end finds no ghost and reports no second end.
    f.flow.sessionEnded(false);
    EXPECT_EQ(f.owner.count("dragging 0"), 1);
    // The flow sends a stranded ghost neither close() nor an animation.
    EXPECT_TRUE(f.ghostLog.isEmpty());
}

TEST(MeetingNoteDragFlow, AGhostOfAnEarlierDragCannotEndTheNext)
{
    DragFlowFixture f;
    f.startDrag();
    f.flow.sessionEnded(false);
    RecordingGhost* first = f.ghost;
    // A copy, since the next begin() replaces the ghost that holds the original.
    auto lateCompletion = first->completion;
    // The user lifts the card again before the first ghost landed.
    f.startDrag();
    // The completion belongs to the first drag, so it must leave the second drag and its ghost
    // alone.
    lateCompletion();
    EXPECT_FALSE(f.owner.contains("dragging 0"));
    EXPECT_TRUE(f.flow.hasGhost());
}

TEST(MeetingNoteDragFlow, ADragWithoutAGhostEndsWithTheSession)
{
    DragFlowFixture f;
    f.flow.press({10, 10});
    f.flow.begin(nullptr);
    f.now += 0.05;
    f.flow.tick(std::nullopt); // a server that cannot tell the button never releases
    // With the button unknown the drag goes on and keeps asking for ticks until the session ends
    // it.
    EXPECT_TRUE(f.flow.needsTicks());
    f.flow.sessionEnded(false);
    // With no ghost to animate, the end reports follow the session's end directly.
    EXPECT_EQ(f.owner.join(" | "), "press 1 | dragging 1 | hover 0 | dragging 0 | press 0 | hover 1");
    EXPECT_FALSE(f.flow.needsTicks());
}
