/*
 * Drives the settings controller through its own calls and through the shared navigation state,
 * then checks that page, sidebar and navigation agree. A selection made on the controller shows up
 * in the navigation's current tab, while a pending tab set on the navigation is consumed by the
 * controller and cleared. Tests that need the view take it into a unique_ptr declared after the
 * fixture, so it is destroyed while the controller still exists. The view is never shown, so
 * widths settle at once and visibility has to be asked relative to a parent.
 */
#include "SettingsTestSupport.h"

#include "support/EventLoop.h"
#include "ui/settings/SettingsPlaceholderPages.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SidebarEdgeHandle.h"
#include "ui/settings/SidebarRow.h"
#include "ui/settings/SidebarWhatsNewStack.h"
#include "util/NotificationNames.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A page that counts how often it is applied and carries its own state.
class CountingPage : public SettingsPage {
public:
    // The counter belongs to the test, so it outlives the page and adds up over pages that are
    // built and thrown away.
    explicit CountingPage(QWidget* parent, int* applied) : SettingsPage(parent), m_applied(applied) {}
    QString title() const override { return QStringLiteral("Counting"); }
    void apply() override { ++*m_applied; }
    // Lives in the page itself, so a rebuilt page starts at 0 again; that is how a test tells a
    // new page from a kept one.
    int edits = 0;

private:
    int* m_applied;
};

} // namespace

TEST(SettingsWindowController, ReselectingPostsOnALaterTurnAndOtherPagesPostNothing)
{
    test::SettingsWindowFixture window;
    QStringList posted;
    QObject context;
    window.bus.addObserver(QString(notifications::settingsTabReselected), &context,
                           [&posted](const Notification& note) { posted << note.object.toString(); });

    window.controller->selectTab(SettingsViewTab::modes);
    EXPECT_EQ(window.controller->selectedTabID(), "modes");
    EXPECT_EQ(window.navigation.currentTab(), "modes");
    // Gives a queued notification the chance to arrive; without this turn the empty list would
    // only show that nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.isEmpty());

    window.controller->selectTab(SettingsViewTab::modes);
    // Queued: observers run after the selection is in place.
    EXPECT_TRUE(posted.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted, QStringList{"modes"});
}

TEST(SettingsWindowController, APendingPageIsAppliedThenCleared)
{
    // Set before the window existed: shown when it is built.
    test::SettingsWindowFixture early({}, {}, QStringLiteral("history"));
    EXPECT_EQ(early.controller->selectedTabID(), "history");
    EXPECT_TRUE(early.navigation.pendingTab().isEmpty());

    test::SettingsWindowFixture window;
    SettingsView* view = window.controller->view();
    std::unique_ptr<SettingsView> owned(view);
    // No event loop runs before the checks below, so the controller has to take the pending page
    // within this call.
    window.navigation.setPendingTab(QStringLiteral("audio"));
    EXPECT_EQ(window.controller->selectedTabID(), "audio");
    EXPECT_TRUE(window.navigation.pendingTab().isEmpty());
    ASSERT_TRUE(view->page());
    EXPECT_EQ(view->page()->title(), "Sound");

    // A pending page equal to the one shown counts as a reselection.
    QStringList posted;
    QObject context;
    window.bus.addObserver(QString(notifications::settingsTabReselected), &context,
                           [&posted](const Notification& note) { posted << note.object.toString(); });
    // The pending value was emptied above, so the same id is a change again and reaches the
    // controller.
    window.navigation.setPendingTab(QStringLiteral("audio"));
    ASSERT_TRUE(test::waitUntil([&] { return !posted.isEmpty(); }));
    EXPECT_TRUE(window.navigation.pendingTab().isEmpty());

    // A page nobody knows shows the fallback.
    window.navigation.setPendingTab(QStringLiteral("no-such-page"));
    EXPECT_TRUE(qobject_cast<FallbackSettingsPage*>(view->page()));
    EXPECT_TRUE(window.navigation.pendingTab().isEmpty());
}

TEST(SettingsWindowController, LitRowsFollowThePageShown)
{
    test::SettingsWindowFixture window;
    std::unique_ptr<SettingsView> view(window.controller->view());
    // Gathers the ids of lit rows in sidebar order, so a second lit row would fail the comparison
    // as surely as a missing one.
    const auto lit = [&] {
        QStringList ids;
        for (SidebarRow* row : view->sidebar()->rows()) {
            if (row->isLit())
                ids << rawValue(row->tab());
        }
        return ids;
    };
    // Some pages light a row other than their own: history lights home and advConfiguration lights
    // configuration. About lights none, which also shows that the row lit in the step before goes
    // dark.
    const struct {
        SettingsViewTab shown;
        QStringList lit;
    } cases[] = {
        {SettingsViewTab::home, {"home"}},
        {SettingsViewTab::history, {"home"}},
        {SettingsViewTab::advConfiguration, {"configuration"}},
        {SettingsViewTab::configuration, {"configuration"}},
        {SettingsViewTab::modelLibrary, {"modelLibrary"}},
        {SettingsViewTab::about, {}},
    };
    for (const auto& step : cases) {
        window.controller->selectTab(step.shown);
        EXPECT_EQ(lit(), step.lit) << rawValue(step.shown).toStdString();
    }
}

TEST(SettingsWindowController, TheSidebarCollapsesToSixtyPointsAndTheHandleSaysWhichWay)
{
    test::SettingsWindowFixture window;
    std::unique_ptr<SettingsView> view(window.controller->view());
    view->resize(900, 600);
    EXPECT_EQ(view->sidebar()->width(), 185);
    EXPECT_EQ(view->edgeHandle()->accessibleName(), "Hide sidebar");

    QTest::mouseClick(view->edgeHandle(), Qt::LeftButton);
    EXPECT_TRUE(window.navigation.sidebarCollapsed());
    EXPECT_EQ(view->sidebar()->targetWidth(), 60);
    EXPECT_EQ(view->sidebar()->width(), 60); // not shown: no animation
    EXPECT_EQ(view->edgeHandle()->accessibleName(), "Show sidebar");
    for (SidebarRow* row : view->sidebar()->rows())
        EXPECT_TRUE(row->isCollapsed());
    // isVisibleTo asks whether the cards would show if the sidebar did. Plain isVisible would be
    // false here in any case, as the window is never shown.
    EXPECT_FALSE(view->sidebar()->whatsNew()->isVisibleTo(view->sidebar()));

    // Expands through the navigation state instead of the handle, so the sidebar is seen to follow
    // that state whoever changes it.
    window.navigation.setSidebarCollapsed(false);
    EXPECT_EQ(view->sidebar()->width(), 185);
}

TEST(SettingsWindowController, ThePageBuilderShowsEachPageAndStartsItAfreshOnReturn)
{
    // Declared before the fixture and the view because pages keep a pointer to it and may still
    // count while they are torn down.
    int applied = 0;
    SettingsPageBuilder pages;
    pages.add(SettingsViewTab::vocabulary, [&applied](QWidget* parent) { return new CountingPage(parent, &applied); });
    test::SettingsWindowFixture window(std::move(pages));
    std::unique_ptr<SettingsView> view(window.controller->view());

    const struct {
        QString id;
        const char* pageClass;
    } cases[] = {
        {"vocabulary", "CountingPage"},
        {"meetings", "velm::PlaceholderSettingsPage"},
        {"configuration", "velm::PlaceholderSettingsPage"},
        {"about", "velm::FallbackSettingsPage"},
        {"no-such-page", "velm::FallbackSettingsPage"},
    };
    for (const auto& step : cases) {
        window.navigation.setPendingTab(step.id);
        ASSERT_TRUE(view->page());
        // CountingPage has no Q_OBJECT, so its metaObject would report the base class name. Only
        // the dynamic_cast can tell it apart.
        const bool isCounting = dynamic_cast<CountingPage*>(view->page()) != nullptr;
        const QString className = isCounting ? QStringLiteral("CountingPage") : view->page()->metaObject()->className();
        EXPECT_EQ(className, step.pageClass) << step.id.toStdString();
    }
    // Relies on the last case of the loop, an unknown id, having left the fallback page on show.
    auto* fallback = view->page()->findChild<QLabel*>(QStringLiteral("FallbackText"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->text(), "Hey, you're not supposed to be here...");

    // Leaving a page applies it; coming back builds it again from scratch.
    window.controller->selectTab(SettingsViewTab::vocabulary);
    static_cast<CountingPage*>(view->page())->edits = 3;
    // Taken as a baseline because the loop above has already left a counting page once; only the
    // difference counts.
    const int appliedBefore = applied;
    window.controller->selectTab(SettingsViewTab::home);
    EXPECT_EQ(applied, appliedBefore + 1);
    // Leaving deleted or replaced the earlier page, so the page is fetched from the view again
    // instead of being kept in a variable.
    window.controller->selectTab(SettingsViewTab::vocabulary);
    EXPECT_EQ(static_cast<CountingPage*>(view->page())->edits, 0);

    // A link on a page goes through selectTab.
    emit view->page()->tabRequested(SettingsViewTab::history);
    EXPECT_EQ(window.controller->selectedTabID(), "history");
    EXPECT_EQ(window.navigation.currentTab(), "history");

    // An area built after the window adds its page later: the next visit shows it.
    window.controller->addPage(SettingsViewTab::meetings,
                               [&applied](QWidget* parent) { return new CountingPage(parent, &applied); });
    // The loop above already showed meetings as a placeholder, so this also proves that an earlier
    // visit does not pin the page.
    window.controller->selectTab(SettingsViewTab::meetings);
    EXPECT_NE(dynamic_cast<CountingPage*>(view->page()), nullptr);
}

TEST(SettingsWindowController, OnlyAStoredBooleanCollapsesTheSidebar)
{
    // The text "true" and the number 1 would both turn into true through QVariant::toBool. They
    // have to give false, so the stored type must be checked before the value is read.
    const struct {
        QVariant stored;
        bool collapsed;
    } cases[] = {
        {QVariant(), false},      {QVariant(true), true},
        {QVariant(false), false}, {QVariant(QStringLiteral("true")), false},
        {QVariant(1), false},
    };
    for (const auto& step : cases)
        EXPECT_EQ(SettingsNavigation::collapsedFromStored(step.stored), step.collapsed) << step.stored.typeName();
}
