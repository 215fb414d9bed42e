/*
 * Runs the recording window selector against in-memory settings, a private notification bus and
 * plain flags, so a test can see what the view reads, stores and posts. The fixture's getters read
 * the live flags, and its observer plays the application's part by flipping the minimised flag
 * when asked over the bus. Tests set the stored values first, then build the selector, then click
 * tiles or call it directly. Effects that may arrive later, such as a hidden block or an animation
 * at rest, are waited for.
 */
#include "ui/settings/RecordingWindowSelectorView.h"

#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "support/EventLoop.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SelectionTile.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using Type = RecordingWindowType;

namespace {

class RecorderForm : public ::testing::Test {
protected:
    RecorderForm()
    {
        // Keeps the payloads in order of arrival, repeats included, so a test can compare the
        // whole sequence.
        bus.addObserver(QString(notifications::setRecordingWindowType), &context,
                        [this](const Notification& note) { posted << note.object.toString(); });
        // The application's own observer flips its flag on this notification.
        bus.addObserver(QString(notifications::toggleIsMinimized), &context,
                        [this](const Notification&) { isMinimized = !isMinimized; });
    }
    // The palette belongs to the whole process; without this reset, one applied by the theme test
    // would carry over into later tests.
    ~RecorderForm() override { QApplication::setPalette(AppearanceService::lightPalette()); }

    // Each call gives a new selector over the same fixture state. The lambdas capture this and
    // read the flags when called, so a test may change a flag after the selector exists, but the
    // selector must not outlive the fixture.
    std::unique_ptr<RecordingWindowSelectorView> makeSelector()
    {
        return std::make_unique<RecordingWindowSelectorView>(RecordingWindowSelectorView::Dependencies{
            defaults, bus, appearance, [this] { return isMinimized; }, [this] { return alwaysShow; },
            [this](bool show) { alwaysShow = show; }});
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    // Built from defaults and bus, so it has to stay declared after them: members are constructed
    // in declaration order.
    AppearanceService appearance{defaults, bus, nullptr};
    QObject context;
    QStringList posted;
    bool isMinimized = false;
    bool alwaysShow = true;
};

} // namespace

TEST_F(RecorderForm, SelectionFollowsTheStoredFlags)
{
    struct Case {
        QVariant recordingViewEnabled;
        bool isMinimized;
        Type expected;
    };
    // A missing or unreadable flag counts as true, and isMinimized then picks between classic and
    // mini. A stored false wins over isMinimized: false with isMinimized true still gives none.
    const Case cases[] = {
        {QVariant(), false, Type::classic},
        {QVariant(true), true, Type::mini},
        {QVariant(false), true, Type::none},
        {QVariant(QStringLiteral("false")), false, Type::none},    // as the settings file hands it back
        {QVariant(QStringLiteral("maybe")), false, Type::classic}, // not a Boolean: the default
        {QVariant(7), true, Type::mini},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.recordingViewEnabled.toString().toStdString());
        defaults.setValue(QStringLiteral("recordingViewEnabled"), row.recordingViewEnabled);
        isMinimized = row.isMinimized;
        // Built after the stored value and the flag are set, so each row tests the starting
        // selection and not a reaction to a change.
        auto selector = makeSelector();
        selector->show();
        EXPECT_EQ(selector->selection(), row.expected);
        for (Type type : {Type::classic, Type::mini, Type::none})
            EXPECT_EQ(selector->windowTile(type)->isSelected(), type == row.expected);
        EXPECT_EQ(selector->isAlwaysShowAvailable(), row.expected == Type::mini);
    }
}

TEST_F(RecorderForm, EachTilePostsItsChoiceAndRipplesBack)
{
    auto selector = makeSelector();
    selector->show();
    QTest::mouseClick(selector->windowTile(Type::mini), Qt::LeftButton);
    EXPECT_EQ(selector->selection(), Type::mini);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("recordingViewEnabled")));
    EXPECT_TRUE(selector->miniWave()->isRunning());
    QTest::mouseClick(selector->windowTile(Type::none), Qt::LeftButton);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("recordingViewEnabled")));
    QTest::mouseClick(selector->windowTile(Type::classic), Qt::LeftButton);
    QTest::mouseClick(selector->windowTile(Type::classic), Qt::LeftButton); // again: posts again
    EXPECT_EQ(posted, (QStringList{"mini", "none", "classic", "classic"}));

    // A wave keeps running for a while after a click and then stops by itself. The heights are
    // compared with the resting ones only after both have stopped.
    ASSERT_TRUE(
        test::waitUntil([&] { return !selector->classicWave()->isRunning() && !selector->miniWave()->isRunning(); }));
    EXPECT_EQ(selector->classicWave()->heights(), selector->classicWave()->restingHeights());
    EXPECT_EQ(selector->miniWave()->heights(), selector->miniWave()->restingHeights());
}

TEST_F(RecorderForm, AlwaysShowIsUsableOnlyForMini)
{
    auto selector = makeSelector();
    selector->show();
    EXPECT_FALSE(selector->isAlwaysShowAvailable());
    selector->selectWindowType(Type::mini);
    EXPECT_TRUE(selector->isAlwaysShowAvailable());
    // Setting the toggle goes through the setter handed to the selector, which is what changes the
    // fixture's flag.
    selector->alwaysShowToggle()->setValue(false);
    EXPECT_FALSE(alwaysShow);
    alwaysShow = true; // changed elsewhere
    // The direct write above posts no notification, so the toggle has to be told to read the flag
    // again.
    selector->syncAlwaysShow();
    EXPECT_TRUE(selector->alwaysShowToggle()->value());

    selector->selectWindowType(Type::classic);
    // Availability and the enabled state change at once, while hiding the block may take longer,
    // so only the last check waits.
    EXPECT_FALSE(selector->isAlwaysShowAvailable());
    EXPECT_FALSE(selector->alwaysShowBlock()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return selector->alwaysShowBlock()->isHidden(); }));
}

TEST_F(RecorderForm, MinimisingElsewhereMovesTheHighlight)
{
    auto selector = makeSelector();
    selector->show();
    EXPECT_EQ(selector->selection(), Type::classic);
    // With no stored recordingViewEnabled the recorder counts as shown, so flipping isMinimized
    // alone moves the selection from classic to mini, and the second post moves it back.
    bus.post(QString(notifications::toggleIsMinimized));
    ASSERT_TRUE(test::waitUntil([&] { return selector->selection() == Type::mini; }));
    EXPECT_TRUE(selector->windowTile(Type::mini)->isSelected());
    bus.post(QString(notifications::toggleIsMinimized));
    ASSERT_TRUE(test::waitUntil([&] { return selector->selection() == Type::classic; }));
}

TEST_F(RecorderForm, ThemeTilesStoreAndApplyThePalette)
{
    // The capital letter makes this value match no theme, so the selection falls back to system.
    defaults.setValue(QStringLiteral("appTheme"), QStringLiteral("Dark")); // raw values are exact
    auto selector = makeSelector();
    selector->show();
    EXPECT_EQ(selector->selectedTheme(), AppTheme::system);
    EXPECT_TRUE(selector->themeTile(AppTheme::system)->isSelected());

    // A click has to reach three places: the stored raw value, the application palette and the
    // tile highlight.
    QTest::mouseClick(selector->themeTile(AppTheme::dark), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appTheme")), QStringLiteral("dark"));
    EXPECT_EQ(colorSchemeOf(QApplication::palette()), ColorScheme::dark);
    EXPECT_TRUE(selector->themeTile(AppTheme::dark)->isSelected());
    EXPECT_FALSE(selector->themeTile(AppTheme::system)->isSelected());

    QTest::mouseClick(selector->themeTile(AppTheme::light), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appTheme")), QStringLiteral("light"));
    EXPECT_EQ(colorSchemeOf(QApplication::palette()), ColorScheme::light);
    EXPECT_EQ(appearance.applied(), AppTheme::light);
}

// A screen reader hears the tiles as radio buttons, one of each row chosen,
// and with "Mini" chosen every control it reaches has a name.
TEST_F(RecorderForm, TilesAreRadioButtonsAndEveryControlIsNamedWithMiniChosen)
{
    auto selector = makeSelector();
    selector->show();
    selector->selectWindowType(Type::mini);
    // The audit is meant to cover the always-show controls too, so it waits until the block is
    // both available and visible.
    ASSERT_TRUE(test::waitUntil([&] { return selector->isAlwaysShowAvailable() && selector->alwaysShowBlock()->isVisible(); }));
    int radios = 0, chosen = 0;
    for (SelectionTile* tile : selector->findChildren<SelectionTile*>()) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tile);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::RadioButton) << tile->accessibleName().toStdString();
        ++radios;
        chosen += node->state().checked ? 1 : 0;
    }
    // Three theme tiles (system, light, dark) and three window tiles (classic, mini, none).
    EXPECT_EQ(radios, 6);
    EXPECT_EQ(chosen, 2) << "one theme and one recording window";
    const QStringList findings = test::auditAccessibleTree(selector.get());
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
    // The name is checked on the inner switch, not on the ConfigurationToggle that holds it.
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(selector->alwaysShowToggle()->toggleSwitch());
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("Always show"));
}
