/*
 * Checks menu search, window tree building and time limits against the test application over the
 * accessibility bus. The menu tests find standard items and press Paste, the tree tests walk a
 * window with a chosen number of buttons under a TreeWalkBudget, and the last test puts the
 * application to sleep and times each kind of read. Elements found by polling are kept in
 * variables outside the predicate, so the code after the wait uses the very element that ended it.
 */
#include "AccessibilityDesktopFixture.h"

#include "accessibility/BuildVLUITree.h"
#include "support/EventLoop.h"

#include <QElapsedTimer>

using namespace velm;
using namespace velm::test;

using AtspiEditMenu = AccessibilityDesktopTest;

TEST_F(AtspiEditMenu, FindsAndPressesPaste)
{
    startApplication();
    commandAndWait(QStringLiteral("text abc"), [&] {
        const auto element = manager->focusedElement();
        return element && element->value == QStringLiteral("abc");
    });
    MenuItemSearch search;
    ASSERT_TRUE(
        waitUntil([&] { return (search = manager->findMenuItem(SystemMenuItem::paste, true)).element != nullptr; }));
    EXPECT_EQ(search.element->stringAttribute(QStringLiteral("AXTitle")).value, QStringLiteral("Paste"));
    EXPECT_EQ(search.element->performAction(QStringLiteral("AXPress")), AccessibilityError::none);
    // A result of none from the press is not enough: the field turning from "abc" into
    // "abc[pasted]" proves that the application carried out the command.
    EXPECT_TRUE(waitUntil([&] {
        const auto element = manager->focusedElement();
        return element && element->value == QStringLiteral("abc[pasted]");
    }));
}

TEST_F(AtspiEditMenu, FindsEveryStandardItemByLetterAndTitle)
{
    startApplication();
    for (SystemMenuItem item : kAllSystemMenuItems) {
        MenuItemSearch search;
        ASSERT_TRUE(waitUntil([&] { return (search = manager->findMenuItem(item, false)).element != nullptr; }))
            << caseName(item).toStdString();
        EXPECT_EQ(search.element->stringAttribute(QStringLiteral("AXMenuItemCmdChar")).value, commandCharacter(item));
    }
}

TEST_F(AtspiEditMenu, NoFrontmostApplicationMeansNotFound)
{
    // With no active window there is no frontmost application whose menus could be searched, and
    // the search must report menuItemNotFound instead of picking some other application.
    session->clearActiveWindow();
    const MenuItemSearch search = manager->findMenuItem(SystemMenuItem::copy, true);
    EXPECT_FALSE(search.element);
    EXPECT_EQ(search.error, MenuItemError::menuItemNotFound);
}

using AtspiWindowTree = AccessibilityDesktopTest;

TEST_F(AtspiWindowTree, BuildsTheVisibleTreeOfTheFrontmostWindow)
{
    startApplication({QStringLiteral("--buttons"), QStringLiteral("30")});
    const auto front = frontmost->frontmostApplication();
    ASSERT_TRUE(front);
    VLUIElementPtr window;
    ASSERT_TRUE(waitUntil([&] { return (window = manager->frontmostWindowElement(*front)) != nullptr; }));
    EXPECT_EQ(window->role, "AXWindow");
    // A roomy budget: this test is about what the tree holds, and a loaded
    // machine must not cut it short.
    BuildVLUITree builder(false, TreeWalkBudget{3000, 20.0, 2.0});
    const auto tree = builder.build(window, *front);
    // The count of 30 below means something only for a complete walk; a truncated tree could lack
    // buttons for reasons of time alone.
    EXPECT_FALSE(builder.wasTruncated());
    QStringList titles;
    int buttons = 0;
    for (const VLUIElementPtr& element : tree->descendants(tree->root())) {
        // Each element points back to the tree that holds it, so the link must be set for
        // descendants at every depth.
        EXPECT_EQ(element->uiTree, tree.get());
        if (element->role == QLatin1String("AXButton"))
            ++buttons;
        if (element->title)
            titles.append(*element->title);
    }
    EXPECT_EQ(buttons, 30);
    EXPECT_TRUE(titles.contains(QStringLiteral("B29")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Message")));
    // The password field is in the tree, its text is not.
    for (const VLUIElementPtr& element : tree->descendants(tree->root()))
        EXPECT_NE(element->value, QStringLiteral("hunter2-secret"));
}

TEST_F(AtspiWindowTree, HugeWindowStopsAtTheNodeAndTimeBudget)
{
    startApplication({QStringLiteral("--buttons"), QStringLiteral("1500")});
    const auto front = frontmost->frontmostApplication();
    ASSERT_TRUE(front);
    VLUIElementPtr window;
    ASSERT_TRUE(waitUntil([&] { return (window = manager->frontmostWindowElement(*front)) != nullptr; }));

    // The time limit is far too generous to matter here, so the node limit of 200 is what stops
    // the walk. The check allows one element beyond it.
    BuildVLUITree byNodes(false, TreeWalkBudget{200, 30.0, 0.25});
    const auto small = byNodes.build(window, *front);
    EXPECT_TRUE(byNodes.wasTruncated());
    EXPECT_LE(small->size(), 201);

    QElapsedTimer timer;
    timer.start();
    // Now the node limit is out of reach and the 0.05 second limit must end the walk. Even then
    // the caller gets a tree with at least one element, not null.
    BuildVLUITree byTime(false, TreeWalkBudget{100000, 0.05, 0.25});
    const auto partial = byTime.build(window, *front);
    // The budget holds up to one message past the deadline, which the
    // message limit cuts to the time left.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(byTime.wasTruncated()) << partial->size() << " elements in " << timer.elapsed() << " ms";
    EXPECT_GE(partial->size(), 1);
}

using AtspiHungApplication = AccessibilityDesktopTest;

TEST_F(AtspiHungApplication, ReadsAreBoundedByTheirTimeLimit)
{
    startApplication({QStringLiteral("--buttons"), QStringLiteral("50")});
    // The process id, the frontmost application and the window element are all fetched before the
    // hang, because the window could not be read from a sleeping application.
    const qint32 pid = qint32(application->processIdentifier());
    const auto front = frontmost->frontmostApplication();
    ASSERT_TRUE(front);
    VLUIElementPtr window;
    ASSERT_TRUE(waitUntil([&] { return (window = manager->frontmostWindowElement(*front)) != nullptr; }));
    // The application's main thread now sleeps and answers nothing.
    ASSERT_TRUE(application->command(QStringLiteral("hang 8000")));

    // The upper bounds below add up to 1500 + 1000 + 2500 + 1500 = 6500 ms, less than the 8000 ms
    // sleep. As long as each step keeps its bound, the application is still asleep during the last
    // one.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(reader->focusedAXElement(pid), nullptr);
    EXPECT_LT(timer.elapsed(), 1500) << "focused element read";

    timer.restart();
    BuildVLUITree builder(false, TreeWalkBudget{3000, 0.5, 0.25});
    builder.build(window, *front);
    EXPECT_LT(timer.elapsed(), 1000) << "window tree";

    timer.restart();
    const auto search = manager->findMenuItem(SystemMenuItem::paste, true);
    EXPECT_FALSE(search.element);
    EXPECT_LT(timer.elapsed(), 2500) << "menu search";

    timer.restart();
    const auto current = QCoro::waitFor(manager->currentApplication());
    // The current application must still be reported while it hangs; only the time spent on it is
    // limited.
    ASSERT_TRUE(current);
    EXPECT_LT(timer.elapsed(), 1500) << "current application";
}
