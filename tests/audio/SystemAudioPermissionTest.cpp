// The effective system-audio permission over a scripted provider, which
// reaches the answers the sound server itself never gives (denied).
#include "audio/SystemAudioPermission.h"

#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Compares the provider's own preflight status with an effective status in which a recorded answer
// fills in for unknown. Unknown with a recorded false becomes denied, while granted with a
// recorded false stays granted. The remaining tests go through requestPermission(), which records
// the answer before it runs the callback, or returns false and runs no callback when the provider
// cannot ask.
TEST(SystemAudioPermission, UnknownIsReplacedByTheLastRequestsOutcome)
{
    struct Case {
        PermissionStatus preflight;
        std::optional<bool> answered;
        PermissionStatus effective;
    };
    const Case cases[] = {
        {PermissionStatus::unknown, std::nullopt, PermissionStatus::unknown},
        {PermissionStatus::unknown, false, PermissionStatus::denied},
        {PermissionStatus::unknown, true, PermissionStatus::granted},
        {PermissionStatus::granted, false, PermissionStatus::granted},
        {PermissionStatus::denied, true, PermissionStatus::denied},
        {PermissionStatus::denied, std::nullopt, PermissionStatus::denied},
    };
    for (const Case& c : cases) {
        ScriptedSystemAudioPermissionProvider provider;
        provider.status = c.preflight;
        SystemAudioPermission permission(provider);
        if (c.answered)
            permission.recordPermissionAnswer(*c.answered);
        EXPECT_EQ(permission.effectiveStatus(), c.effective)
            << int(c.preflight) << " answered " << (c.answered ? int(*c.answered) : -1);
        // Recording an answer must not leak into the preflight status, which stays what the
        // provider reports.
        EXPECT_EQ(permission.preflightStatus(), c.preflight);
    }
}

TEST(SystemAudioPermission, ARequestRecordsItsAnswerBeforeTheCallerHearsIt)
{
    ScriptedSystemAudioPermissionProvider provider;
    provider.requestAnswer = false;
    SystemAudioPermission permission(provider);
    int changes = 0;
    QObject::connect(&permission, &SystemAudioPermission::effectiveStatusChanged, [&] { ++changes; });
    std::optional<PermissionStatus> seenByCaller;
    // The status is read inside the callback, since reading it afterwards would not show whether
    // the answer was recorded first. No event loop runs here, so the callback has to come before
    // the call returns.
    EXPECT_TRUE(permission.requestPermission([&](bool) { seenByCaller = permission.effectiveStatus(); }));
    EXPECT_EQ(seenByCaller, PermissionStatus::denied);
    EXPECT_EQ(changes, 1);
}

TEST(SystemAudioPermission, ARequestThatCannotBeAskedChangesNothing)
{
    ScriptedSystemAudioPermissionProvider provider;
    // requestAnswer is left unset, and that is what makes the request impossible to ask.
    SystemAudioPermission permission(provider);
    bool called = false;
    EXPECT_FALSE(permission.requestPermission([&](bool) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(permission.effectiveStatus(), PermissionStatus::unknown);

    permission.openPrivacySettings(); // nothing to open: quietly nothing
    EXPECT_EQ(provider.settingsOpened, 1);
}

} // namespace
} // namespace velm
