#include "BrontelTestSupport.h"

#include "brontel/CodexHandler.h"
#include "brontel/GrokHandler.h"
#include "brontel/Markers.h"

#include <gtest/gtest.h>

namespace brontel::test {
namespace {

// Written out in full so that the exact form is pinned, including the empty message that
// accompanies an allow.
constexpr const char* kAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})";

// Any behavior other than "allow" becomes a denial. The text comes from the program's own encoder,
// so these expectations check which decision was made rather than how it is spelled.
std::string permissionDecision(const std::string& behavior, const std::string& message) {
    return permissionDecisionJson({behavior == "allow" ? PermissionBehavior::Allow : PermissionBehavior::Deny, message});
}

// Each call builds a new context but uses the same sandbox and relay, so markers and recorded
// requests add up while status and output describe the latest call. Answers and extra environment
// have to be set before the call.
struct AgentRun : InProcessRun {
    // Starts at a value the tests do not expect, so that a handler that was not run cannot pass
    // for a successful one.
    int status = -1;
    std::string output;

    void codex(const std::string& event) {
        // The qualified name is required: the new variable is already in scope in its own
        // initializer and would hide the inherited function.
        HookContext context = InProcessRun::context(event);
        status = Codex::run(context);
        output = context.output;
    }
    void grok(const std::string& event) {
        HookContext context = InProcessRun::context(event);
        status = Grok::run(context);
        output = context.output;
    }
    // Opens the same folder the handler uses, so a test can inspect a marker or place one
    // beforehand.
    Markers markers() { return Markers(sandbox.paths().agentFolder); }
};

// Codex

TEST(BrontelCodexHandler, SilentEvents) {
    struct Case {
        std::string event;
        std::string logLine;
        bool dismisses;
    };
    // Ignored events still end with status 0. Event names are compared exactly, so "stop" in lower
    // case is unknown to Codex. A permission request with stop_hook_active set is skipped too, and
    // a Stop without a message is logged but not relayed.
    const std::vector<Case> cases = {
        {"{}", "Unknown codex event nil, exiting", false},
        {fixture("codex/unknown.json"), "Unknown codex event Notification, exiting", false},
        {fixture("codex/session-start.json"), "SessionStart: source=startup, no-op", false},
        {fixture("codex/pre-tool-use.json"), "PreToolUse not yet handled for codex, passing through", false},
        {fixture("codex/prompt-submit.json"), "Event: UserPromptSubmit session=019a-codex", true},
        {R"({"hook_event_name":"PermissionRequest","stop_hook_active":true,"tool_name":"Bash"})",
         "Non-stop event with stop_hook_active=true, skipping", false},
        {R"({"hook_event_name":"stop","stop_hook_active":true,"last_assistant_message":"x"})",
         "Unknown codex event stop, exiting", false},
        {R"({"hook_event_name":"Stop"})", "Stop: finalMessage (0 chars): ", false},
    };
    for (const Case& c : cases) {
        AgentRun run;
        run.codex(c.event);
        EXPECT_EQ(run.status, 0) << c.event;
        EXPECT_EQ(run.output, "") << c.event;
        EXPECT_TRUE(run.relay.requests.empty()) << c.event;
        // Of these events, the submitted prompt is the one that dismisses: the user has gone on,
        // so open requests are out of date.
        EXPECT_EQ(run.relay.dismissed.size(), c.dismisses ? 1u : 0u) << c.event;
        EXPECT_TRUE(run.logged(c.logLine)) << c.event;
    }
    AgentRun empty;
    empty.codex("{}");
    EXPECT_TRUE(empty.logged("Event: nil session=codex_1700000000"));
    // Input that is not a JSON object gives status 1, in contrast to events that are merely
    // unknown.
    for (const char* bad : {"", "[]", "nope"}) {
        AgentRun run;
        run.codex(bad);
        EXPECT_EQ(run.status, 1) << bad;
    }
}

TEST(BrontelCodexHandler, StopRelaysAndBlocksWithTheReply) {
    AgentRun run;
    // The answer is prepared first because the handler waits for it inside the call.
    run.relay.answer("Now update the changelog");
    run.codex(fixture("codex/stop.json"));
    ASSERT_EQ(run.relay.requests.size(), 1u);
    EXPECT_EQ(run.relay.requests[0].agent, Agent::Codex);
    EXPECT_EQ(run.relay.requests[0].fileKey, "stop");
    EXPECT_EQ(run.relay.requests[0].fullMessage, "Build fixed.");
    EXPECT_EQ(run.relay.requests[0].title, "");
    // The reply goes back as the reason of a block decision, which keeps the agent from stopping
    // and gives it the text to work on.
    EXPECT_EQ(run.output, R"({"decision":"block","reason":"Now update the changelog"})");

    AgentRun empty;
    // An empty reply blocks nothing, so the agent is allowed to stop.
    empty.relay.answer("");
    empty.codex(fixture("codex/stop.json"));
    EXPECT_EQ(empty.output, "");
}

TEST(BrontelCodexHandler, PermissionDetailsPerTool) {
    struct Case {
        std::string tool;
        std::string toolInput;
        std::string summary;
        std::string details;
    };
    // A description replaces the standard summary, and the details then come from the command, the
    // url or finally the tool name. A command of the wrong type still counts as present, giving
    // empty details instead of that fallback. The query of web_search is not used.
    const std::vector<Case> cases = {
        {"Bash", R"({"command":"ls"})", "Run command?", "ls"},
        {"Bash", R"({"command":["ls"]})", "Run command?", ""},
        {"Bash", R"({"description":"List files"})", "List files", "Bash"},
        {"Bash", R"({"description":"Fetch","url":"https://x"})", "Fetch", "https://x"},
        {"apply_patch", R"({"path":"/a"})", "Apply patch?", "/a"},
        {"apply_patch", "null", "Apply patch?", "apply_patch"},
        {"web_search", R"({"query":"q"})", "Permission needed for web_search", "web_search"},
        {"fetch", R"({"url":"https://x"})", "Permission needed for fetch", "https://x"},
    };
    for (const Case& c : cases) {
        const auto input = Codex::ToolInputData::read(*json::parse(c.toolInput));
        const auto [summary, details] = Codex::buildPermissionDetails(c.tool, input);
        EXPECT_EQ(summary, c.summary) << c.tool << c.toolInput;
        EXPECT_EQ(details, c.details) << c.tool << c.toolInput;
    }
}

struct AnswerCase {
    std::string answer;
    std::string output;
    bool bypass;
};

// Supplies one set of answers for three tests. The plain denial, the denial with a message and the
// allow are passed in because their JSON form depends on the event being answered.
std::vector<AnswerCase> answerCases(const std::string& deny, const std::function<std::string(const std::string&)>& denyWith,
                                    const std::string& allow) {
    // Known words are trimmed and matched without regard to case, but free text is passed on
    // exactly as typed. Three blanks therefore arrive as three blanks, whereas the Claude resolver
    // trims them to an empty message.
    return {
        {"  ALLOW\n", allow, false},
        // The application's "always" allows; these agents remember nothing else.
        {"always", allow, false},
        {"Bypass", allow, true},
        {"deny", deny, false},
        {"Not now, Run The Linter First", denyWith("Not now, Run The Linter First"), false},
        {"   ", denyWith("   "), false},
        {"bypass-perms", denyWith("bypass-perms"), false},
    };
}

TEST(BrontelCodexHandler, AnswersBecomeDecisions) {
    const auto cases = answerCases(permissionDecision("deny", ""),
                                   [](const std::string& m) { return permissionDecision("deny", m); }, kAllow);
    for (const AnswerCase& c : cases) {
        AgentRun run;
        run.relay.answer(c.answer);
        run.codex(fixture("codex/permission-bash.json"));
        EXPECT_EQ(run.output, c.output) << c.answer;
        EXPECT_EQ(run.markers().hasBypass("019a-codex"), c.bypass) << c.answer;
        ASSERT_EQ(run.relay.requests.size(), 1u);
        // Only three choices are offered here; there is no "always" entry as in the payload for
        // Claude.
        EXPECT_EQ(run.relay.requests[0].fullMessage,
                  R"({"details":"cargo build --release","suggestions":[{"behavior":"allow","label":"Yes","tool":"Bash"},{"behavior":"bypass-perms","label":"Bypass permissions for this session","tool":"Bash"},{"behavior":"deny","label":"No","tool":"Bash"}],"summary":"Run command?","toolName":"Bash"})");
        if (c.bypass) {
            EXPECT_TRUE(run.logged("Bypass-perms mode enabled for codex session=019a-codex"));
            // The second call goes through the same AgentRun, so it meets the marker set by the
            // first and is allowed without asking.
            run.codex(fixture("codex/permission-bash.json"));
            EXPECT_EQ(run.relay.requests.size(), 1u);  // the next request is not relayed
            EXPECT_EQ(run.output, kAllow);
        }
    }
    // No answer means no output, which leaves the decision to the agent's own prompt in the
    // terminal.
    AgentRun dismissed;
    dismissed.relay.timeOut();
    dismissed.codex(fixture("codex/permission-bash.json"));
    EXPECT_EQ(dismissed.output, "");
    EXPECT_TRUE(dismissed.logged("Permission dismissed, yielding to TUI for session=019a-codex"));
}

// Grok

TEST(BrontelGrokHandler, InputPrecedenceOfKeysAndEnvironment) {
    // The environment fills in for a missing session id or workspace, but takes precedence for the
    // event name: "SessionStart" replaces the "Stop" of the JSON. The empty sessionId is a present
    // value and is not replaced.
    const Environment env = Environment::fromMap(
        {{"GROK_SESSION_ID", "env-s"}, {"GROK_WORKSPACE_ROOT", "/env/root"}, {"GROK_HOOK_EVENT", "SessionStart"}});
    auto input = Grok::HookInput::read(R"({"sessionId":"","hookEventName":"Stop","workspaceRoot":"/ws"})", env, 5);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->sessionId, "");
    EXPECT_EQ(input->cwd, "/ws");
    EXPECT_EQ(input->hookEventName, "SessionStart");
    // A numeric session id counts as missing, and without an environment the id is built from the
    // time, 5. The key hook_event_name is not recognised by Grok, so the event stays unset.
    input = Grok::HookInput::read(R"({"sessionId":7,"hook_event_name":"Stop"})", Environment::fromMap({}), 5);
    EXPECT_EQ(input->sessionId, "grok_5");
    EXPECT_EQ(input->cwd, "");
    EXPECT_FALSE(input->hookEventName.has_value());
    input = Grok::HookInput::read("{}", env, 5);
    EXPECT_EQ(input->sessionId, "env-s");
    EXPECT_EQ(input->cwd, "/env/root");
}

TEST(BrontelGrokHandler, EmptyInputWithEnvironmentIsAStopEvent) {
    AgentRun run;
    // With the event named by the environment, an empty standard input is acceptable; Codex gives
    // status 1 for the same input.
    run.extraEnv = {{"GROK_HOOK_EVENT", "Stop"}, {"GROK_SESSION_ID", "env-s"}, {"GROK_WORKSPACE_ROOT", "/w/proj"}};
    run.relay.timeOut();
    // The event says nothing about the folder "g1", so the history has to be found by the session
    // id one level further down.
    writeText(run.sandbox.home / ".grok" / "sessions" / "g1" / "env-s" / "chat_history.jsonl",
              "{\"type\":\"assistant\",\"content\":\"From history\"}\n");
    run.grok("");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.relay.requests.size(), 1u);
    EXPECT_EQ(run.relay.requests[0].sessionId, "env-s");
    EXPECT_EQ(run.relay.requests[0].cwd, "/w/proj");
    // The project name is the last part of the working directory.
    EXPECT_EQ(run.relay.requests[0].projectName, "proj");
    EXPECT_EQ(run.relay.requests[0].fullMessage, "From history");
}

TEST(BrontelGrokHandler, SilentEvents) {
    struct Case {
        std::string event;
        std::string logLine;
        bool dismisses;
    };
    // Grok accepts event names in both spellings, such as "user_prompt_submit", and a session end
    // dismisses requests just as a new prompt does. The reason "Interrupted" is compared in lower
    // case. The two permission modes that do not ask pass through without output, and a missing
    // tool name is logged as "unknown".
    const std::vector<Case> cases = {
        {R"({"hook_event_name":"Stop"})", "Unknown grok event nil, exiting", false},
        {fixture("grok/unknown.json"), "Unknown grok event Notification, exiting", false},
        {fixture("grok/post-tool-use.json"), "PostToolUse not yet handled for grok, passing through", false},
        {fixture("grok/session-end.json"), "Event: SessionEnd session=grok-s1", true},
        {R"({"hookEventName":"user_prompt_submit","sessionId":"g"})", "Event: user_prompt_submit", true},
        {R"({"hookEventName":"PreToolUse","stopHookActive":true})", "Non-stop event with stop_hook_active=true, skipping",
         false},
        {R"({"hookEventName":"Stop","reason":"Interrupted"})", "Stop reason=interrupted, skipping", false},
        {R"({"hookEventName":"PreToolUse","permissionMode":"dontAsk","toolName":"Bash"})",
         "permissionMode=dontAsk never asks, passing through Bash", false},
        {R"({"hookEventName":"PreToolUse","permissionMode":"bypassPermissions"})",
         "permissionMode=bypassPermissions never asks, passing through unknown", false},
    };
    for (const Case& c : cases) {
        AgentRun run;
        run.grok(c.event);
        EXPECT_EQ(run.status, 0) << c.event;
        EXPECT_EQ(run.output, "") << c.event;
        EXPECT_TRUE(run.relay.requests.empty()) << c.event;
        EXPECT_EQ(run.relay.dismissed.size(), c.dismisses ? 1u : 0u) << c.event;
        EXPECT_TRUE(run.logged(c.logLine)) << c.event;
    }
    AgentRun bad;
    bad.grok("[1]");
    EXPECT_EQ(bad.status, 1);
}

TEST(BrontelGrokHandler, StopRelaysTheMessageOfTheTurn) {
    AgentRun run;
    run.relay.answer("Ship it");
    run.grok(fixture("grok/stop.json"));
    ASSERT_EQ(run.relay.requests.size(), 1u);
    EXPECT_EQ(run.relay.requests[0].agent, Agent::Grok);
    EXPECT_EQ(run.relay.requests[0].fullMessage, "All checks pass.");
    EXPECT_EQ(run.relay.requests[0].fileKey, "stop");
    EXPECT_EQ(run.output, R"({"decision":"block","reason":"Ship it"})");
    // The message was there at the first attempt, so no waiting was needed.
    EXPECT_EQ(run.pauses, 0);

    AgentRun nothing;
    // A session without any history makes the handler pause twice before it gives up, and nothing
    // is relayed. The pauses are counted by the test run.
    nothing.grok(R"({"hookEventName":"stop","sessionId":"nobody"})");
    EXPECT_EQ(nothing.pauses, 2);
    EXPECT_TRUE(nothing.relay.requests.empty());
}

TEST(BrontelGrokHandler, PermissionDetailsPerTool) {
    struct Case {
        std::string tool;
        std::string toolInput;
        std::string summary;
        std::string details;
    };
    // Several tool names share one summary, as with search_replace and MultiEdit, but the spelling
    // must match: "bash" gets the general wording although "Shell" does not. An empty input falls
    // back to the tool name, while a command of the wrong type gives empty details.
    const std::vector<Case> cases = {
        {"run_terminal_command", R"({"command":"make"})", "Run command?", "make"},
        {"Shell", R"({"command":5})", "Run command?", ""},
        {"Write", R"({"description":"Write notes","path":"/n.md"})", "Write notes", "/n.md"},
        {"search_replace", R"({"path":"/a"})", "Edit file?", "/a"},
        {"MultiEdit", "{}", "Edit file?", "MultiEdit"},
        {"read_file", R"({"path":"/r"})", "Read file?", "/r"},
        {"Read", "{}", "Read file?", "Read"},
        {"bash", R"({"command":"x"})", "Permission needed for bash", "x"},
    };
    for (const Case& c : cases) {
        const auto input = Grok::ToolInputData::read(*json::parse(c.toolInput));
        const auto [summary, details] = Grok::buildPermissionDetails(c.tool, input);
        EXPECT_EQ(summary, c.summary) << c.tool << c.toolInput;
        EXPECT_EQ(details, c.details) << c.tool << c.toolInput;
    }
}

TEST(BrontelGrokHandler, PermissionRequestAnswers) {
    const auto cases = answerCases(permissionDecision("deny", ""),
                                   [](const std::string& m) { return permissionDecision("deny", m); }, kAllow);
    // The output has the same form as for Codex. A new run per answer keeps the bypass marker of
    // one case out of the others.
    for (const AnswerCase& c : cases) {
        AgentRun run;
        run.relay.answer(c.answer);
        run.grok(fixture("grok/permission.json"));
        EXPECT_EQ(run.output, c.output) << c.answer;
        EXPECT_EQ(run.markers().hasBypass("grok-s1"), c.bypass) << c.answer;
        if (c.bypass) {
            EXPECT_TRUE(run.logged("Bypass-perms mode enabled for grok session=grok-s1"));
        }
    }
}

TEST(BrontelGrokHandler, PreToolUseAnswersInItsOwnForm) {
    // This event has a flat form without hookSpecificOutput. A plain denial leaves the reason out
    // altogether, while free text, even if blank, is passed on as the reason.
    const auto cases = answerCases(R"({"decision":"deny"})",
                                   [](const std::string& m) { return json::compact({{"decision", "deny"}, {"reason", m}}); },
                                   R"({"decision":"allow"})");
    for (const AnswerCase& c : cases) {
        AgentRun run;
        run.relay.answer(c.answer);
        run.grok(fixture("grok/pre-tool-use.json"));
        EXPECT_EQ(run.output, c.output) << c.answer;
        ASSERT_EQ(run.relay.requests.size(), 1u);
        EXPECT_EQ(run.relay.requests[0].summary, "Write the notes");
        EXPECT_EQ(run.relay.requests[0].cwd, "/srv/projects/demo");
    }
    // The marker is set before any event, so both kinds are allowed without a request, each in its
    // own output form. The bypass thus belongs to the session and not to one type of event.
    AgentRun marker;
    marker.markers().createBypass("grok-s1");
    marker.grok(fixture("grok/pre-tool-use.json"));
    EXPECT_EQ(marker.output, R"({"decision":"allow"})");
    marker.grok(fixture("grok/permission.json"));
    EXPECT_EQ(marker.output, kAllow);
    EXPECT_TRUE(marker.relay.requests.empty());

    // The permission mode is compared with its case: "DontAsk" is not "dontAsk", so the request is
    // relayed. When it times out nothing is written, and the agent decides for itself.
    AgentRun capital;
    capital.relay.timeOut();
    capital.grok(R"({"hookEventName":"PreToolUse","permissionMode":"DontAsk","toolName":"Bash"})");
    EXPECT_EQ(capital.relay.requests.size(), 1u);
    EXPECT_EQ(capital.output, "");
}

}  // namespace
}  // namespace brontel::test
