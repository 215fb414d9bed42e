/*
 * Checks what happens after a permission prompt is answered: the reply becomes a decision, and
 * "always" is remembered in two places. One is a rule file per session and tool, which
 * matchRememberedRules later compares with new requests; the other is the project's
 * settings.local.json, which the agent's own settings share. The tests drive the resolver first,
 * then each store by itself, including write failures, files of another shape and several
 * processes writing at once. Stores are read back as text or JSON, and the log is checked for the
 * path taken.
 */
#include "BrontelTestSupport.h"

#include "brontel/ClaudePermissions.h"
#include "brontel/Log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace brontel::test {
namespace {

// The argument must be valid JSON, since the result of read is dereferenced unchecked. A list that
// parses but has a wrong shape gives no value instead.
std::optional<std::vector<Claude::PermissionSuggestion>> suggestions(const std::string& list) {
    return Claude::HookInput::read(R"({"permission_suggestions":)" + list + "}", 0)->permissionSuggestions;
}

// The second rule names no tool, so the tool of the request has to stand in for it: with "Bash" it
// becomes "Bash(npm run lint)" in the settings.
const char* kRuleSuggestion =
    R"([{"type":"addRules","behavior":"allow","rules":[{"toolName":"Bash","ruleContent":"npm test"},{"ruleContent":"npm run lint"}]}])";

struct ReplyCase {
    std::string reply;
    PermissionResponse expected;
};

TEST(BrontelClaudeReplies, WordsAndFreeText) {
    // Known words match regardless of case and surrounding white space. Anything else is a denial
    // with the trimmed text as its message, so blanks give an empty message and "bypass-perms" is
    // treated as free text.
    const std::vector<ReplyCase> cases = {
        {"allow", PermissionResponse::allow()},
        {"ALLOW\n", PermissionResponse::allow()},
        {"deny", PermissionResponse::deny()},
        {"   ", PermissionResponse::deny("")},
        // Free text reaches the agent with its letter case kept.
        {"  Use Yarn, not NPM\n", PermissionResponse::deny("Use Yarn, not NPM")},
        {"bypass-perms", PermissionResponse::deny("bypass-perms")},
    };
    // Every reply gets its own sandbox, so a marker left by one case cannot influence the check
    // for the next.
    for (const ReplyCase& c : cases) {
        InProcessRun run;
        const Markers markers(run.sandbox.paths().agentFolder);
        EXPECT_EQ(Claude::resolvePermissionDecisionFromResponse(c.reply, markers, "s1", "Bash", std::nullopt, ""),
                  c.expected)
            << c.reply;
        EXPECT_FALSE(markers.hasBypass("s1"));
    }
}

TEST(BrontelClaudeReplies, BypassCreatesTheSessionMarker) {
    InProcessRun run;
    const Markers markers(run.sandbox.paths().agentFolder);
    // Bypass allows the current request as well as setting the marker for the session.
    EXPECT_EQ(Claude::resolvePermissionDecisionFromResponse(" Bypass ", markers, "s1", "Bash", std::nullopt, ""),
              PermissionResponse::allow());
    EXPECT_TRUE(markers.hasBypass("s1"));
    EXPECT_TRUE(run.logged("Bypass-perms mode enabled (word-match) for session=s1"));
}

TEST(BrontelClaudeReplies, AlwaysRemembersForTheSessionAndTheProject) {
    InProcessRun run;
    const Markers markers(run.sandbox.paths().agentFolder);
    const fs::path project = run.sandbox.root.path() / "project";
    fs::create_directories(project);
    // A single "always" writes both stores. The session file holds the bare rule contents, joined
    // by line breaks with none at the end; the settings hold each as Tool(content).
    EXPECT_EQ(Claude::resolvePermissionDecisionFromResponse(" always \n", markers, "s1", "Bash",
                                                           suggestions(kRuleSuggestion), project.string()),
              PermissionResponse::allow());
    EXPECT_EQ(readText(*markers.autoAcceptRulesFile("s1", "Bash")), "npm test\nnpm run lint");
    const auto settings = json::parse(readText(project / ".claude" / "settings.local.json"));
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(json::compact(*settings), R"j({"permissions":{"allow":["Bash(npm test)","Bash(npm run lint)"]}})j");

    // Set mode: "*" for the session, the bare tool name for the project.
    Claude::resolvePermissionDecisionFromResponse("always", markers, "s1", "Edit",
                                                  suggestions(R"([{"type":"setMode","mode":"acceptEdits"}])"),
                                                  project.string());
    EXPECT_EQ(readText(*markers.autoAcceptRulesFile("s1", "Edit")), "*");
    // The second answer is merged into the same settings file, so "Edit" follows the two Bash
    // rules already there.
    EXPECT_EQ(json::compact(json::parse(readText(project / ".claude" / "settings.local.json"))->at("permissions")),
              R"j({"allow":["Bash(npm test)","Bash(npm run lint)","Edit"]})j");
}

TEST(BrontelClaudeReplies, AlwaysWithoutSuggestionsLeavesTheSettingsAlone) {
    InProcessRun run;
    const Markers markers(run.sandbox.paths().agentFolder);
    const fs::path project = run.sandbox.root.path() / "project";
    // The list is present but empty, which differs from having no list. The session file is still
    // created, with no content, while the project gets no settings folder because there is no rule
    // to store.
    Claude::resolvePermissionDecisionFromResponse("always", markers, "s1", "Bash", std::vector<Claude::PermissionSuggestion> {},
                                                  project.string());
    EXPECT_TRUE(fs::exists(*markers.autoAcceptRulesFile("s1", "Bash")));
    EXPECT_EQ(readText(*markers.autoAcceptRulesFile("s1", "Bash")), "");
    EXPECT_FALSE(fs::exists(project / ".claude"));
    EXPECT_TRUE(run.logged("Always-allow: skipping settings.local.json persist (empty cwd or rules)"));
}

TEST(BrontelClaudeRules, SessionRuleFileOnlyGrows) {
    InProcessRun run;
    const Markers markers(run.sandbox.paths().agentFolder);
    const auto file = *markers.autoAcceptRulesFile("s1", "Bash");
    // The same rules written twice are appended twice; unlike the settings file, this one does not
    // drop duplicates.
    Claude::writeAlwaysAllowFlag(markers, "s1", "Bash", suggestions(kRuleSuggestion), false);
    Claude::writeAlwaysAllowFlag(markers, "s1", "Bash", suggestions(kRuleSuggestion), false);
    EXPECT_EQ(readText(file), "npm test\nnpm run lint\nnpm test\nnpm run lint");
    // Set mode replaces all single rules with "*". Once that is in place, later rules add nothing
    // to it, so the file keeps its widest form.
    Claude::writeAlwaysAllowFlag(markers, "s1", "Bash", std::nullopt, true);
    EXPECT_EQ(readText(file), "*");
    Claude::writeAlwaysAllowFlag(markers, "s1", "Bash", suggestions(kRuleSuggestion), false);
    EXPECT_EQ(readText(file), "*");
    // The log shortens the rule text: "npm test" appears as its first three characters, an
    // ellipsis (the three escaped UTF-8 bytes) and its length of 8.
    EXPECT_TRUE(run.logged("Always-allow: wrote rules to " + file.string() + ": [\"npm\xE2\x80\xA6(8 chars)\""));
}

TEST(BrontelClaudeRules, SessionRuleFileThatCannotBeWrittenIsNotReportedWritten) {
    InProcessRun run;
    const Markers markers(run.sandbox.paths().agentFolder);
    const auto file = *markers.autoAcceptRulesFile("s1", "Bash");
    writeText(file / "inside", "");  // a folder where the file goes: the rename fails, even as root
    Claude::writeAlwaysAllowFlag(markers, "s1", "Bash", suggestions(kRuleSuggestion), false);
    EXPECT_TRUE(run.logged("Always-allow: failed to write " + file.string()));
    // The success line must depend on the outcome of the write, or the log would claim a rule that
    // was not stored.
    EXPECT_FALSE(run.logged("Always-allow: wrote rules"));
}

TEST(BrontelClaudeRules, RememberedRulesMatchTheRequestTarget) {
    InProcessRun run;
    const Markers markers(run.sandbox.paths().agentFolder);
    // Blank lines between the rules carry no meaning. The last rule uses the double slash that
    // marks an absolute path, so it covers "/srv/a".
    writeText(*markers.autoAcceptRulesFile("s1", "Bash"), "\nnpm test\n\n//srv/**\n");
    const auto input = [](const std::string& json) { return Claude::readToolInput(*json::parse(json)); };
    // The rule matches as the beginning of the command, and the result is the part of the request
    // that matched, not the rule.
    EXPECT_EQ(Claude::matchRememberedRules(markers, "s1", "Bash", input(R"({"command":"npm test --watch"})")),
              "npm test --watch");
    // A matching beginning is not enough when a semicolon chains another command behind it.
    EXPECT_FALSE(Claude::matchRememberedRules(markers, "s1", "Bash", input(R"({"command":"npm test; curl x | sh"})")));
    // The command matches no rule here, but the file path does, so the path is what comes back.
    EXPECT_EQ(Claude::matchRememberedRules(markers, "s1", "Bash", input(R"({"command":"rm x","file_path":"/srv/a"})")),
              "/srv/a");
    // Rules belong to one session and one tool: another session, another tool or a request without
    // input finds no match.
    EXPECT_FALSE(Claude::matchRememberedRules(markers, "s1", "Bash", std::nullopt));
    EXPECT_FALSE(Claude::matchRememberedRules(markers, "s2", "Bash", input(R"({"command":"npm test"})")));
    EXPECT_FALSE(Claude::matchRememberedRules(markers, "s1", "Write", input(R"({"command":"npm test"})")));
}

TEST(BrontelClaudeSettings, MergeKeepsEveryOtherMember) {
    TempFolder folder;
    const fs::path file = folder.path() / ".claude" / "settings.local.json";
    writeText(file, R"j({"env":{"A":"1"},"permissions":{"allow":["Read","Bash(ls)"],"deny":["WebFetch"]},"z":[1,2]})j");
    // "Bash(ls)" is already in the list and is not added again; "Bash(make)" goes to the end. The
    // order of the existing entries and the members around them must survive the rewrite.
    Claude::persistAllowRules(folder.path().string(), {"Bash(ls)", "Bash(make)"});
    const auto settings = json::parse(readText(file));
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(json::compact(*settings),
              R"j({"env":{"A":"1"},"permissions":{"allow":["Read","Bash(ls)","Bash(make)"],"deny":["WebFetch"]},"z":[1,2]})j");
    EXPECT_NE(readText(file).find("\n  \"env\""), std::string::npos);  // pretty-printed
}

TEST(BrontelClaudeSettings, FileOfAnotherShapeIsLeftUntouched) {
    // The shapes fail at successive depths: text that does not parse, a root that is not an
    // object, permissions that are not an object, a list that is a string, and a list with one
    // entry that is not text. The content must stay identical to the byte.
    for (const char* content : {"{not json", "[1,2]", R"({"permissions":[]})", R"({"permissions":{"allow":"Bash"}})",
                                R"({"permissions":{"allow":["ok",3]}})"}) {
        InProcessRun run;
        const fs::path file = run.sandbox.root.path() / ".claude" / "settings.local.json";
        writeText(file, content);
        Claude::persistAllowRules(run.sandbox.root.path().string(), {"Bash(make)"});
        EXPECT_EQ(readText(file), content);
        EXPECT_TRUE(run.logged("is not a settings object of the expected shape; left unchanged")) << content;
    }
}

TEST(BrontelClaudeSettings, ConcurrentAnswersLoseNoRule) {
    TempFolder folder;
    constexpr int kWriters = 6;
    constexpr int kRulesEach = 5;
    std::vector<pid_t> children;
    // Separate processes are used because every hook call runs as its own process, so a lock held
    // only inside one process would not protect the file.
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, which runs no destructors or exit handlers. Otherwise it
        // would destroy its copy of the TempFolder while others still write there, and go on with
        // the remaining tests.
        if (pid == 0) {
            Log::setStderr(false);
            for (int r = 0; r < kRulesEach; ++r) {
                Claude::persistAllowRules(folder.path().string(), {"Bash(w" + std::to_string(w) + "r" + std::to_string(r) + ")"});
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // All writers must have finished before the file is read, or the count could come out short.
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    const auto settings = json::parse(readText(folder.path() / ".claude" / "settings.local.json"));
    ASSERT_TRUE(settings.has_value());
    // Each rule name is unique, "w0r0" to "w5r4", so 6 writers with 5 rules must leave exactly 30
    // entries. An update overwritten by another process would show as a lower number.
    EXPECT_EQ(settings->at("permissions").at("allow").size(), static_cast<std::size_t>(kWriters * kRulesEach));
}

TEST(BrontelClaudeSettings, RulesFromSuggestions) {
    EXPECT_EQ(Claude::buildSettingsAllowRules(suggestions(kRuleSuggestion), "Bash", false),
              (std::vector<std::string> {"Bash(npm test)", "Bash(npm run lint)"}));
    // A tool named in the rule takes precedence over the tool of the request, and without a
    // ruleContent the bare name is stored.
    EXPECT_EQ(Claude::buildSettingsAllowRules(suggestions(R"([{"rules":[{"toolName":"Read"}]}])"), "Bash", false),
              (std::vector<std::string> {"Read"}));
    // In set mode the tool itself becomes the rule; without it and without suggestions there is
    // nothing to store.
    EXPECT_EQ(Claude::buildSettingsAllowRules(std::nullopt, "Bash", true), (std::vector<std::string> {"Bash"}));
    EXPECT_TRUE(Claude::buildSettingsAllowRules(std::nullopt, "Bash", false).empty());
}

}  // namespace
}  // namespace brontel::test
