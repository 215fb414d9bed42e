/*
 * Pins the order, titles and raw-value round trip of the tiers, then how an organization's stored
 * policy decides which of them may be used. The policy test drives a fake policy through a table,
 * so its optional flag reaches the check as absent, true or false.
 */
#include "catalog/ProcessingTier.h"

#include "CatalogFixture.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(ProcessingTierTest, TiersKeepTheirOrderTitlesAndStoredNames)
{
    EXPECT_EQ(allProcessingTiers(), (QList<ProcessingTier>{ProcessingTier::cloud, ProcessingTier::offline}));
    EXPECT_EQ(processingTierTitle(ProcessingTier::cloud), "Cloud");
    EXPECT_EQ(processingTierTitle(ProcessingTier::offline), "Offline");
    for (const ProcessingTier tier : allProcessingTiers())
        EXPECT_EQ(processingTierFromRawValue(processingTierRawValue(tier)), tier);
    // The display title is not the stored form, so "Cloud" gives nullopt even though it names a
    // real tier.
    EXPECT_EQ(processingTierFromRawValue("Cloud"), std::nullopt);
    EXPECT_EQ(processingTierFromRawValue(""), std::nullopt);
}

TEST(ProcessingTierTest, OnlyAStoredPolicyThatTurnsCloudOffForbidsTheCloudTier)
{
    struct Case {
        const char* name;
        std::optional<bool> stored;
        bool cloudAllowed;
    } const cases[] = {
        {"no policy stored or unreadable", std::nullopt, true},
        {"cloud models enabled", true, true},
        {"cloud models turned off", false, false},
    };
    for (const Case& c : cases) {
        test::FakeOrganizationPolicy policy;
        policy.cloudModelsEnabled = c.stored;
        EXPECT_EQ(processingTierAllowedByOrganization(ProcessingTier::cloud, &policy), c.cloudAllowed) << c.name;
        EXPECT_TRUE(processingTierAllowedByOrganization(ProcessingTier::offline, &policy)) << c.name;
    }
    // Passing no policy object allows the cloud tier, just as a policy holding nullopt does.
    EXPECT_TRUE(processingTierAllowedByOrganization(ProcessingTier::cloud, nullptr));
}
