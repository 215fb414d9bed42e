#include "app/LaunchPreferences.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(LaunchPreferencesTest, OnboardingDecision)
{
    struct Case {
        QVariantMap stored;
        bool shown;
        bool completedAfterwards;
    };
    const Case cases[] = {
        {{}, true, false}, // first launch
        {{{"completedOnboarding", true}}, false, true},
        {{{"hasLaunchedBefore", true}, {"onboardingProgress", 0}}, false, true}, // an earlier user: marked done
        {{{"hasLaunchedBefore", true}, {"onboardingProgress", 2}}, true, false}, // left mid-way: shown again
        // A new user who left on the welcome step of the first launch has
        // seen the onboarding: it shows again instead of being marked done.
        {{{"hasLaunchedBefore", true}, {"onboardingProgress", 0}, {"onboardingShownBefore", true}}, true, false},
        {{{"hasLaunchedBefore", true}, {"onboardingShownBefore", true}}, true, false},
        {{{"completedOnboarding", true}, {"onboardingShownBefore", true}}, false, true},
    };
    for (const Case& c : cases) {
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            defaults.setValue(it.key(), it.value());
        EXPECT_EQ(LaunchPreferences::onboardingNeeded(defaults), c.shown) << c.stored.keys().join(',').toStdString();
        EXPECT_EQ(defaults.boolValue("completedOnboarding"), c.completedAfterwards);
    }
}

// The README's way to a speech engine: start once, quit on the welcome step,
// describe the engine in files; the onboarding then has nothing left to do.
TEST(LaunchPreferencesTest, AnEngineSetUpByHandAfterTheFirstLaunchEndsTheOnboarding)
{
    struct Case {
        const char* name;
        QVariantMap stored;
        bool engineSetUp;
        bool shown;
    };
    const Case cases[] = {
        {"set up by hand after quitting on the welcome step",
         {{"hasLaunchedBefore", true}, {"onboardingShownBefore", true}, {"onboardingProgress", 0}},
         true,
         false},
        {"set up by hand after leaving mid-way", {{"hasLaunchedBefore", true}, {"onboardingProgress", 3}}, true, false},
        {"no engine yet", {{"hasLaunchedBefore", true}, {"onboardingShownBefore", true}}, false, true},
        // A first launch shows it whatever files came with the data folder.
        {"first launch with an engine", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            defaults.setValue(it.key(), it.value());
        EXPECT_EQ(LaunchPreferences::onboardingNeeded(defaults, c.engineSetUp), c.shown);
        EXPECT_EQ(defaults.boolValue("completedOnboarding"), !c.shown) << "stored, so that it holds without the engine";
    }
}

TEST(LaunchPreferencesTest, QuittingOnTheWelcomeStepOfTheFirstLaunchKeepsTheOnboarding)
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    // First launch: shown, recorded, and the launch writes "hasLaunchedBefore".
    ASSERT_TRUE(LaunchPreferences::onboardingNeeded(defaults));
    LaunchPreferences::recordOnboardingShown(defaults);
    defaults.setValue("hasLaunchedBefore", true);
    // The user quits on the welcome step; the next launch shows it again.
    EXPECT_TRUE(LaunchPreferences::onboardingNeeded(defaults));
    EXPECT_FALSE(defaults.boolValue("completedOnboarding"));
}

TEST(LaunchPreferencesTest, SoundThemeOfUpgradingUsers)
{
    struct Case {
        QVariantMap stored;
        QString theme; ///< Empty: nothing stored.
    };
    const Case cases[] = {
        {{}, ""},                                                           // first launch
        {{{"hasLaunchedBefore", true}, {"enableSoundEffects", false}}, ""}, // sounds off
        {{{"hasLaunchedBefore", true}, {"enableSoundEffects", true}}, "classic"},
        {{{"hasLaunchedBefore", true}}, "classic"},                               // absent
        {{{"hasLaunchedBefore", true}, {"enableSoundEffects", "no"}}, "classic"}, // not a Bool
        {{{"hasLaunchedBefore", true}, {"soundEffectTheme", "soft"}}, "soft"},    // a theme is kept
    };
    for (const Case& c : cases) {
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            defaults.setValue(it.key(), it.value());
        LaunchPreferences::migrateSoundTheme(defaults);
        EXPECT_EQ(defaults.stringValue("soundEffectTheme"), c.theme) << c.stored.keys().join(',').toStdString();
    }
}

} // namespace
} // namespace velm
