// The capture walk and the huddle search on scripted trees: budgets, cycles,
// failed reads and the speaker counters.
#include "CaptureFixtures.h"
#include "ScriptedAccessibleTree.h"

#include "meeting/speakers/MeetingAXCaptureWalk.h"
#include "meeting/speakers/MeetingCaptureReading.h"
#include "meeting/speakers/MeetingSlackAXDiscovery.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::TreeElement;
using Tree = std::shared_ptr<TreeElement>;

// Builds accessibility trees in memory, lets the capture walk read them and checks what it brings
// back: roots, node and error counts, and the flags for work cut short. A test registers its tree
// with application(), under the one process id used here, and then calls capture(); a later
// application() replaces the earlier tree. Several tests pass the capture on to
// MeetingCaptureReading, to see which names survive and whether the reading can be relied on. The
// process id also appears in the expected summary texts.
constexpr qint32 kPid = 4242;

class MeetingAXCaptureWalkTest : public ::testing::Test {
protected:
    // Returns the registered element itself, so a test may still add windows or make attributes
    // fail afterwards and the next capture sees the change.
    Tree application(std::initializer_list<Tree> windows)
    {
        Tree app = TreeElement::make(QStringLiteral("AXApplication"));
        for (const Tree& window : windows)
            app->add(window);
        elements.applications.insert(kPid, app);
        return app;
    }

    // Builds a new walk for each call, so no budget or visited element carries over from an
    // earlier capture. The predicate accepts one id as a browser, which is why the tests of web
    // pages pass org.chromium.Chromium.
    MeetingAXCapture capture(MeetingApp app, const QString& bundleID,
                             MeetingAXCaptureWalk::Limits limits = MeetingAXCaptureWalk::Limits{})
    {
        MeetingAXCaptureWalk walk(
            elements, nullptr, [](const QString& id) { return id == QLatin1String("org.chromium.Chromium"); }, limits);
        return walk.capture(app, bundleID, kPid);
    }

    // The role description marks the element as a Zoom video tile and the description carries the
    // participant: "Ana, active speaker" is read as the name Ana.
    static Tree videoTile(const QString& description)
    {
        return TreeElement::make(QStringLiteral("AXGroup"))
            ->set(QStringLiteral("AXRoleDescription"), QStringLiteral("video render"))
            ->set(QStringLiteral("AXDescription"), description);
    }

    // Filled by application() and read by the walk. A process missing from it counts as one failed
    // read, unlike a process with no windows.
    test::ScriptedApplicationElements elements;
};

TEST_F(MeetingAXCaptureWalkTest, UnreadableOrEmptyWindowLists)
{
    Tree app = application({});
    // The window list itself fails here. That counts once as a read error and once against the
    // speaker, but not as truncation, which stands for a limit being reached.
    app->fail(QStringLiteral("AXWindows"), AccessibilityError::cannotComplete);
    MeetingAXCapture failed = capture(MeetingApp::zoom, QStringLiteral("us.zoom.xos"));
    EXPECT_TRUE(failed.roots.isEmpty());
    EXPECT_EQ(failed.readErrors, 1);
    EXPECT_EQ(failed.speakerReadErrors, 1);
    EXPECT_FALSE(failed.truncated);

    // Replaces the failing application with one whose window list can be read and is empty: no
    // roots, and no errors either.
    application({});
    const MeetingAXCapture empty = capture(MeetingApp::zoom, QStringLiteral("us.zoom.xos"));
    EXPECT_TRUE(empty.roots.isEmpty());
    EXPECT_EQ(empty.readErrors, 0);
    EXPECT_EQ(empty.nodesRead, 0);
    EXPECT_EQ(empty.speakerReadErrors, 0);
    EXPECT_EQ(empty.speakerTruncated, false);

    elements.applications.clear(); // a process not on the accessibility bus
    EXPECT_EQ(capture(MeetingApp::zoom, QStringLiteral("us.zoom.xos")).readErrors, 1);
}

TEST_F(MeetingAXCaptureWalkTest, MeetingWindowsFirstAndWebAreasFoundByAddress)
{
    Tree page = TreeElement::make(QStringLiteral("AXWebArea"))
                    ->set(QStringLiteral("AXURL"), QStringLiteral("https://meet.google.com/abc-defg-hij"))
                    ->add(TreeElement::make(QStringLiteral("AXGroup"))
                              ->classes({QStringLiteral("oZRSLe")})
                              ->add(TreeElement::make(QStringLiteral("AXStaticText"))
                                        ->set(QStringLiteral("AXValue"), QStringLiteral("Ana"))));
    // Carries the same class as the wanted page and comes before it in the tree, so the address
    // alone tells the two apart and the search has to go on past this one.
    Tree other = TreeElement::make(QStringLiteral("AXWebArea"))
                     ->set(QStringLiteral("AXURL"), QStringLiteral("https://example.org/"))
                     ->add(TreeElement::make(QStringLiteral("AXGroup"))->classes({QStringLiteral("oZRSLe")}));
    // The window title does not point to a Meet call, so the page has to be found by searching
    // inside the window.
    application({TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Notes - Chromium"))
                     ->add(TreeElement::make(QStringLiteral("AXGroup"))->add(other)->add(page))});
    const MeetingAXCapture found = capture(MeetingApp::meet, QStringLiteral("org.chromium.Chromium"));
    ASSERT_EQ(found.roots.size(), 1);
    EXPECT_EQ(found.roots[0].role, QStringLiteral("AXWebArea"));
    // Web area, group and static text make three. The window and the group passed on the way to
    // the page are not in this count.
    EXPECT_EQ(found.nodesRead, 3);
    EXPECT_EQ(rosterLogLine(MeetingCaptureReading::speakerReading(found).participants), QStringLiteral("Ana"));
    EXPECT_EQ(MeetingCaptureReading::summary(found),
              QStringLiteral("meet [org.chromium.Chromium, pid 4242]: roster only; no speaking indicator; 1 names"));
}

TEST_F(MeetingAXCaptureWalkTest, WebAreaSearchLimit)
{
    // Neither title nor content matches Meet, and 300 groups are more than the search will look
    // through, so it stops without a root.
    Tree window = TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Docs"));
    for (int i = 0; i < 300; ++i)
        window->add(TreeElement::make(QStringLiteral("AXGroup")));
    application({window});
    const MeetingAXCapture cut = capture(MeetingApp::meet, QStringLiteral("org.chromium.Chromium"));
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.speakerTruncated, true); // no root yet when the search gave up

    // The first window becomes a root through its title, and the search then runs out in the
    // second. The capture is still marked as truncated, but the speaker is not, because a meeting
    // root was already in hand.
    application({TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Meet - abc-defg-hij")), window});
    const MeetingAXCapture afterRoot = capture(MeetingApp::meet, QStringLiteral("org.chromium.Chromium"));
    EXPECT_TRUE(afterRoot.truncated);
    EXPECT_EQ(afterRoot.speakerTruncated, false);
    EXPECT_EQ(afterRoot.roots.size(), 1);
}

TEST_F(MeetingAXCaptureWalkTest, NodeBudgetAndDepthLimit)
{
    Tree window = TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Zoom Meeting"));
    // Together with the window this makes 4101 elements, 101 more than the walk reads.
    for (int i = 0; i < 4100; ++i)
        window->add(TreeElement::make(QStringLiteral("AXGroup")));
    application({window});
    const MeetingAXCapture wide = capture(MeetingApp::zoom, QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(wide.nodesRead, 4000);
    EXPECT_TRUE(wide.truncated);
    EXPECT_EQ(wide.speakerTruncated, true);
    // The window takes one of the 4000 nodes, which leaves 3999 for its children.
    EXPECT_EQ(wide.roots[0].children.size(), 3999);

    Tree deep = TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Zoom Meeting"));
    Tree level = deep;
    // The window is at depth 0 and the loop adds groups at depths 1 to 59, which gives 60 levels.
    for (int depth = 1; depth < 60; ++depth) {
        Tree next = TreeElement::make(QStringLiteral("AXGroup"));
        level->add(next);
        level = next;
    }
    // add() returns the element it was called on, so both tiles are siblings at depth 60, one
    // level below the last one read.
    level->add(videoTile(QStringLiteral("Too deep")))->add(videoTile(QStringLiteral("Also too deep")));
    application({deep});
    const MeetingAXCapture tall = capture(MeetingApp::zoom, QStringLiteral("us.zoom.xos"));
    // Sixty nodes are far below the node budget, so the truncation here comes from depth. Neither
    // tile was read, hence no participants.
    EXPECT_EQ(tall.nodesRead, 60);
    EXPECT_TRUE(tall.truncated);
    EXPECT_TRUE(MeetingCaptureReading::speakerReading(tall).participants.isEmpty());
}

TEST_F(MeetingAXCaptureWalkTest, SharedSubtreesAndCyclesAreReadOnce)
{
    Tree window = TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Zoom Meeting"));
    Tree shared = TreeElement::make(QStringLiteral("AXGroup"))->add(videoTile(QStringLiteral("Ana")));
    Tree loop = TreeElement::make(QStringLiteral("AXGroup"));
    // A strong pointer back to the window would form an ownership cycle and the tree would never
    // be freed.
    loop->addWeak(window); // a child that is its own ancestor
    window->add(shared)->add(shared)->add(loop);
    application({window});
    const MeetingAXCapture read = capture(MeetingApp::zoom, QStringLiteral("us.zoom.xos"));
    // Window, shared group, its tile and the loop group make four. The second mention of the
    // shared group and the way back to the window are skipped, and neither counts as an error or
    // as truncation.
    EXPECT_EQ(read.nodesRead, 4);
    EXPECT_EQ(read.readErrors, 0);
    EXPECT_FALSE(read.truncated);
    ASSERT_EQ(read.roots.size(), 1);
    // The repeated group leaves no empty entry behind: the window was given three children and
    // keeps two.
    EXPECT_EQ(read.roots[0].children.size(), 2);
}

// One row for a window with a single child element. The counters are totals for the capture, while
// failedAttributes belongs to the child's node and lists entries as the attribute name followed by
// the error number.
struct FailureCase {
    const char* name;
    MeetingApp app;
    const char* windowTitle;
    Tree element;
    int readErrors;
    int speakerReadErrors;
    QStringList failedAttributes;
    int nodesRead;
};

// Separates failures that could hide a speaker from those that could not. The first kind raises
// both counters; the second raises readErrors alone.
TEST_F(MeetingAXCaptureWalkTest, FailedReadsAndTheSpeakerCounters)
{
    // A failed title on a Zoom button leaves the speaker counter at 0, while a failed description
    // on a video element raises it. The Workplace window stays out of that counter even when a
    // role fails. Two rows expect no error: the child list of a static text, which the walk does
    // not descend into, and an unsupported attribute. The video element has a child group, yet
    // nodesRead stays at 2 for window and element, so the walk stops at the tile.
    const std::vector<FailureCase> cases{
        {"zoom button with a failed title",
         MeetingApp::zoom,
         "Zoom Meeting",
         TreeElement::make(QStringLiteral("AXButton"))
             ->fail(QStringLiteral("AXTitle"), AccessibilityError::cannotComplete),
         1,
         0,
         {QStringLiteral("AXTitle: AXError(-25204)")},
         2},
        {"zoom video element with a failed description",
         MeetingApp::zoom,
         "Zoom Meeting",
         videoTile(QString())
             ->fail(QStringLiteral("AXDescription"), AccessibilityError::failure)
             ->add(TreeElement::make(QStringLiteral("AXGroup"))),
         1,
         1,
         {QStringLiteral("AXDescription: AXError(-25200)")},
         2},
        {"teams element with a failed value",
         MeetingApp::teams,
         "Weekly | Microsoft Teams",
         TreeElement::make(QStringLiteral("AXGroup"))
             ->fail(QStringLiteral("AXValue"), AccessibilityError::cannotComplete),
         1,
         1,
         {QStringLiteral("AXValue: AXError(-25204)")},
         2},
        {"zoom workplace window never counts for the speaker",
         MeetingApp::zoom,
         "Zoom Workplace",
         TreeElement::make(QStringLiteral("AXGroup"))
             ->fail(QStringLiteral("AXRole"), AccessibilityError::cannotComplete),
         1,
         0,
         {QStringLiteral("AXRole: AXError(-25204)")},
         2},
        {"failed children of an element not descended into",
         MeetingApp::zoom,
         "Zoom Meeting",
         TreeElement::make(QStringLiteral("AXStaticText"))
             ->fail(QStringLiteral("AXChildren"), AccessibilityError::cannotComplete),
         0,
         0,
         {},
         2},
        {"unsupported and empty attributes are no failures",
         MeetingApp::meet,
         "Meet - abc-defg-hij",
         TreeElement::make(QStringLiteral("AXGroup"))
             ->fail(QStringLiteral("AXDOMClassList"), AccessibilityError::attributeUnsupported),
         0,
         0,
         {},
         2},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        application({TreeElement::make(QStringLiteral("AXWindow"), QString::fromUtf8(c.windowTitle))->add(c.element)});
        // The rows share the Zoom id, Teams and Meet included, so they differ by app, window title
        // and element alone.
        const MeetingAXCapture read = capture(c.app, QStringLiteral("us.zoom.xos"));
        EXPECT_EQ(read.readErrors, c.readErrors);
        EXPECT_EQ(read.speakerReadErrors, c.speakerReadErrors);
        EXPECT_EQ(read.nodesRead, c.nodesRead);
        // These two checks guard the indexing below. A failure ends the whole test, so later rows
        // do not run.
        ASSERT_EQ(read.roots.size(), 1);
        ASSERT_EQ(read.roots[0].children.size(), 1);
        const MeetingAXNode& node = read.roots[0].children[0];
        // The list may be unset when nothing failed, which value_or treats like an empty one.
        EXPECT_EQ(node.failedAttributes.value_or(QStringList()), c.failedAttributes);
        // A node without failures must leave the flag unset; false would not pass.
        EXPECT_EQ(node.readFailed, c.failedAttributes.isEmpty() ? std::nullopt : std::optional(true));
    }
}

TEST_F(MeetingAXCaptureWalkTest, VanishedElementIsAFailedReadAndWithholdsTheSpeaker)
{
    Tree gone = videoTile(QStringLiteral("Ben, active speaker"));
    // The element stays in its parent's child list but can no longer be read, as when a tile
    // closes during the walk.
    gone->vanish();
    application({TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Zoom Meeting"))
                     ->add(videoTile(QStringLiteral("Ana, active speaker")))
                     ->add(gone)});
    const MeetingAXCapture read = capture(MeetingApp::zoom, QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(read.readErrors, 1);
    EXPECT_EQ(read.speakerReadErrors, 1);
    const auto reading = MeetingCaptureReading::speakerReading(read);
    EXPECT_EQ(rosterLogLine(reading.participants), QStringLiteral("Ana"));
    // Ana is still listed, but the reading is not reliable, because the lost tile might have named
    // another active speaker.
    EXPECT_FALSE(reading.isReliable);
}

// The name is wrapped as "View Ana's profile" and has to be taken out of that phrase. Muting shows
// as a child element with its own class, not as an attribute of the tile.
Tree huddleTile(const QString& name, bool muted)
{
    Tree tile = TreeElement::make(QStringLiteral("AXGroup"))
                    ->classes({QStringLiteral("p-huddle_peer_tile")})
                    ->set(QStringLiteral("AXDescription"), QStringLiteral("View %1's profile").arg(name));
    if (muted)
        tile->add(TreeElement::make(QStringLiteral("AXGroup"))
                      ->classes({QStringLiteral("p-huddle_peer_tile__name_overlay--muted")}));
    return tile;
}

TEST_F(MeetingAXCaptureWalkTest, SlackHuddleDiscovery)
{
    Tree huddle = TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Huddle: design - Slack"));
    Tree panel = TreeElement::make(QStringLiteral("AXGroup"))->classes({QStringLiteral("p-huddle_window")});
    panel->add(huddleTile(QStringLiteral("Ana"), false))
        ->add(huddleTile(QStringLiteral("Ben"), true))
        ->add(huddleTile(QStringLiteral("Cleo"), false))
        ->add(TreeElement::make(QStringLiteral("AXButton"))
                  ->set(QStringLiteral("AXTitle"), QStringLiteral("Leave Huddle")));
    huddle->add(TreeElement::make(QStringLiteral("AXGroup"))->add(panel));
    // The second window holds no huddle. It gets a discovery record but adds no root.
    application({huddle, TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Slack"))});
    const MeetingAXCapture read = capture(MeetingApp::slack, QStringLiteral("com.tinyspeck.slackmacgap"));
    ASSERT_EQ(read.roots.size(), 1);
    // The panel has four children, yet the root keeps the three tiles; the button turns up under
    // huddleControls instead.
    EXPECT_EQ(read.roots[0].children.size(), 3);
    ASSERT_TRUE(read.windowDiscovery);
    ASSERT_EQ(read.windowDiscovery->size(), 2);
    const MeetingAXWindowDiscovery& record = read.windowDiscovery->first();
    EXPECT_EQ(record.title, QStringLiteral("Huddle: design - Slack"));
    // The class of Ben's muted overlay begins with the class name of a tile, so matching by prefix
    // would count four.
    EXPECT_EQ(record.peerTiles, 3);
    EXPECT_TRUE(record.huddleClasses.contains(QStringLiteral("p-huddle_peer_tile")));
    EXPECT_EQ(record.huddleControls, QStringList{QStringLiteral("Leave Huddle")});
    EXPECT_FALSE(read.truncated);
    EXPECT_EQ(rosterLogLine(MeetingCaptureReading::speakerReading(read).participants),
              QStringLiteral("Ana, Ben (muted), Cleo"));
    // The node total is taken from the two records, so this fixes the wording and the adding up
    // without fixing how many nodes a search visits.
    EXPECT_EQ(
        MeetingCaptureReading::summary(read),
        QStringLiteral("slack [com.tinyspeck.slackmacgap, pid 4242]: roster only; no speaking indicator; 3 names; "
                       "discovered 2 windows, %1 discovery nodes")
            .arg(record.visited + read.windowDiscovery->at(1).visited));
}

TEST_F(MeetingAXCaptureWalkTest, SlackSearchOnlyEntersSlackPagesAndManyWindowsAreCapped)
{
    Tree window = TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Chromium"));
    // Holds a tile built just like the real one, so the host of the page is the one thing that
    // keeps the name Hidden out.
    window->add(TreeElement::make(QStringLiteral("AXWebArea"))
                    ->set(QStringLiteral("AXURL"), QStringLiteral("https://example.org/x"))
                    ->add(huddleTile(QStringLiteral("Hidden"), false)));
    window->add(TreeElement::make(QStringLiteral("AXWebArea"))
                    ->set(QStringLiteral("AXURL"), QStringLiteral("https://app.slack.com/huddle"))
                    ->add(huddleTile(QStringLiteral("Ana"), false)));
    application({window});
    const MeetingAXCapture browser = capture(MeetingApp::slack, QStringLiteral("org.chromium.Chromium"));
    ASSERT_TRUE(browser.windowDiscovery);
    // Hosts are recorded in tree order, including the page that was not entered.
    EXPECT_EQ(browser.windowDiscovery->first().webHosts,
              (QStringList{QStringLiteral("example.org"), QStringLiteral("app.slack.com")}));
    EXPECT_EQ(rosterLogLine(MeetingCaptureReading::speakerReading(browser).participants), QStringLiteral("Ana"));

    Tree many = application({});
    for (int i = 0; i < 40; ++i)
        many->add(TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("W%1").arg(i)));
    const MeetingAXCapture capped = capture(MeetingApp::slack, QStringLiteral("com.tinyspeck.slackmacgap"));
    // Of the 40 windows 32 are scanned, and one closing record stands for the other eight.
    ASSERT_EQ(capped.windowDiscovery->size(), 33);
    EXPECT_EQ(capped.windowDiscovery->last().title, QStringLiteral("(additional windows not scanned)"));
    EXPECT_TRUE(capped.windowDiscovery->last().limited);
    EXPECT_TRUE(capped.truncated);
}

TEST_F(MeetingAXCaptureWalkTest, SlackSearchPastItsDeadlineReadsNothing)
{
    application({TreeElement::make(QStringLiteral("AXWindow"), QStringLiteral("Huddle"))});
    MeetingAXCaptureWalk::Limits limits;
    // A budget of zero is used up before the first element is read.
    limits.timeBudgetSeconds = 0;
    const MeetingAXCapture late = capture(MeetingApp::slack, QStringLiteral("com.tinyspeck.slackmacgap"), limits);
    ASSERT_EQ(late.windowDiscovery->size(), 1);
    // The window still gets its record. Zero visited nodes together with the limited flag tell a
    // search that was cut off from one that looked and found nothing.
    EXPECT_EQ(late.windowDiscovery->first().visited, 0);
    EXPECT_TRUE(late.windowDiscovery->first().limited);
    EXPECT_TRUE(late.roots.isEmpty());
    EXPECT_TRUE(late.truncated);
}

} // namespace
} // namespace velm
