// The way to the Advanced page and back, through the settings window's own controller.
#include "ui/settings/general/AdvancedSettings.h"
#include "ui/settings/general/AppFolderMove.h"

#include "ui/settings/SettingsPage.h"
#include "ui/settings/SettingsViewTab.h"
#include "ui/settings/TopBar.h"
#include "ui/settings/SettingsTestSupport.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// Stands in for the Configuration page: its advanced card asks for the page.
class CardOnlyPage final : public SettingsPage {
public:
    using SettingsPage::SettingsPage;
    QString title() const override { return QStringLiteral("Configuration"); }
    void openAdvanced() { emit tabRequested(SettingsViewTab::advConfiguration); }
};

TEST(AdvancedPageNavigationTest, AdvancedCardLeadsToThePageAndBackReturns)
{
    // Only the folder port is filled; the other four stay empty because this test never starts a
    // move.
    AppFolderMove move({[] { return QString(); }, {}, {}, {}, {}});
    QPointer<CardOnlyPage> configuration;
    QPointer<AdvancedSettings> advanced;
    SettingsPageBuilder pages;
    pages.add(SettingsViewTab::configuration, [&configuration](QWidget* parent) {
        configuration = new CardOnlyPage(parent);
        return configuration.data();
    });
    test::SettingsWindowFixture fixture(pages);
    // This builder refers to the fixture's defaults, so it can only be added once the fixture
    // exists. The fixture was therefore made with the Configuration page alone.
    pages.add(SettingsViewTab::advConfiguration, [&advanced, &move, &fixture](QWidget* parent) {
        advanced = new AdvancedSettings(AdvancedSettings::Dependencies{fixture.defaults, move, {}, {}, {}, {}, {}, {}},
                                        parent);
        return advanced.data();
    });
    // Replaces the fixture's controller with one that knows both pages. The builder is moved into
    // it, so pages must not be used after this.
    fixture.controller = std::make_unique<SettingsWindowController>(SettingsWindowController::Dependencies{
        fixture.navigation, fixture.bus, *fixture.whatsNew, std::move(pages), &fixture.clock});
    SettingsView* view = fixture.controller->view();
    ASSERT_TRUE(view);

    fixture.controller->selectTab(SettingsViewTab::configuration);
    // Declared after the fixture and the move, so the pages it parents are destroyed before the
    // objects they refer to.
    QWidget holder;
    // CardOnlyPage has no Q_OBJECT macro, so qobject_cast cannot be used on it and a static_cast
    // is needed.
    auto* configurationPage = static_cast<CardOnlyPage*>(fixture.controller->buildPage(&holder));
    ASSERT_TRUE(configurationPage);
    // The test makes this connection itself. It is direct, so the new tab can be read as soon as
    // openAdvanced returns.
    QObject::connect(configurationPage, &SettingsPage::tabRequested, fixture.controller.get(),
                     &SettingsWindowController::selectTab);
    configurationPage->openAdvanced();
    EXPECT_EQ(fixture.controller->selectedTabID(), rawValue(SettingsViewTab::advConfiguration));

    // buildPage goes by the selected tab. Had the card led elsewhere, the cast would give null and
    // the assert would stop the test.
    auto* advancedPage = qobject_cast<AdvancedSettings*>(fixture.controller->buildPage(&holder));
    ASSERT_TRUE(advancedPage);
    QObject::connect(advancedPage, &SettingsPage::tabRequested, fixture.controller.get(),
                     &SettingsWindowController::selectTab);
    emit advancedPage->topBar()->backRequested();
    EXPECT_EQ(fixture.controller->selectedTabID(), rawValue(SettingsViewTab::configuration));
}

} // namespace
} // namespace velm
