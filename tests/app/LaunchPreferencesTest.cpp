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
    };
    for (const Case& c : cases) {
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            defaults.setValue(it.key(), it.value());
        EXPECT_EQ(LaunchPreferences::onboardingNeeded(defaults), c.shown) << c.stored.keys().join(',').toStdString();
        EXPECT_EQ(defaults.boolValue("completedOnboarding"), c.completedAfterwards);
    }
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
