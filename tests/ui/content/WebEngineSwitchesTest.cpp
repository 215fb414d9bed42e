/*
 * Checks the text that is to become Chromium's flags variable for HTML views. Switches already
 * given come first, from the variable or, if it is unset, from the arguments after the marker; the
 * memory switches follow. The second test feeds the result back into the start check, because
 * setting the variable hides the arguments from it.
 */
#include "ui/content/WebEngineSwitches.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(WebEngineSwitches, TheMemorySwitchesAreAddedAndTheSwitchesChromiumWouldReadAreKept)
{
    // A switch already given is not added again, whatever its value: with
    // --renderer-process-limit=3 from the user, no limit of 1 follows. Names are compared in full,
    // so --renderer-process-limit-x=2 does not stand in for the limit.
    struct Case {
        const char* name;
        std::optional<QString> flags;
        QStringList arguments;
        // Compared as an exact string, so the order and the single spaces between switches count
        // too. A switch that contains a space must come out in quotes, or it would be read as two.
        QString expected;
    } cases[] = {
        {"nothing given",
         std::nullopt,
         {"velmorandine"},
         "--renderer-process-limit=1 --enable-low-end-device-mode --disable-extensions"},
        {"variable",
         QStringLiteral(" --disable-gpu  --no-sandbox "),
         {"velmorandine"},
         "--disable-gpu --no-sandbox --renderer-process-limit=1 --enable-low-end-device-mode --disable-extensions"},
        // Once the variable is set, Chromium no longer reads the arguments.
        {"arguments after the marker",
         std::nullopt,
         {"velmorandine", "--style", "x", "--webEngineArgs", "--no-sandbox", "--lang=de"},
         "--no-sandbox --lang=de --renderer-process-limit=1 --enable-low-end-device-mode --disable-extensions"},
        {"arguments without the marker",
         std::nullopt,
         {"velmorandine", "--no-sandbox"},
         "--renderer-process-limit=1 --enable-low-end-device-mode --disable-extensions"},
        {"an argument with a space",
         std::nullopt,
         {"velmorandine", "--webEngineArgs", "--user-agent=a b"},
         "\"--user-agent=a b\" --renderer-process-limit=1 --enable-low-end-device-mode --disable-extensions"},
        {"a limit and the low-memory mode of the user's",
         QStringLiteral("--enable-low-end-device-mode --renderer-process-limit=3"),
         {"velmorandine"},
         "--enable-low-end-device-mode --renderer-process-limit=3 --disable-extensions"},
        {"a switch that only begins like one of ours",
         QStringLiteral("--renderer-process-limit-x=2"),
         {"velmorandine"},
         "--renderer-process-limit-x=2 --renderer-process-limit=1 --enable-low-end-device-mode --disable-extensions"},
    };
    for (const Case& c : cases) {
        WebEngineStartConditions conditions;
        conditions.chromiumFlags = c.flags;
        conditions.arguments = c.arguments;
        EXPECT_EQ(chromiumFlagsForHtmlViews(conditions), c.expected) << c.name;
    }
}

TEST(WebEngineSwitches, TheSandboxDecisionIsTheSameWithTheNewSwitches)
{
    // As root, the start check reads the variable once it is set: a
    // --no-sandbox given after the marker must still be seen there.
    for (const bool noSandbox : {false, true}) {
        WebEngineStartConditions before;
        // For an ordinary user the check refuses nothing, so only root can show a difference
        // between the two states.
        before.runsAsRoot = true;
        before.arguments = {"velmorandine", "--webEngineArgs"};
        if (noSandbox)
            before.arguments << "--no-sandbox";
        WebEngineStartConditions after = before;
        // This is the state after the variable has been set: the arguments are still there but no
        // longer read, so a --no-sandbox missing from the new text would be lost.
        after.chromiumFlags = chromiumFlagsForHtmlViews(before);
        EXPECT_EQ(webEngineStartBlocker(before).has_value(), webEngineStartBlocker(after).has_value()) << noSandbox;
        // Equal answers alone could both be wrong; this pins down which one is expected.
        EXPECT_EQ(webEngineStartBlocker(after).has_value(), !noSandbox);
    }
}

} // namespace
} // namespace velm
