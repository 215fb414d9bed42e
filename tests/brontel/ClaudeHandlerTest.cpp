/*
 * Checks what the Claude hook handler prints, logs and relays for different events. Each test
 * feeds event JSON to a ClaudeRun, which calls the handler in this process with a sandbox, a
 * scripted relay and a fixed clock. Replies, marker files and transcripts have to be in place
 * before run(), because the handler has finished by the time it returns. The tests then compare
 * the output text and look at the recorded requests and log lines. Empty output means that the
 * hook made no decision.
 */
#include "BrontelTestSupport.h"

#include "brontel/ClaudeHandler.h"
#include "brontel/Markers.h"

#include <gtest/gtest.h>

namespace brontel::test {
namespace {

// Outputs are compared as whole strings, so expected JSON must be compact, with its keys in
// alphabetical order.
constexpr const char* kAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})";
constexpr const char* kAsk = R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"ask"}})";

// Adds the handler call to the in-process run. The status starts at -1, which differs from both
// exit codes the tests expect, 0 and 1.
struct ClaudeRun : InProcessRun {
    int status = -1;
    std::string output;

    void run(const std::string& event) {
        // The context is local to this call, so the output is copied out before it goes away. The
        // relay, log lines and sandbox files stay in the run for later checks.
        HookContext context = InProcessRun::context(event);
        status = Claude::run(context);
        output = context.output;
    }
    // Resolves the agent folder from the sandbox's variables, as context() does, so markers
    // written here are found by the handler. It leaves out extraEnv: a test that moved the runtime
    // folder that way would write its markers elsewhere.
    Markers markers() { return Markers(sandbox.paths().agentFolder); }
};

// Events that end with status 0, no output and no relay request. Since these results look the same
// for every case, the expected log line shows which road was taken.
TEST(BrontelClaudeHandler, SilentRoads) {
    struct Case {
        std::string event;
        std::string logLine;
        // Whether the event should also dismiss the agent; in this table only the submitted prompt
        // does.
        bool dismisses;
    };
    // The stop_hook_active flag ends a non-stop event early, even one that names the question
    // tool. An event without a name counts as non-stop there, although it carries a message. Empty
    // questions, an empty final message and empty answers each end silently too.
    const std::vector<Case> cases = {
        {fixture("claude/notification.json"), "Notification type: permission_prompt, skipping", false},
        {fixture("claude/prompt-submit.json"), "Event: UserPromptSubmit session=c0ffee-1", true},
        {R"({"hook_event_name":"PreToolUse","stop_hook_active":true,"tool_name":"AskUserQuestion"})",
         "Non-stop event with stop_hook_active=true, skipping", false},
        {R"({"stop_hook_active":true,"last_assistant_message":"x"})", "Non-stop event with stop_hook_active=true, skipping",
         false},
        {R"({"hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"ls"}})", "Event: PreToolUse", false},
        {R"({"hook_event_name":"PreToolUse","tool_name":"AskUserQuestion","tool_input":{"questions":[]}})",
         "Event: PreToolUse", false},
        {fixture("claude/unknown.json"), "Unknown event, defaulting to Stop handler", false},
        {R"({"hook_event_name":"Stop","last_assistant_message":""})", "Stop: finalMessage (0 chars): ", false},
        {R"({"hook_event_name":"PermissionRequest","tool_name":"AskUserQuestion","tool_input":{"answers":{}}})",
         "Letting AskUserQuestion pass through to TUI (no answers)", false},
    };
    for (const Case& c : cases) {
        // A new run per case keeps log lines and dismissals of one case from satisfying the next.
        ClaudeRun run;
        run.run(c.event);
        EXPECT_EQ(run.status, 0) << c.event;
        EXPECT_EQ(run.output, "") << c.event;
        EXPECT_TRUE(run.relay.requests.empty()) << c.event;
        EXPECT_EQ(run.relay.dismissed.size(), c.dismisses ? 1u : 0u) << c.event;
        EXPECT_TRUE(run.logged(c.logLine)) << c.event;
    }
}

TEST(BrontelClaudeHandler, MalformedEventEndsWithStatusOne) {
    // Two of these are not valid JSON, the empty text and the cut-off object. The array and the
    // string are valid but not objects, and they must fail in the same way.
    for (const char* event : {"", "[]", "{\"session_id\":", "\"text\""}) {
        ClaudeRun run;
        run.run(event);
        EXPECT_EQ(run.status, 1) << event;
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(run.logged("Failed to decode JSON"));
    }
}

TEST(BrontelClaudeHandler, DisabledSessionOrFolderStaysSilent) {
    ClaudeRun run;
    // The marker file is empty: its name alone switches the session off.
    writeText(run.sandbox.paths().agentFolder / "disabled-c0ffee-1", "");
    run.run(fixture("claude/permission-bash.json"));
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.relay.requests.empty());

    ClaudeRun byFolder;
    // The folder marker carries the MD5 of the path in hex, which has no slashes and so fits in
    // one file name.
    writeText(byFolder.sandbox.paths().agentFolder / ("disabled-" + md5Hex("/srv/projects/demo")), "");
    byFolder.run(fixture("claude/stop.json"));
    EXPECT_EQ(byFolder.output, "");
    EXPECT_TRUE(byFolder.relay.requests.empty());
}

TEST(BrontelClaudeHandler, StopRelaysTheFinalMessageAndBlocksWithTheReply) {
    ClaudeRun run;
    // A lone newline counts as a real reply and must reach the block reason untrimmed, whereas the
    // empty reply further down gives no output.
    run.relay.answer("\n");
    run.run(fixture("claude/stop.json"));
    ASSERT_EQ(run.relay.requests.size(), 1u);
    const RelayRequest& request = run.relay.requests[0];
    EXPECT_EQ(request.agent, Agent::ClaudeCode);
    EXPECT_EQ(request.status, "completed");
    EXPECT_EQ(request.summary, "Task complete");
    EXPECT_EQ(request.fullMessage, "Done: the tests pass.");
    EXPECT_EQ(request.fileKey, "stop");
    EXPECT_EQ(request.projectName, "demo");
    EXPECT_EQ(run.output, R"({"decision":"block","reason":"\n"})");

    // Two ways to get no text: an empty answer, and no queued reply at all, for which the fake
    // relay returns a default-constructed one.
    for (auto answer : {std::optional<std::string>(""), std::optional<std::string>()}) {
        ClaudeRun silent;
        if (answer) silent.relay.answer(*answer);
        silent.run(fixture("claude/stop.json"));
        EXPECT_EQ(silent.output, "");
    }
}

TEST(BrontelClaudeHandler, StopReadsTheTranscriptWhenTheEventHasNoMessage) {
    ClaudeRun run;
    const fs::path transcript = run.sandbox.root.path() / "t.jsonl";
    // A transcript holds one JSON object per line; here the message content is a list of typed
    // parts.
    writeText(transcript, "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"From transcript\"}]}}\n");
    // The event has no last_assistant_message, so the text can only come from the transcript. The
    // path is pasted into the JSON unescaped, which works while it has no quotes or backslashes.
    run.run(R"({"session_id":"s","hook_event_name":"Stop","transcript_path":")" + transcript.string() + R"("})");
    ASSERT_EQ(run.relay.requests.size(), 1u);
    EXPECT_EQ(run.relay.requests[0].fullMessage, "From transcript");
}

TEST(BrontelClaudeHandler, QuestionRoadRelaysAndAnswersWithUpdatedInput) {
    ClaudeRun run;
    // Rows match questions by position. The first row's two labels are joined as "SQLite,
    // Postgres", although that question is not multiSelect, the second row answers "Add tests?",
    // and the third has no question and is dropped.
    run.relay.answer(R"({"answers":[["SQLite","Postgres"],["Yes"],["surplus"]]})");
    run.run(fixture("claude/question.json"));
    ASSERT_EQ(run.relay.requests.size(), 1u);
    EXPECT_EQ(run.relay.requests[0].status, "question");
    EXPECT_EQ(run.relay.requests[0].summary, "Which database?");
    // A question sets no file key, unlike a final message, which uses "stop".
    EXPECT_FALSE(run.relay.requests[0].fileKey.has_value());
    EXPECT_EQ(run.relay.requests[0].fullMessage,
              R"({"questions":[{"header":"DB","multiSelect":false,"options":[{"description":"A file","label":"SQLite"},{"label":"Postgres"}],"question":"Which database?"},{"options":[{"label":"Yes"},{"label":"No"}],"question":"Add tests?"}]})");
    EXPECT_EQ(run.output,
              R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Add tests?":"Yes","Which database?":"SQLite, Postgres"},"questions":[{"header":"DB","multiSelect":false,"options":[{"description":"A file","label":"SQLite"},{"label":"Postgres"}],"question":"Which database?"},{"options":[{"label":"Yes"},{"label":"No"}],"question":"Add tests?"}]}}})");
}

TEST(BrontelClaudeHandler, QuestionRoadPlainTextTimeOutAndSingleQuestion) {
    ClaudeRun plain;
    // Text that is not JSON loses its trailing newline and answers the first question only; the
    // second gets no entry.
    plain.relay.answer("Use Postgres\n");
    plain.run(fixture("claude/question.json"));
    const auto output = json::parse(plain.output);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(json::compact(output->at("hookSpecificOutput").at("updatedInput").at("answers")),
              R"({"Which database?":"Use Postgres"})");

    ClaudeRun timeout;
    // Without an answer a question still produces output: it returns "ask", where a stop or
    // permission event would print nothing.
    timeout.relay.timeOut();
    timeout.run(fixture("claude/question.json"));
    EXPECT_EQ(timeout.output, kAsk);

    ClaudeRun single;
    single.relay.answer(R"({"answers":[["B"]]})");
    // Here the question sits directly in tool_input. The handler wraps it into a one-element
    // questions array, and the updated input has that shape as well.
    single.run(R"({"hook_event_name":"PreToolUse","tool_name":"AskUserQuestion","tool_input":{"question":"Pick","options":[{"label":"A"},{"label":"B"}],"multiSelect":true}})");
    EXPECT_EQ(single.output,
              R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Pick":"B"},"questions":[{"multiSelect":true,"options":[{"label":"A"},{"label":"B"}],"question":"Pick"}]}}})");
}

TEST(BrontelClaudeHandler, QuestionInPlanModeCarriesThePlanAsContext) {
    ClaudeRun run;
    const fs::path plans = run.sandbox.home / ".claude" / "plans";
    const fs::path transcript = run.sandbox.root.path() / "t.jsonl";
    // The slug names the plan file: "plan-a" leads to .claude/plans/plan-a.md under the sandbox's
    // home.
    writeText(transcript, "{\"slug\":\"plan-a\"}\n");
    writeText(plans / "plan-a.md", "The plan");
    // Puts the plan two seconds before the fixed time the handler sees. This must follow
    // writeText, since writing stamps the file with the real clock.
    setModificationTime(plans / "plan-a.md", kFixedUnixTime - 2);
    run.relay.timeOut();
    run.run(R"({"hook_event_name":"PreToolUse","permission_mode":"plan","tool_name":"AskUserQuestion","transcript_path":")" +
            transcript.string() + R"(","tool_input":{"question":"Go?"}})");
    ASSERT_EQ(run.relay.requests.size(), 1u);
    // A question without options is relayed with an empty options list rather than without the
    // field.
    EXPECT_EQ(run.relay.requests[0].fullMessage, R"({"context":"The plan","questions":[{"options":[],"question":"Go?"}]})");
    EXPECT_TRUE(run.logged("PreToolUse AskUserQuestion: found plan context (8 chars)"));
}

// A question that already has answers is allowed without asking the relay, while the empty answers
// object in SilentRoads passes through with no output.
TEST(BrontelClaudeHandler, PreAnsweredQuestionIsApproved) {
    ClaudeRun run;
    run.run(fixture("claude/question-answered.json"));
    EXPECT_EQ(run.output, kAllow);
    EXPECT_TRUE(run.relay.requests.empty());
}

// Maps each reply to a plan onto allow, deny or silence. "Approve" and "Allow" in the answers form
// approve, "Reject" and "deny" refuse without a message, and another label refuses with that label
// as the message, its letter case kept. The bare word "allow" is not in the answers form and
// refuses, as does an empty answers list. An empty reply or none prints nothing.
TEST(BrontelClaudeHandler, PlanReview) {
    struct Case {
        std::optional<std::string> reply;
        std::string output;
    };
    const std::string deny = R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":""},"hookEventName":"PermissionRequest"}})";
    const std::vector<Case> cases = {
        {R"({"answers":[["Approve"]]})", kAllow},  // the plan card's own label approves
        {R"( {"answers":[["Allow"]]} )", kAllow},
        {R"({"answers":[["Reject"]]})", deny},
        {R"({"answers":[["deny"]]})", deny},
        {R"({"answers":[["Make it Smaller"]]})",
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Make it Smaller"},"hookEventName":"PermissionRequest"}})"},
        {"allow", deny},
        {R"({"answers":[]})", deny},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        ClaudeRun run;
        // Without a value nothing is queued, so the relay gives its default reply.
        if (c.reply) run.relay.answer(*c.reply);
        run.run(fixture("claude/plan.json"));
        EXPECT_EQ(run.output, c.output) << c.reply.value_or("(timeout)");
        // The plan is relayed in every case, even when the output stays empty.
        ASSERT_EQ(run.relay.requests.size(), 1u);
        EXPECT_EQ(run.relay.requests[0].summary, "Review implementation plan");
        EXPECT_EQ(run.relay.requests[0].fullMessage,
                  R"({"questions":[{"header":"Plan","multiSelect":false,"options":[{"description":"Start implementing the plan","label":"Approve"},{"description":"Go back and revise the plan","label":"Reject"}],"question":"Approve this implementation plan?"}]})");
    }
}

TEST(BrontelClaudeHandler, PermissionRelaysTheRequestAndResolvesTheReply) {
    ClaudeRun run;
    // A reply that is free text refuses the command and hands the text back as the message.
    run.relay.answer("Please run the unit tests only");
    run.run(fixture("claude/permission-bash.json"));
    ASSERT_EQ(run.relay.requests.size(), 1u);
    const RelayRequest& request = run.relay.requests[0];
    EXPECT_EQ(request.status, "permission");
    EXPECT_EQ(request.summary, "Run command?");
    // Fixes the order of the suggestions as well as their content. The rule offered for "npm test
    // --watch" is "npm test:*", so it covers the command's first two words and leaves out the
    // option.
    EXPECT_EQ(request.fullMessage,
              R"({"details":"npm test --watch","suggestions":[{"behavior":"allow","label":"Yes","tool":"Bash"},{"behavior":"always","label":"Always allow in npm test:*","rules":[{"ruleContent":"npm test:*","toolName":"Bash"}],"tool":"Bash"},{"behavior":"bypass-perms","label":"Bypass permissions for this session","tool":"Bash"},{"behavior":"deny","label":"No","tool":"Bash"}],"summary":"Run command?","toolName":"Bash"})");
    EXPECT_EQ(run.output,
              R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Please run the unit tests only"},"hookEventName":"PermissionRequest"}})");

    ClaudeRun dismissed;
    // An empty reply is a dismissal: nothing is printed and the decision goes back to the
    // terminal.
    dismissed.relay.answer("");
    dismissed.run(fixture("claude/permission-bash.json"));
    EXPECT_EQ(dismissed.output, "");
    EXPECT_TRUE(dismissed.logged("Permission dismissed, yielding to TUI for session=c0ffee-1"));
}

TEST(BrontelClaudeHandler, PermissionCarriesTranscriptContextAndSessionTitle) {
    ClaudeRun run;
    const fs::path transcript = run.sandbox.root.path() / "t.jsonl";
    // Content may also be a plain string, unlike the list of parts in the stop test.
    writeText(transcript, "{\"type\":\"assistant\",\"message\":{\"content\":\"I will run the tests.\"}}\n");
    // The title is looked up by folder and session: /srv/p becomes -srv-p with its slashes turned
    // into dashes, and session s9 gives the file name s9.jsonl.
    writeText(run.sandbox.home / ".claude" / "projects" / "-srv-p" / "s9.jsonl",
              "{\"type\":\"custom-title\",\"customTitle\":\"Test run\"}\n");
    run.relay.timeOut();
    run.run(R"({"session_id":"s9","cwd":"/srv/p","hook_event_name":"PermissionRequest","tool_name":"Read","transcript_path":")" +
            transcript.string() + R"(","last_assistant_message":"not this","tool_input":{"file_path":"/srv/p/a"}})");
    ASSERT_EQ(run.relay.requests.size(), 1u);
    EXPECT_EQ(run.relay.requests[0].title, "Test run");
    const auto message = json::parse(run.relay.requests[0].fullMessage);
    // The context comes from the transcript even though the event has a last_assistant_message of
    // its own.
    EXPECT_EQ(message->at("context"), "I will run the tests.");
    EXPECT_EQ(run.output, "");
}

TEST(BrontelClaudeHandler, BypassMarkerAndRememberedRulesAllowAtOnce) {
    ClaudeRun bypass;
    bypass.markers().createBypass("c0ffee-1");
    bypass.run(fixture("claude/permission-bash.json"));
    EXPECT_EQ(bypass.output, kAllow);
    EXPECT_TRUE(bypass.relay.requests.empty());
    EXPECT_TRUE(bypass.logged("Bypass-perms mode active for session=c0ffee-1, auto-allowing Bash"));

    ClaudeRun remembered;
    // Rules are kept per session and tool, one file for each pair. "npm test" is a prefix of the
    // requested "npm test --watch", so the command is allowed.
    writeText(*remembered.markers().autoAcceptRulesFile("c0ffee-1", "Bash"), "npm test\n");
    remembered.run(fixture("claude/permission-bash.json"));
    EXPECT_EQ(remembered.output, kAllow);
    EXPECT_TRUE(remembered.relay.requests.empty());
    // The log shows only the command's first word, an ellipsis (the three escaped bytes are its
    // UTF-8 form) and the length: "npm test --watch" has 16 characters.
    EXPECT_TRUE(remembered.logged("Auto-accept matched for Bash target=npm\xE2\x80\xA6(16 chars) session=c0ffee-1"));

    // A chained command after the remembered prefix is asked again.
    ClaudeRun chained;
    writeText(*chained.markers().autoAcceptRulesFile("s", "Bash"), "npm test\n");
    chained.relay.timeOut();
    chained.run(R"({"session_id":"s","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"npm test && rm -rf ~"}})");
    EXPECT_EQ(chained.output, "");
    // Empty output would also fit a request that was skipped, so the count is what proves that the
    // relay was asked.
    EXPECT_EQ(chained.relay.requests.size(), 1u);

    // Question and plan requests take their own roads even in bypass mode.
    ClaudeRun plan;
    plan.markers().createBypass("c0ffee-1");
    plan.relay.timeOut();
    plan.run(fixture("claude/plan.json"));
    EXPECT_EQ(plan.relay.requests.size(), 1u);
}

TEST(BrontelClaudeHandler, AlwaysAnswerRemembersTheRuleForLaterRequests) {
    ClaudeRun run;
    // The handler writes a settings file into the project folder, so the project has to be a real
    // folder inside the sandbox.
    const fs::path project = run.sandbox.root.path() / "demo";
    fs::create_directories(project);
    std::string event = fixture("claude/permission-bash.json");
    // Swaps the first mention of the fixture's folder for the sandbox one. If the text were not
    // there, find would return npos and replace would throw.
    event.replace(event.find("/srv/projects/demo"), std::string("/srv/projects/demo").size(), project.string());
    run.relay.answer("always");
    run.run(event);
    EXPECT_EQ(run.output, kAllow);
    // The rule is stored in its "npm test:*" form with no newline after it.
    EXPECT_EQ(readText(*run.markers().autoAcceptRulesFile("c0ffee-1", "Bash")), "npm test:*");
    // The project settings hold the same rule with the tool's name around it. The expected text
    // contains a parenthesis followed by a quote, which would end a plain raw string, hence the j
    // delimiter.
    EXPECT_EQ(json::compact(json::parse(readText(project / ".claude" / "settings.local.json"))->at("permissions")),
              R"j({"allow":["Bash(npm test:*)"]})j");
}

}  // namespace
}  // namespace brontel::test
