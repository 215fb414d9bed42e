/*
 * Operates the Configuration page through its own controls and checks what reaches the stored
 * settings, the recordings folder and the application's side. The fixture supplies the stores and
 * doubles, and its callbacks read and write plain fields, so a test can change how the application
 * answers and see what it was asked. Counting and deleting old recordings finish later than the
 * call that starts them, so those tests turn the event loop until the outcome shows. Other
 * controls are checked directly after the click or change.
 */
#include "ui/settings/ConfigurationView.h"

#include "shell/AppearanceService.h"
#include "ui/kit/HoverTooltipCard.h"
#include "ui/kit/HoverTooltipController.h"
#include "ui/kit/TooltipPanel.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/RecordingWindowSelectorView.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/StoredSettingValues.h"

#include "ConfigurationTestSupport.h"
#include "support/EventLoop.h"
#include "support/ReadingOrder.h"
#include "util/NotificationNames.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The page on a recordings store, with the application's side scripted.
class ConfigurationPage : public ::testing::Test {
protected:
    // The palette belongs to the whole application, and a test that picks the dark theme would
    // otherwise leave it to the tests that follow.
    ~ConfigurationPage() override { QApplication::setPalette(AppearanceService::lightPalette()); }

    // The defaults are a parameter so that a test can put the page on a settings file; the rig and
    // the appearance service stay on the store's own. The callbacks refer to the fixture, so the
    // page must not outlive the test.
    std::unique_ptr<ConfigurationView> makePage(UserDefaults& defaults)
    {
        ConfigurationView::Dependencies dependencies{defaults, store.bus, appearance, *rig.manager, globeKey};
        dependencies.retention = store.retention.get();
        // The policy is read at each call, so the page sees the value the field has at that
        // moment.
        dependencies.retentionPolicy = [this] { return policy; };
        dependencies.isMinimized = [] { return false; };
        dependencies.alwaysShowMiniRecorder = [] { return true; };
        dependencies.setAlwaysShowMiniRecorder = [](bool) {};
        // A refused write is silent. The page can learn of it only by asking afterwards whether
        // the entry is enabled.
        dependencies.setLaunchOnLogin = [this](bool on) {
            if (autostartWritable)
                autostartEntry = on;
        };
        dependencies.isLaunchOnLoginEnabled = [this] { return autostartEntry; };
        dependencies.checkForUpdates = [this] { ++updateChecks; };
        dependencies.setAutomaticUpdateChecks = [this](bool on) { automaticChecks = on; };
        // This value is copied while the page is made, so a test has to set the field before
        // calling makePage.
        dependencies.updateFeedConfigured = updateFeedConfigured;
        auto page = std::make_unique<ConfigurationView>(std::move(dependencies));
        page->resize(700, 900);
        page->show();
        return page;
    }

    // The rig and the appearance service are initialised from the store's members, so the store
    // has to stay declared ahead of them.
    test::RecordingStore store;
    test::ShortcutRig rig{store.defaults};
    test::ScriptedGlobeKeyActions globeKey;
    AppearanceService appearance{store.defaults, store.bus, nullptr};
    std::optional<RetentionPolicy> policy;
    bool autostartWritable = true;
    bool autostartEntry = false;
    int updateChecks = 0;
    bool automaticChecks = true;
    bool updateFeedConfigured = true;
};

} // namespace

TEST_F(ConfigurationPage, RetentionConfirmationCancelAndContinue)
{
    // The ages run from 8 to 19 days, so all 12 recordings are older than the 7 days (604800
    // seconds) chosen below, and the alert must name 12.
    for (int index = 0; index < 12; ++index)
        store.add(8 + index);
    auto page = makePage(store.defaults);
    page->retentionPicker()->setSelection(604800.0);
    EXPECT_FALSE(page->retentionPicker()->isEnabled()); // while counting
    // The alert appears only after the count has finished, which needs the event loop to turn.
    ASSERT_TRUE(test::waitUntil([&] { return page->retentionAlert() != nullptr; }));
    EXPECT_EQ(page->retentionAlert()->informativeText(),
              QStringLiteral("This will delete 12 recordings older than 1 week. This action cannot be undone."));
    EXPECT_EQ(page->retentionAlert()->windowTitle(), QStringLiteral("Delete Recordings"));

    page->retentionAlert()->reject(); // Cancel
    ASSERT_TRUE(test::waitUntil([&] { return page->retentionAlert() == nullptr; }));
    // Cancelling takes the picker back to 0, its value before the choice. The setting must be
    // absent, not merely zero: nothing may be stored before the user agrees.
    EXPECT_EQ(page->retentionPicker()->selection().toDouble(), 0);
    EXPECT_FALSE(store.defaults.contains(QStringLiteral("recordingRetentionDuration")));
    EXPECT_EQ(store.foldersLeft(), 12);

    page->retentionPicker()->setSelection(604800.0);
    ASSERT_TRUE(test::waitUntil([&] { return page->retentionAlert() != nullptr; }));
    // The spy is attached before the click, since the click is what starts the deletion.
    QSignalSpy deleted(&page->retention(), &RetentionChoiceModel::deletionFinished);
    QAbstractButton* proceed = nullptr;
    // The button is found by its text. If none matches, the pointer stays null and the assertion
    // ends the test before the click.
    for (QAbstractButton* button : page->retentionAlert()->buttons())
        if (button->text() == QStringLiteral("Continue"))
            proceed = button;
    ASSERT_NE(proceed, nullptr);
    proceed->click();
    // The choice is stored by the time the click returns, while the folders go later; hence the
    // wait before they are counted.
    EXPECT_EQ(store.defaults.doubleValue(QStringLiteral("recordingRetentionDuration")), 604800);
    ASSERT_TRUE(deleted.wait(5000));
    EXPECT_EQ(store.foldersLeft(), 0);
    EXPECT_TRUE(page->retentionPicker()->isEnabled());
}

TEST_F(ConfigurationPage, LaunchOnLoginShowsWhatIsInForce)
{
    auto page = makePage(store.defaults);
    // Turning the toggle on reaches the scripted entry at once. Since the entry then agrees with
    // the choice, the toggle stays on and no message shows.
    page->launchOnLoginToggle()->setValue(true);
    EXPECT_TRUE(autostartEntry);
    EXPECT_TRUE(page->launchOnLoginToggle()->value());
    EXPECT_TRUE(page->statusMessage()->isHidden());

    // The entry is cleared while it can still be written. The refused attempt that follows then
    // leaves it off, and the toggle has to fall back to that state and show the message.
    page->launchOnLoginToggle()->setValue(false);
    autostartWritable = false;
    page->launchOnLoginToggle()->setValue(true); // the entry cannot be written
    EXPECT_FALSE(page->launchOnLoginToggle()->value());
    EXPECT_FALSE(page->statusMessage()->isHidden());
    EXPECT_TRUE(store.defaults.boolValue(QStringLiteral("launchOnLogin"))); // the choice is kept for the next launch
}

TEST_F(ConfigurationPage, ApplicationRowsActAtOnce)
{
    auto page = makePage(store.defaults);
    QStringList posted;
    QObject context;
    // The observer notes each post in the list, so the size tells how many were sent. They must
    // have arrived by the time setValue returns, as the list is checked with no wait.
    store.bus.addObserver(QString(notifications::toggleErrorTracking), &context,
                          [&](const Notification&) { posted << QStringLiteral("toggleErrorTracking"); });
    page->errorLoggingToggle()->setValue(true);
    page->errorLoggingToggle()->setValue(false); // turning it off is told too
    EXPECT_EQ(posted.size(), 2);
    EXPECT_FALSE(store.defaults.boolValue(QStringLiteral("errorLoggingEnabled")));

    EXPECT_TRUE(page->automaticUpdatesToggle()->value()); // on unless turned off
    page->automaticUpdatesToggle()->setValue(false);
    EXPECT_FALSE(automaticChecks);
    QTest::mouseClick(page->checkForUpdatesButton(), Qt::LeftButton);
    EXPECT_EQ(updateChecks, 1);

    // The card does not change the tab itself: it emits a request whose first argument is the tab
    // to open.
    QSignalSpy tabs(page.get(), &SettingsPage::tabRequested);
    QTest::mouseClick(page->advancedCard(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs.first().first().value<SettingsViewTab>(), SettingsViewTab::advConfiguration);
}

TEST_F(ConfigurationPage, WithoutAnUpdateFeedNoUpdateRowsAreOffered)
{
    // Set before the page is made, because the page is given a copy of the value.
    updateFeedConfigured = false;
    auto page = makePage(store.defaults);
    EXPECT_EQ(page->checkForUpdatesButton(), nullptr);
    EXPECT_EQ(page->automaticUpdatesToggle(), nullptr);
    // The accessors being null shows only that the page holds no such controls. Searching the
    // labels and buttons by text also catches a caption left behind without its control.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        EXPECT_NE(label->text(), QStringLiteral("Update application"));
        EXPECT_NE(label->text(), QStringLiteral("Automatically check for updates"));
    }
    for (const QPushButton* button : page->findChildren<QPushButton*>())
        EXPECT_FALSE(button->text().startsWith(QStringLiteral("Check for Updates")));
    ASSERT_TRUE(page->launchOnLoginToggle()); // the rows after them stay
}

TEST_F(ConfigurationPage, ChoicesSurviveTheSettingsFile)
{
    // The file lies in the store's temporary folder and goes away with it.
    const QString file = store.folder.filePath(QStringLiteral("settings.conf"));
    {
        // The page is declared after these defaults, so at the end of the block it is destroyed
        // first, and both are gone before the file is opened again.
        UserDefaults defaults(std::make_unique<SettingsFileDefaultsBackend>(file));
        auto page = makePage(defaults);
        page->recordingWindowSelector()->selectTheme(AppTheme::dark);
        page->recordingWindowSelector()->selectWindowType(RecordingWindowType::none);
        page->launchOnLoginToggle()->setValue(true);
        page->automaticUpdatesToggle()->setValue(false);
        page->retentionPicker()->setSelection(31536000.0); // nothing that old: stored at once
        // Even a choice that affects no recording is counted first, so the setting appears only
        // once the event loop has turned. 31536000 seconds are 365 days.
        ASSERT_TRUE(test::waitUntil([&] { return defaults.contains(QStringLiteral("recordingRetentionDuration")); }));
        // Brings the values into the file before a second set of defaults reads it.
        defaults.sync();
    }
    // A new backend on the same file shares no memory with the first, so what this page reads from
    // its defaults has been through the file.
    UserDefaults reread(std::make_unique<SettingsFileDefaultsBackend>(file));
    auto page = makePage(reread);
    EXPECT_EQ(page->recordingWindowSelector()->selection(), RecordingWindowType::none);
    EXPECT_EQ(page->recordingWindowSelector()->selectedTheme(), AppTheme::dark);
    EXPECT_TRUE(page->launchOnLoginToggle()->value());
    EXPECT_FALSE(page->automaticUpdatesToggle()->value());
    EXPECT_EQ(page->retentionPicker()->selection().toDouble(), 31536000);
}

TEST_F(ConfigurationPage, RetentionPickerShowsWhatTheCleanupApplies)
{
    // The duration is stored as text, and the picker must take it as the number 100000. It also
    // has to offer a row for that value, or the selection would point at nothing in the list.
    store.defaults.setValue(QStringLiteral("recordingRetentionDuration"), QStringLiteral("100000"));
    auto page = makePage(store.defaults);
    EXPECT_EQ(page->retentionPicker()->selection().toDouble(), 100000);
    EXPECT_TRUE(page->retentionPicker()->rows().options.contains(QVariant(100000.0)));
    // Showing a stored duration is not a choice: it starts no count, so the picker is not locked.
    EXPECT_TRUE(page->retentionPicker()->isEnabled());
}

TEST_F(ConfigurationPage, ManagedRetentionExplainsItselfOnHoverOverTheDisabledPicker)
{
    // The policy is in place before the page is made, so the picker comes up disabled and on the
    // policy's 7 days.
    policy = RetentionPolicy{604800, QStringLiteral("Example Org")};
    auto page = makePage(store.defaults);
    // The moves below go through the native window, which has to be on show before they are sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    VelmoPicker* picker = page->retentionPicker();
    // Qt delivers no mouse events to a disabled widget, so the tooltip has to come about without
    // the picker handling the hover itself.
    ASSERT_FALSE(picker->isEnabled());
    EXPECT_EQ(picker->selection().toDouble(), 604800);

    // The pointer moves as the window system moves it, within the window.
    QWindow* window = page->windowHandle();
    // The page is a top-level widget, so a point mapped to it is also a point in its window.
    const auto pointAt = [&](QWidget* widget) { return widget->mapTo(page.get(), widget->rect().center()); };
    HoverTooltipController& tooltips = HoverTooltipController::shared();
    // The pointer first rests on another control, so that the next move really crosses into the
    // picker.
    QTest::mouseMove(window, pointAt(page->recordingWindowSelector()));
    QTest::mouseMove(window, pointAt(picker));
    // The panel is looked up anew at each call, as it may not exist until a tooltip is shown.
    // Content of another type gives null, which the wait below takes as "not yet".
    const auto card = [&]() -> HoverTooltipCard* {
        return tooltips.panel() ? qobject_cast<HoverTooltipCard*>(tooltips.panel()->content()) : nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return card() && tooltips.panel()->isVisible(); }, 5000))
        << "hovering the disabled picker showed no tooltip";
    EXPECT_EQ(card()->titleLabel()->text(), QStringLiteral("Managed by Example Org"));
    EXPECT_TRUE(card()->subtitleLabel()->text().contains(QStringLiteral("retention policy")));

    QTest::mouseMove(window, pointAt(page->recordingWindowSelector()));
    // The tooltip counts as gone whether its panel is hidden or no longer there.
    EXPECT_TRUE(test::waitUntil([&] { return !tooltips.panel() || !tooltips.panel()->isVisible(); }, 5000))
        << "the tooltip stayed after the pointer left";
}

TEST_F(ConfigurationPage, TabFollowsTheReadingOrder)
{
    auto page = makePage(store.defaults);
    // Pending layout work has to finish before the order is judged by where the controls lie.
    QApplication::processEvents();
    const QList<QWidget*> chain = test::tabChain(page.get());
    // A lower bound on the chain keeps the check honest: an empty chain would have no breaks
    // either and would pass.
    EXPECT_GE(chain.size(), 5);
    const QStringList breaks = test::readingOrderBreaks(chain);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(u'\n').toStdString();
    // Every stop has a name, also in a window too low for the page, whose pane then scrolls.
    for (const int height : {900, 300}) {
        page->resize(700, height);
        // The new height takes effect in the layout only after its events have run, so the chain
        // is collected after that.
        QApplication::processEvents();
        const QStringList unnamed = test::unnamedTabStops(test::tabChain(page.get()));
        EXPECT_TRUE(unnamed.isEmpty()) << height << " high: Tab stops a screen reader cannot name: "
                                       << unnamed.join(", ").toStdString();
    }
}

TEST_F(ConfigurationPage, TheAdvancedCardOpensByKeyboardAndByScreenReader)
{
    auto page = makePage(store.defaults);
    QApplication::processEvents();
    QWidget* card = page->advancedCard();
    EXPECT_TRUE(test::tabChain(page.get()).contains(card)) << "Tab never reaches the card";
    QSignalSpy tabs(page.get(), &SettingsPage::tabRequested);
    // Each key must open the card once. With the accessible press below that makes three requests,
    // so a key that did nothing or fired twice would spoil the count.
    QTest::keyClick(card, Qt::Key_Space);
    QTest::keyClick(card, Qt::Key_Return);
    // This is the node an assistive tool is given for the card. Its role, name and press action
    // are checked here because such a tool relies on them and not on the mouse.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), "Advanced settings");
    ASSERT_TRUE(node->actionInterface());
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(tabs.size(), 3) << "Space, Return and the accessible press each open it";
    for (const QList<QVariant>& request : tabs)
        EXPECT_EQ(request.first().value<SettingsViewTab>(), SettingsViewTab::advConfiguration);
}
