/*
 * Checks how Claude's hook events and transcripts are read, and what wording a permission prompt
 * gets from them. Events go in as JSON text through readInput, which pins the clock so that
 * generated session ids can be predicted. The transcript tests write small JSONL files and plans
 * into temporary homes and then look them up by path, session or project. File times are set by
 * hand wherever age or order decides the result. The permission tests feed tool inputs and
 * suggestions to the label builders and compare the exact text.
 */
#include "BrontelTestSupport.h"

#include "brontel/ClaudePermissions.h"
#include "brontel/ClaudeRecords.h"
#include "brontel/ClaudeTranscript.h"

#include <gtest/gtest.h>

namespace brontel::test {
namespace {

using Claude::HookInput;

// Input that cannot be read is reported as a failure, yet the caller still gets a default
// HookInput, so a test can use the result without a check. EXPECT is needed here because the
// ASSERT macros return without a value and so do not compile in a function that returns one.
HookInput readInput(const std::string& json) {
    auto input = HookInput::read(json, kFixedUnixTime);
    EXPECT_TRUE(input.has_value()) << json;
    return input.value_or(HookInput {});
}

TEST(BrontelClaudeInput, FallsBackKeyByKey) {
    // Each missing key gets its own default. The session id is built from the time passed to read,
    // so kFixedUnixTime shows up as 1700000000, while the optional members stay unset.
    const HookInput empty = readInput("{}");
    EXPECT_EQ(empty.sessionId, "claude_1700000000");
    EXPECT_EQ(empty.cwd, "");
    EXPECT_EQ(empty.toolName, "unknown");
    EXPECT_FALSE(empty.hookEventName || empty.toolInput || empty.permissionSuggestions || empty.stopHookActive);

    // At the top level a value of the wrong type counts as missing, so the number 42 gives the
    // generated id. An empty string is a real value and is kept, for the session id as well as the
    // tool name.
    EXPECT_EQ(readInput(R"({"session_id":42})").sessionId, "claude_1700000000");
    EXPECT_EQ(readInput(R"({"session_id":"","tool_name":""})").sessionId, "");
    EXPECT_EQ(readInput(R"({"tool_name":""})").toolName, "");
    // The text "true" is not converted to a boolean; the member stays unset.
    EXPECT_FALSE(readInput(R"({"stop_hook_active":"true"})").stopHookActive.has_value());
    // Valid JSON that is not an object is refused just like text that does not parse.
    EXPECT_FALSE(HookInput::read("[1,2]", 0).has_value());
    EXPECT_FALSE(HookInput::read("not json", 0).has_value());
}

TEST(BrontelClaudeInput, NestedRecordsAreStrict) {
    // One member of the wrong type discards the whole tool input: the good file_path is lost along
    // with the numeric command. This differs from the top level, where the other keys survive.
    EXPECT_FALSE(readInput(R"({"tool_input":{"file_path":"/a","command":7}})").toolInput.has_value());
    // The strictness reaches down to the options of a question: an option with a description but
    // no label also discards the tool input.
    EXPECT_FALSE(readInput(R"({"tool_input":{"questions":[{"question":"q","options":[{"description":"d"}]}]}})")
                     .toolInput.has_value());
    // Unknown members do no harm, whatever their type, so new keys from the agent do not break
    // reading.
    const HookInput extra = readInput(R"({"tool_input":{"file_path":"/a","surprise":[1]}})");
    ASSERT_TRUE(extra.toolInput.has_value());
    EXPECT_EQ(extra.toolInput->filePath, "/a");

    const HookInput suggestions = readInput(
        R"({"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"ls"}],"behavior":"allow"},{"type":"setMode","mode":"acceptEdits"}]})");
    ASSERT_TRUE(suggestions.permissionSuggestions.has_value());
    ASSERT_EQ(suggestions.permissionSuggestions->size(), 2u);
    EXPECT_EQ((*suggestions.permissionSuggestions)[1].type, "setMode");
    // A suggestion without rules keeps the member unset, which is distinct from an empty list.
    EXPECT_FALSE((*suggestions.permissionSuggestions)[1].rules.has_value());
    // A single numeric ruleContent discards the whole suggestion list, not just its own entry.
    EXPECT_FALSE(readInput(R"({"permission_suggestions":[{"rules":[{"ruleContent":1}]}]})").permissionSuggestions);
}

TEST(BrontelClaudeInput, QuestionsFromEitherForm) {
    // An empty questions list does not hide the single question; that text becomes a one-element
    // set without options.
    auto single = readInput(R"({"tool_input":{"questions":[],"question":"Go?"}})").toolInput->elicitationQuestions();
    ASSERT_TRUE(single.has_value());
    ASSERT_EQ(single->size(), 1u);
    EXPECT_EQ((*single)[0].question, "Go?");
    EXPECT_TRUE((*single)[0].options.empty());

    // When both forms are filled, the list wins and "B?" is dropped rather than appended.
    auto both = readInput(R"({"tool_input":{"questions":[{"question":"A?","options":[]}],"question":"B?"}})")
                    .toolInput->elicitationQuestions();
    ASSERT_EQ(both->size(), 1u);
    EXPECT_EQ((*both)[0].question, "A?");
    // With neither form there is no value at all, so callers can tell "nothing to ask" from a
    // question set.
    EXPECT_FALSE(readInput(R"({"tool_input":{"questions":[]}})").toolInput->elicitationQuestions().has_value());
}

TEST(BrontelClaudeInput, QuestionSetEncodingLeavesAbsentMembersOut) {
    // The three nullopt values stand for members that must vanish from the output instead of
    // appearing as null. The expected text also fixes the order of the members: "options" comes
    // before "question", although the initializer gives the question first.
    Claude::ElicitationData data {{{"Pick one", std::nullopt, {{"A", std::nullopt}}, std::nullopt}}, std::nullopt};
    EXPECT_EQ(json::compact(Claude::toJson(data)), R"({"questions":[{"options":[{"label":"A"}],"question":"Pick one"}]})");
}

TEST(BrontelClaudeTranscript, ContentTextAndMalformedBlocks) {
    // Text blocks are joined with a line break and the tool_use block between them adds nothing,
    // not even an empty line.
    auto entry = Claude::TranscriptEntry::read(
        R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},{"type":"tool_use","name":"Bash","input":{}},{"type":"text","text":"b"}]}})");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->message->content->text(), "a\nb");
    // The question inside the tool_use block lacks its options, which makes that block malformed.
    // The entry is still read, but its content as a whole yields no text, so the valid "a" is lost
    // too.
    auto malformed = Claude::TranscriptEntry::read(
        R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},{"type":"tool_use","input":{"questions":[{"question":"q"}]}}]}})");
    ASSERT_TRUE(malformed.has_value());
    EXPECT_EQ(malformed->message->content->text(), "");
    // Content of an unexpected type is tolerated and gives empty text, whereas a message that is
    // not an object rejects the entry.
    EXPECT_EQ(Claude::TranscriptEntry::read(R"({"type":"assistant","message":{"content":5}})")->message->content->text(), "");
    EXPECT_FALSE(Claude::TranscriptEntry::read(R"({"type":"assistant","message":"text"})").has_value());
}

TEST(BrontelClaudeTranscript, LastAssistantTextSkipsToolOnlyEntriesAndOtherSpeakers) {
    TempFolder folder;
    const fs::path transcript = folder.path() / "t.jsonl";
    // Seen from the end, the lines are: unreadable text, another speaker, an assistant entry
    // without text, and then the entry holding "second". Each of the first three has to be passed
    // over. The CRLF endings check that a trailing carriage return does not spoil the parsing of a
    // line.
    writeText(transcript,
              "{\"type\":\"assistant\",\"message\":{\"content\":\"first\"}}\r\n"
              "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"second\"}]}}\r\n"
              "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\",\"name\":\"Bash\"}]}}\r\n"
              "{\"type\":\"user\",\"message\":{\"content\":\"thanks\"}}\r\n"
              "not json\r\n");
    EXPECT_EQ(Claude::extractLastAssistantMessage(transcript), "second");
    // A missing transcript gives no value instead of an error.
    EXPECT_FALSE(Claude::extractLastAssistantMessage(folder.path() / "missing.jsonl").has_value());
}

TEST(BrontelClaudeTranscript, SessionTitleFromCustomTitleThenIndex) {
    Sandbox sandbox;
    // The folder name is the working directory with its slashes turned into hyphens: "/x/y"
    // becomes "-x-y".
    const fs::path project = sandbox.home / ".claude" / "projects" / "-x-y";
    // The last title that is not empty counts, so "Newer" replaces "Older" and the empty third
    // title does not erase it.
    writeText(project / "s1.jsonl",
              "{\"type\":\"custom-title\",\"customTitle\":\"Older\"}\n"
              "{\"type\":\"custom-title\",\"customTitle\":\"Newer\"}\n"
              "{\"type\":\"custom-title\",\"customTitle\":\"\"}\n");
    // Session s2 has no transcript of its own, so its title comes from the index. Its first entry
    // has an empty summary and is passed over in favour of the second.
    writeText(project / "sessions-index.json",
              R"({"entries":[{"sessionId":"s2","summary":""},{"sessionId":"s2","summary":"Fix the build"}]})");
    EXPECT_EQ(Claude::getSessionTitle(sandbox.home, "s1", "/x/y"), "Newer");
    EXPECT_EQ(Claude::getSessionTitle(sandbox.home, "s2", "/x/y"), "Fix the build");
    // Without a working directory no project folder can be derived, so even s1, which has a title,
    // finds nothing.
    EXPECT_FALSE(Claude::getSessionTitle(sandbox.home, "s1", "").has_value());
    EXPECT_FALSE(Claude::getSessionTitle(sandbox.home, "s3", "/x/y").has_value());
}

TEST(BrontelClaudeTranscript, PlanLookupBySlugWithStaleness) {
    InProcessRun run;
    const fs::path home = run.sandbox.home;
    const fs::path plans = home / ".claude" / "plans";
    const fs::path transcript = run.sandbox.root.path() / "t.jsonl";
    // The last usable slug is taken. Spaces around the colon are accepted, as in the second line,
    // but "Bad_Slug" with its capitals and underscore is not a slug, so the search settles on
    // "my-plan-2".
    writeText(transcript, "{\"slug\": \"old-plan\"}\n{\"slug\" : \"my-plan-2\"}\n{\"slug\":\"Bad_Slug\"}\n");
    writeText(plans / "my-plan-2.md", "\n  # Plan\n1. Do it\n\n");
    writeText(plans / "other.md", "# Other");
    const double now = kFixedUnixTime;
    // The age limit is inclusive: at 15 seconds the plan still counts, at 16 it is stale. The
    // content comes back with the white space around it trimmed.
    setModificationTime(plans / "my-plan-2.md", now - 15);
    EXPECT_EQ(Claude::findMostRecentPlanContent(home, "/p", transcript.string(), false, now), "# Plan\n1. Do it");
    EXPECT_TRUE(run.logged("findPlanContent: matched plan via transcript slug 'my-plan-2'"));

    setModificationTime(plans / "my-plan-2.md", now - 16);
    EXPECT_FALSE(Claude::findMostRecentPlanContent(home, "/p", transcript.string(), false, now).has_value());
    EXPECT_TRUE(run.logged("findPlanContent: plan file 'my-plan-2' is stale (16s old), skipping"));
    // The fourth argument lifts the age limit, so the file that was just refused is accepted.
    EXPECT_TRUE(Claude::findMostRecentPlanContent(home, "/p", transcript.string(), true, now).has_value());

    // Once the slug has named a plan, a missing file ends the search. The existing other.md is not
    // offered in its place, even with the age limit lifted.
    fs::remove(plans / "my-plan-2.md");
    EXPECT_FALSE(Claude::findMostRecentPlanContent(home, "/p", transcript.string(), true, now).has_value());
    EXPECT_TRUE(run.logged("findPlanContent: transcript slug 'my-plan-2' but file not found at "));
}

TEST(BrontelClaudeTranscript, PlanWithoutSlugBelongsToTheEventsOwnProject) {
    InProcessRun run;
    const fs::path home = run.sandbox.home;
    const fs::path plans = home / ".claude" / "plans";
    // With no transcript passed, the slugs come from the transcripts in the project's own folder,
    // here "-work-mine" for "/work/mine".
    writeText(home / ".claude" / "projects" / "-work-mine" / "a.jsonl", "{\"slug\":\"mine-old\"}\n{\"slug\":\"mine-new\"}\n");
    writeText(home / ".claude" / "projects" / "-work-other" / "b.jsonl", "{\"slug\":\"theirs\"}\n");
    writeText(plans / "mine-old.md", "old plan");
    writeText(plans / "mine-new.md", "new plan");
    writeText(plans / "theirs.md", "another project's plan");
    setModificationTime(plans / "mine-old.md", 1000);
    setModificationTime(plans / "mine-new.md", 2000);
    setModificationTime(plans / "theirs.md", 9000);  // newest of all, but not this project's

    // The age limit must be off in these calls, because file times such as 2000 lie far before
    // kFixedUnixTime.
    EXPECT_EQ(Claude::findMostRecentPlanContent(home, "/work/mine", std::nullopt, true, kFixedUnixTime), "new plan");
    EXPECT_EQ(Claude::findMostRecentPlanContent(home, "/work/other", std::nullopt, true, kFixedUnixTime),
              "another project's plan");
    // A project without transcripts, or an empty working directory, gets no plan even though three
    // plan files exist.
    EXPECT_FALSE(Claude::findMostRecentPlanContent(home, "/work/none", std::nullopt, true, kFixedUnixTime));
    EXPECT_FALSE(Claude::findMostRecentPlanContent(home, "", std::nullopt, true, kFixedUnixTime));

    // The newest plan of the project holding only white space gives nothing.
    writeText(plans / "mine-new.md", "  \n");
    // Rewriting the file also gives it the current time, so it remains the newest. The search does
    // not go on to mine-old.md, which still has text.
    EXPECT_FALSE(Claude::findMostRecentPlanContent(home, "/work/mine", std::nullopt, true, kFixedUnixTime));
}

struct DetailsCase {
    std::string tool;
    std::string toolInput;  // JSON, or "" for none
    std::string summary;
    std::string details;
};

TEST(BrontelClaudePermissions, SummaryAndDetailsPerTool) {
    // The rows cover the less obvious paths. An old_string of "x\n" splits into "x" and an empty
    // line, hence the lone "-". Edit without a file_path drops to the general summary. Bash
    // without input has empty details, while Task, which has no wording of its own, repeats its
    // name there. For the mcp tool the command is preferred to the pattern.
    const std::vector<DetailsCase> cases = {
        {"Bash", R"({"command":"ls -la"})", "Run command?", "ls -la"},
        {"Bash", "", "Permission needed for Bash", ""},
        {"Edit", R"({"file_path":"/a.txt","old_string":"x\ny","new_string":"z\nw"})", "Edit file?",
         "/a.txt\n\n-x\n-y\n+z\n+w"},
        {"Edit", R"({"file_path":"/a.txt","old_string":"x\n","new_string":"z"})", "Edit file?", "/a.txt\n\n-x\n-\n+z"},
        {"Edit", R"({"old_string":"x","new_string":"z"})", "Permission needed for Edit", ""},
        {"Write", R"({"file_path":"/w"})", "Write file?", "/w"},
        {"Read", R"({"file_path":"/r"})", "Read file?", "/r"},
        {"Glob", R"({"pattern":"*.cpp","path":"/src"})", "Search for files?", "*.cpp in /src"},
        {"Grep", R"({"path":"/src"})", "Search file contents?", ""},
        {"WebFetch", R"({"url":"https://x.org"})", "Fetch URL?", "https://x.org"},
        {"WebSearch", R"({"query":"cmake"})", "Web search?", "cmake"},
        {"mcp__x__y", R"({"command":"c","pattern":"p"})", "Permission needed for mcp__x__y", "c"},
        {"Task", "", "Permission needed for Task", "Task"},
    };
    for (const DetailsCase& c : cases) {
        std::optional<Claude::ToolInputData> input;
        if (!c.toolInput.empty()) input = Claude::readToolInput(*json::parse(c.toolInput));
        const auto [summary, details] = Claude::buildPermissionDetails(c.tool, input);
        EXPECT_EQ(summary, c.summary) << c.tool << " " << c.toolInput;
        EXPECT_EQ(details, c.details) << c.tool << " " << c.toolInput;
    }
    // Long texts are cut to 500 characters without any mark: 600 letters go in and 500 come out,
    // while the one-letter replacement is untouched.
    const auto longEdit = Claude::readToolInput(
        {{"file_path", "/f"}, {"old_string", std::string(600, 'o')}, {"new_string", "n"}});
    EXPECT_EQ(Claude::buildPermissionDetails("Edit", longEdit).second, "/f\n\n-" + std::string(500, 'o') + "\n+n");
}

TEST(BrontelClaudePermissions, TheAlwaysChoiceComesFromTheFirstQualifyingSuggestion) {
    // The list goes through the real reader, so these cases also depend on the strict parsing of
    // suggestions.
    const auto suggestions = [](const std::string& list) {
        return readInput(R"({"permission_suggestions":)" + list + "}").permissionSuggestions;
    };
    // The "always" choice sits at index 1 of the payload; at() throws if the list is ever shorter
    // than that.
    const auto secondChoice = [](const std::optional<std::vector<Claude::PermissionSuggestion>>& s) {
        return Claude::permissionPayloadSuggestions(s, "Bash", std::nullopt).at(1);
    };
    // Without any suggestion the choice still exists and falls back to set mode for the tool.
    EXPECT_EQ(json::compact(secondChoice(std::nullopt)),
              R"({"behavior":"always","label":"Always allow Bash","setMode":true,"tool":"Bash"})");
    EXPECT_EQ(secondChoice(suggestions(R"([{"type":"setMode","mode":"acceptEdits"}])")).at("label"),
              "Allow all Bash this session");
    // The earlier suggestion decides, so the rules win over the later setMode. The behavior
    // "Allow" matches despite its capital.
    const auto rulesFirst = secondChoice(suggestions(
        R"([{"behavior":"Allow","rules":[{"ruleContent":"//a/b/c/**"}]},{"type":"setMode"}])"));
    EXPECT_EQ(rulesFirst.at("label"), "Always allow in \u2026/c/**");
    // The compact form escapes every slash, which is why the expected text has "\/" where the rule
    // has "/".
    EXPECT_EQ(json::compact(rulesFirst.at("rules")), R"([{"ruleContent":"\/\/a\/b\/c\/**"}])");
    EXPECT_EQ(Claude::permissionRuleTarget(std::vector<Claude::RuleMap> {{{"ruleContent", "//"}}}), "/");
    // Where only the end is shown, the label says it was cut.
    for (const auto& [rule, target] : std::vector<std::pair<std::string, std::string>> {
             {"src/**", "src/**"},
             {"/src/**", "/src/**"},
             {"npm run build -- --out=dist/web/assets:*", "\u2026/web/assets:*"},
             {"curl -s https://example.com/api/v1/items:*", "\u2026/v1/items:*"}}) {
        // Up to two path parts are shown whole. Of a longer rule the last two parts remain:
        // splitting the npm rule at its slashes leaves "web" and "assets:*", which gives
        // "web/assets:*" behind the ellipsis.
        EXPECT_EQ(Claude::permissionRuleTarget(std::vector<Claude::RuleMap> {{{"ruleContent", rule}}}), target) << rule;
    }
    EXPECT_EQ(Claude::permissionRuleTarget(std::vector<Claude::RuleMap> {{{"ruleContent", "npm test:*"}}}), "npm test:*");
    // An empty ruleContent counts as absent, and the "value" member is used instead.
    EXPECT_EQ(Claude::permissionRuleTarget(std::vector<Claude::RuleMap> {{{"ruleContent", ""}, {"value", "v"}}}), "v");
    // The order of the four choices is part of the contract: yes, always, bypass, deny.
    const auto all = Claude::permissionPayloadSuggestions(std::nullopt, "Bash", std::nullopt);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].at("label"), "Yes");
    EXPECT_EQ(all[2].at("behavior"), "bypass-perms");
    EXPECT_EQ(all[3].at("behavior"), "deny");
}

}  // namespace
}  // namespace brontel::test
