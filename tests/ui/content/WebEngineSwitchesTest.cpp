#include "ui/content/WebEngineSwitches.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(WebEngineSwitches, OneRendererIsAddedAndTheSwitchesChromiumWouldReadAreKept)
{
    struct Case {
        const char* name;
        std::optional<QString> flags;
        QStringList arguments;
        QString expected;
    } cases[] = {
        {"nothing given", std::nullopt, {"velmorandine"}, "--renderer-process-limit=1"},
        {"variable",
         QStringLiteral(" --disable-gpu  --no-sandbox "),
         {"velmorandine"},
         "--disable-gpu --no-sandbox --renderer-process-limit=1"},
        // Once the variable is set, Chromium no longer reads the arguments.
        {"arguments after the marker",
         std::nullopt,
         {"velmorandine", "--style", "x", "--webEngineArgs", "--no-sandbox", "--lang=de"},
         "--no-sandbox --lang=de --renderer-process-limit=1"},
        {"arguments without the marker", std::nullopt, {"velmorandine", "--no-sandbox"}, "--renderer-process-limit=1"},
        {"an argument with a space",
         std::nullopt,
         {"velmorandine", "--webEngineArgs", "--user-agent=a b"},
         "\"--user-agent=a b\" --renderer-process-limit=1"},
        {"a limit of the user's",
         QStringLiteral("--renderer-process-limit=3"),
         {"velmorandine"},
         "--renderer-process-limit=3"},
    };
    for (const Case& c : cases) {
        WebEngineStartConditions conditions;
        conditions.chromiumFlags = c.flags;
        conditions.arguments = c.arguments;
        EXPECT_EQ(chromiumFlagsWithOneRenderer(conditions), c.expected) << c.name;
    }
}

TEST(WebEngineSwitches, TheSandboxDecisionIsTheSameWithTheNewSwitches)
{
    // As root, the start check reads the variable once it is set: a
    // --no-sandbox given after the marker must still be seen there.
    for (const bool noSandbox : {false, true}) {
        WebEngineStartConditions before;
        before.runsAsRoot = true;
        before.arguments = {"velmorandine", "--webEngineArgs"};
        if (noSandbox)
            before.arguments << "--no-sandbox";
        WebEngineStartConditions after = before;
        after.chromiumFlags = chromiumFlagsWithOneRenderer(before);
        EXPECT_EQ(webEngineStartBlocker(before).has_value(), webEngineStartBlocker(after).has_value()) << noSandbox;
        EXPECT_EQ(webEngineStartBlocker(after).has_value(), !noSandbox);
    }
}

} // namespace
} // namespace velm
