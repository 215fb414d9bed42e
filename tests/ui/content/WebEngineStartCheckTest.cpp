/*
 * Runs the start check over a table of start conditions and compares whether it returns a refusal
 * text. Only root with the sandbox still on is refused. The sandbox counts as off through its own
 * environment variable, through the flags variable, or through an argument after the marker, and
 * the arguments count only while the flags variable is unset.
 */
#include "ui/content/WebEngineStartCheck.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(WebEngineStartCheck, RootWithTheSandboxOnIsRefusedBeforeChromiumEndsTheProcess)
{
    // The flag must match as a whole word: two spaces between flags do no harm, and --no-sandboxes
    // does not switch the sandbox off.
    struct Case {
        const char* name;
        bool root;
        bool disabledByEnvironment;
        // No value means the variable is unset, which differs from a variable that holds other
        // flags.
        std::optional<QString> flags;
        QStringList arguments;
        bool refused;
    } cases[] = {
        {"user", false, false, std::nullopt, {"velmorandine"}, false},
        {"root", true, false, std::nullopt, {"velmorandine"}, true},
        {"root, sandbox variable", true, true, std::nullopt, {"velmorandine"}, false},
        {"root, flag in variable", true, false, QStringLiteral("--disable-gpu  --no-sandbox"), {"velmorandine"}, false},
        {"root, other flags only", true, false, QStringLiteral("--disable-gpu --no-sandboxes"), {"velmorandine"}, true},
        // The variable replaces the program's arguments as Chromium's switches.
        {"root, flag in arguments but variable set",
         true,
         false,
         QStringLiteral("--disable-gpu"),
         {"velmorandine", "--webEngineArgs", "--no-sandbox"},
         true},
        {"root, flag after the marker", true, false, std::nullopt, {"velmorandine", "--webEngineArgs", "--no-sandbox"}, false},
        {"root, flag without the marker", true, false, std::nullopt, {"velmorandine", "--no-sandbox"}, true},
    };
    for (const Case& c : cases) {
        WebEngineStartConditions conditions;
        conditions.runsAsRoot = c.root;
        conditions.sandboxDisabledByEnvironment = c.disabledByEnvironment;
        conditions.chromiumFlags = c.flags;
        conditions.arguments = c.arguments;
        const std::optional<QString> refusal = webEngineStartBlocker(conditions);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.name;
        if (refusal) {
            // The text has to tell the user that running as root is the cause.
            EXPECT_TRUE(refusal->contains(QStringLiteral("root"))) << refusal->toStdString();
        }
    }
}

} // namespace
} // namespace velm
