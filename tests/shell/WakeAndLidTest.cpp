/*
 * Checks how sleep requests are held and how a closed lid is detected, with fakes for the power
 * inhibitor and the display list. The wake tests drive a ScreenWakeManager and read the outcome
 * from the fake inhibitor's ledger. The lid tests script the active and online lists, first for
 * the static detection alone, then for a live LidStateManager that posts its answer through the
 * NotificationCenter. That last test runs in real time and depends on the event loop being turned
 * while it waits.
 */
#include "platform/fake/RecordingPowerInhibitor.h"
#include "platform/fake/ScriptedDisplayList.h"
#include "shell/DictationSleepGuard.h"
#include "shell/LidStateManager.h"
#include "shell/ScreenWakeManager.h"
#include "support/EventLoop.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velm;

namespace {
DisplayInfo display(const char* id, bool builtin = false, const char* mirrors = "")
{
    return DisplayInfo{QString::fromLatin1(id), builtin, QString::fromLatin1(mirrors)};
}
} // namespace

TEST(ScreenWake, EachKindIsHeldOnceAndMayBeReleasedUnpaired)
{
    RecordingPowerInhibitor inhibitor;
    ScreenWakeManager wake(inhibitor);
    wake.preventSleep(ScreenWakeManager::Kind::dictation);
    wake.preventSleep(ScreenWakeManager::Kind::dictation);
    // Holds are not counted per caller: two dictation requests make one hold, so the single
    // release further down brings the display count back to 0.
    EXPECT_EQ(inhibitor.ledger->displayHeld, 1);
    EXPECT_EQ(inhibitor.ledger->requests, 1);
    wake.preventSleep(ScreenWakeManager::Kind::meeting);
    EXPECT_EQ(inhibitor.ledger->systemHeld, 1);
    // One reason is recorded per request that reached the inhibitor: one for dictation, one for
    // the meeting, none for the repeated call.
    EXPECT_EQ(inhibitor.ledger->reasons, QStringList(2, QStringLiteral("Velmorandine recording")));

    wake.allowSleep(ScreenWakeManager::Kind::dictation);
    EXPECT_EQ(inhibitor.ledger->displayHeld, 0);
    EXPECT_EQ(inhibitor.ledger->systemHeld, 1);
    wake.allowSleep(ScreenWakeManager::Kind::dictation); // nothing held: no-op
    EXPECT_FALSE(wake.isHeld(ScreenWakeManager::Kind::dictation));
}

TEST(ScreenWake, ReleasesEverythingWhenDestroyed)
{
    RecordingPowerInhibitor inhibitor;
    {
        ScreenWakeManager wake(inhibitor);
        // Declared after the manager it refers to, so it is destroyed first, while the manager
        // still exists.
        DictationSleepGuard guard(wake);
        guard.preventDisplaySleep();
        wake.preventSleep(ScreenWakeManager::Kind::meeting);
    }
    EXPECT_EQ(inhibitor.ledger->displayHeld, 0);
    EXPECT_EQ(inhibitor.ledger->systemHeld, 0);
}

TEST(ScreenWake, ARefusedRequestLeavesTheKindUnheldSoALaterOneTriesAgain)
{
    RecordingPowerInhibitor inhibitor;
    ScreenWakeManager wake(inhibitor);
    int failures = 0;
    auto countFailure = [&failures] { ++failures; };
    inhibitor.unavailable = true;
    wake.preventSleep(ScreenWakeManager::Kind::meeting, countFailure);
    EXPECT_FALSE(wake.isHeld(ScreenWakeManager::Kind::meeting));
    EXPECT_EQ(failures, 1) << "a request that cannot be made is a failure at once";

    inhibitor.unavailable = false;
    wake.preventSleep(ScreenWakeManager::Kind::meeting, countFailure);
    ASSERT_TRUE(wake.isHeld(ScreenWakeManager::Kind::meeting));
    EXPECT_EQ(failures, 1);
    // Copied now, because the next request replaces lastFailureHandler and this older one is
    // called again below.
    const auto refusal = inhibitor.lastFailureHandler;
    refusal(); // the system says no, later
    EXPECT_FALSE(wake.isHeld(ScreenWakeManager::Kind::meeting));
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(inhibitor.ledger->systemHeld, 0);
    wake.preventSleep(ScreenWakeManager::Kind::meeting, countFailure);
    EXPECT_TRUE(wake.isHeld(ScreenWakeManager::Kind::meeting));
    // The attempt made while the inhibitor was unavailable counts too: that one, the one refused
    // later and the retry make 3.
    EXPECT_EQ(inhibitor.ledger->requests, 3);
    refusal(); // of the earlier request: nothing
    wake.allowSleep(ScreenWakeManager::Kind::meeting);
    inhibitor.lastFailureHandler(); // after the release: nothing
    EXPECT_EQ(failures, 2);
}

TEST(LidState, DecidesFromActiveOnlineAndMirroredDisplays)
{
    using List = std::optional<std::vector<DisplayInfo>>;
    struct Case {
        const char* name;
        List active;
        List online;
        bool closed;
    };
    // Closed needs a readable, non-empty active list with no built-in panel and no mirroring, and
    // no built-in panel online. With the panel switched off, HDMI-1 alone is active but eDP-1 is
    // still online, so the lid counts as open. An unreadable online list leaves the active list to
    // decide.
    const Case cases[] = {
        {"lid open with an external display", List{{display("eDP-1", true), display("HDMI-1")}},
         List{{display("eDP-1", true), display("HDMI-1")}}, false},
        {"lid closed, one external display", List{{display("HDMI-1")}}, List{{display("HDMI-1")}}, true},
        {"panel switched off but lid open", List{{display("HDMI-1")}},
         List{{display("HDMI-1"), display("eDP-1", true)}}, false},
        {"mirror mode", List{{display("HDMI-1"), display("DP-1", false, "HDMI-1")}}, List{{display("HDMI-1")}}, false},
        {"no active display", List{std::vector<DisplayInfo>{}}, List{std::vector<DisplayInfo>{}}, false},
        {"active list unreadable", std::nullopt, List{{display("HDMI-1")}}, false},
        {"online list unreadable", List{{display("HDMI-1")}}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        ScriptedDisplayList displays;
        displays.active = c.active;
        displays.online = c.online;
        EXPECT_EQ(LidStateManager::detectLidClosed(displays), c.closed) << c.name;
    }
}

TEST(LidState, ABurstOfChangesRunsOneDetectionHalfASecondAfterTheLast)
{
    ScriptedDisplayList displays;
    displays.active = std::vector<DisplayInfo>{display("eDP-1", true)};
    displays.online = displays.active;
    NotificationCenter notifications;
    QList<QVariant> posted;
    QElapsedTimer clock;
    qint64 postedAt = -1;
    notifications.addObserver(QString(notifications::lidStateChanged), nullptr, [&](const Notification& n) {
        posted << n.object;
        postedAt = clock.elapsed();
    });
    LidStateManager lid(displays, notifications);
    EXPECT_FALSE(lid.isLidClosed());

    displays.active = std::vector<DisplayInfo>{display("HDMI-1")};
    displays.online = displays.active;
    clock.start();
    // Changes come at about 0, 200 and 400 ms, each within the half second of the one before, so
    // each must restart the wait. The post is then due near 900 ms; a wait counted from the first
    // change would end near 500, only 100 after the last, and fail the 450 check below.
    for (int i = 0; i < 3; ++i) {
        displays.announceChange();
        if (i < 2)
            test::spinFor(200);
    }
    const qint64 lastChange = clock.elapsed();
    ASSERT_TRUE(test::waitUntil([&] { return !posted.isEmpty(); }));
    // Keeps the loop turning a little longer, so that a second post would be counted.
    test::spinFor(300);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0], QVariant(true));
    EXPECT_GE(postedAt - lastChange, 450);
    EXPECT_TRUE(lid.isLidClosed());

    // A detection with the same answer posts nothing.
    displays.announceChange();
    // Longer than the half-second delay, so the detection has run by the time the count is read.
    test::spinFor(700);
    EXPECT_EQ(posted.size(), 1);
}
