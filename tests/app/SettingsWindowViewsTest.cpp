/*
 * Checks that SettingsWindowViews keeps the settings window in step with ApplicationState. A page
 * requested through the state is consumed, whether set before or after the views exist, and the
 * sidebar collapse travels both ways and into the defaults. Each test builds its own
 * SettingsWiring first, then the views on top of it.
 */
#include "app/SettingsWindowViews.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "dictation/ApplicationState.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "support/TempDir.h"
#include "ui/settings/HomeView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowController.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The settings window's wiring on the application state, with a history
/// whose database is not open (its reads fail).
struct SettingsWiring {
    explicit SettingsWiring(QVariant storedCollapse = {})
    {
        // Runs after all members are built, so state already exists when the value is stored: a
        // stored collapse must be read later than that. An invalid QVariant leaves the key absent.
        if (storedCollapse.isValid())
            defaults.setValue(QStringLiteral("settingsSidebarCollapsed"), storedCollapse);
    }
    // Members are built in this order and destroyed in reverse: later ones take references to, or
    // paths from, earlier ones.
    test::TempDir dir;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    DatabaseManager database{dir.filePath("db/velmorandine.sqlite")};
    RecordingRepository repository{database, &bus};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, bus, writer, dir.filePath("recordings")};
};

TEST(SettingsWindowViews, ThePendingPageOfTheApplicationStateIsShownAndCleared)
{
    SettingsWiring wiring;
    wiring.state.setPendingSettingsTab(QStringLiteral("history")); // before the window exists
    SettingsWindowViews views(wiring.state, wiring.defaults, wiring.bus, wiring.history);
    EXPECT_EQ(views.controller().selectedTabID(), "history");
    EXPECT_TRUE(wiring.state.pendingSettingsTab().isEmpty());
    EXPECT_EQ(wiring.state.currentSettingsTab(), "history");

    QWidget window;
    QWidget* view = views.factory()(&window, [] {});
    ASSERT_TRUE(view);
    EXPECT_EQ(views.factory()(&window, [] {}), view); // built once, kept
    // With the views alive, the request is handled inside this call; no event loop runs before the
    // checks.
    wiring.state.setPendingSettingsTab(QStringLiteral("home"));
    EXPECT_TRUE(wiring.state.pendingSettingsTab().isEmpty());
    EXPECT_EQ(wiring.state.currentSettingsTab(), "home");
    EXPECT_TRUE(qobject_cast<HomeView*>(static_cast<SettingsView*>(view)->page()));
}

TEST(SettingsWindowViews, TheCollapseIsSharedAndRememberedAndAStrangeStoredValueReadsAsExpanded)
{
    {
        // QVariant's toBool() would turn "yes" into true, so expanded here means the value's type
        // is checked too.
        SettingsWiring wiring(QStringLiteral("yes"));
        SettingsWindowViews views(wiring.state, wiring.defaults, wiring.bus, wiring.history);
        EXPECT_FALSE(views.controller().sidebarCollapsed());
        views.controller().toggleSidebar();
        EXPECT_TRUE(wiring.state.settingsSidebarCollapsed());
        EXPECT_EQ(wiring.defaults.value(QStringLiteral("settingsSidebarCollapsed")), QVariant(true));
        // The opposite direction: the state changes and the controller follows.
        wiring.state.setSettingsSidebarCollapsed(false);
        EXPECT_FALSE(views.controller().sidebarCollapsed());
    }
    SettingsWiring stored(true);
    SettingsWindowViews views(stored.state, stored.defaults, stored.bus, stored.history);
    EXPECT_TRUE(views.controller().sidebarCollapsed());
}

} // namespace
