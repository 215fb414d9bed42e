/*
 * Handles one Claude Code hook event from reading stdin to the decision it emits. run parses the
 * input and dispatches on the event name; the handlers relay a question or a permission request to
 * the application, wait, and turn the reply into decision JSON. A handler that emits nothing
 * leaves the matter to the terminal interface. Two events work together for AskUserQuestion: the
 * PreToolUse handler puts the answers into the tool input, and the permission handler later
 * approves because it finds them there.
 */
#include "brontel/ClaudeHandler.h"

#include "brontel/ClaudePermissions.h"
#include "brontel/ClaudeTranscript.h"
#include "brontel/Log.h"
#include "brontel/Text.h"

namespace brontel::Claude {
namespace {

using json::Json;

// Sends one request of this session, with its title, to the application.
RelayReply relay(HookContext& context, const HookInput& input, const std::string& status, const std::string& summary,
                 const std::string& fullMessage) {
    // A session without a title is sent with an empty one.
    const std::string title = getSessionTitle(context.paths.home, input.sessionId, input.cwd).value_or("");
    return context.relay->sendToVelmorandineAndWait(buildRelayRequest(Agent::ClaudeCode, status, input.sessionId,
                                                                      input.cwd, summary, fullMessage, title,
                                                                      std::nullopt));
}

// Gives questions and plan reviews the same message form, with the optional plan text as its
// context.
std::string questionsJsonText(const std::vector<ElicitationQuestion>& questions, const std::optional<std::string>& context) {
    return json::compact(toJson(ElicitationData {questions, context}));
}

}  // namespace

std::string preToolUseDecisionJson(PreToolUseDecision decision, const std::optional<Json>& updatedInput) {
    Json output = {{"hookEventName", "PreToolUse"},
                   {"permissionDecision", decision == PreToolUseDecision::Allow ? "allow" : "ask"}};
    // Changed input goes out only with Allow; with Ask it is dropped even when the caller gives
    // one.
    if (decision == PreToolUseDecision::Allow && updatedInput) output["updatedInput"] = *updatedInput;
    return json::compact({{"hookSpecificOutput", output}});
}

// Expects an object such as {"answers": [["Approve"]]}. Anything else, a bare word included,
// denies without a message, so a plan is never approved by a reply that can't be read.
PermissionResponse resolveExitPlanModeResponse(const std::string& reply) {
    const auto parsed = json::parse(text::trim(reply));
    if (!parsed || !parsed->is_object()) return PermissionResponse::deny();
    const auto answers = parsed->find("answers");
    if (answers == parsed->end()) return PermissionResponse::deny();
    const auto lists = json::listOfStringLists(*answers);
    // Both the outer list and its first list must have an entry before [0][0] may be read.
    if (!lists || lists->empty() || (*lists)[0].empty()) return PermissionResponse::deny();
    const std::string& first = (*lists)[0][0];
    const std::string word = text::lowerForMatch(first);
    // The plan card writes its option labels "Approve" and "Reject".
    if (word == "allow" || word == "approve") return PermissionResponse::allow();
    if (word == "deny" || word == "reject") return PermissionResponse::deny();
    // Free text becomes the reason for the denial: [["Add tests"]] denies with "Add tests".
    return PermissionResponse::deny(first);
}

int handleStopEvent(HookContext& context, const HookInput& input) {
    std::string finalMessage;
    // The message in the event is preferred; the transcript is read only when that one is absent
    // or empty. If neither gives a text, the turn is still relayed with an empty message.
    if (input.lastAssistantMessage && !input.lastAssistantMessage->empty()) {
        finalMessage = *input.lastAssistantMessage;
    } else if (input.transcriptPath) {
        finalMessage = extractLastAssistantMessage(*input.transcriptPath).value_or("");
    }
    const std::string title = getSessionTitle(context.paths.home, input.sessionId, input.cwd).value_or("");
    return relayFinishedTurn(context, Agent::ClaudeCode, input.sessionId, input.cwd, title, finalMessage);
}

int handlePreAskUserQuestionToolUseEvent(HookContext& context, const HookInput& input) {
    // PreToolUse events of other tools end here without output, which leaves them undecided.
    if (input.toolName != "AskUserQuestion" || !input.toolInput) return 0;
    const auto questions = input.toolInput->elicitationQuestions();
    if (!questions || questions->empty()) return 0;
    std::optional<std::string> planContext;
    // Only in plan mode is the plan looked up and shown beside the questions.
    if (input.permissionMode == "plan") {
        planContext = findMostRecentPlanContent(context.paths.home, input.cwd, input.transcriptPath, false, context.now());
        if (planContext) {
            log("PreToolUse AskUserQuestion: found plan context (" + std::to_string(text::charCount(*planContext)) +
                " chars)");
        }
    }
    const std::string message = questionsJsonText(*questions, planContext);
    log("PreToolUse AskUserQuestion: " + std::to_string(questions->size()) + " question(s)");
    const RelayReply reply = relay(context, input, "question", questions->front().question, message);
    // An interrupted wait emits nothing, while a reply without text emits "ask", so the question
    // appears in the terminal.
    if (reply.interrupted()) return 0;
    if (!reply.hasText()) {
        context.emit(preToolUseDecisionJson(PreToolUseDecision::Ask, std::nullopt));
        return 0;
    }
    // Maps question text to answer text. The answers [["A","B"],["C"]] to Q1 and Q2 give {"Q1":
    // "A, B", "Q2": "C"}.
    Json answerMap = Json::object();
    const auto parsed = json::parse(reply.text);
    std::optional<std::vector<std::vector<std::string>>> lists;
    if (parsed && parsed->is_object()) {
        if (const auto answers = parsed->find("answers"); answers != parsed->end()) lists = json::listOfStringLists(*answers);
    }
    if (lists) {
        // Stops at the shorter of the two lists: surplus answers are ignored, and questions
        // without an answer get no entry.
        for (std::size_t i = 0; i < questions->size() && i < lists->size(); ++i) {
            answerMap[(*questions)[i].question] = text::join((*lists)[i], ", ");
        }
    } else {
        // A reply without readable answer lists is taken as plain text and answers the first
        // question.
        answerMap[questions->front().question] = text::trimLineBreaks(reply.text);
    }
    Json updatedInput = {{"answers", answerMap}};
    // The questions go back beside the answers because updatedInput stands for the tool's whole
    // input. The context is left out here, so the plan text doesn't enter the tool input.
    updatedInput["questions"] = toJson(ElicitationData {*questions, std::nullopt})["questions"];
    context.emit(preToolUseDecisionJson(PreToolUseDecision::Allow, updatedInput));
    return 0;
}

int handleAskUserQuestionPermission(HookContext& context, const HookInput& input) {
    // Non-empty answers show that the questions were already answered, so asking for permission
    // would only ask the user again.
    if (input.toolInput && input.toolInput->answers && !input.toolInput->answers->empty()) {
        log("AskUserQuestion: auto-approving (answers already provided by PreToolUse hook)");
        context.emit(permissionDecisionJson(PermissionResponse::allow()));
        return 0;
    }
    log("Letting AskUserQuestion pass through to TUI (no answers)");
    return 0;
}

int handleExitPlanModePermission(HookContext& context, const HookInput& input) {
    log("ExitPlanMode: looking for plan content");
    // A missing plan doesn't stop the review; the question is then sent without context.
    const auto plan = findMostRecentPlanContent(context.paths.home, input.cwd, input.transcriptPath, true, context.now());
    // The labels matter beyond display: resolveExitPlanModeResponse compares the chosen one with
    // "approve" and "reject".
    const ElicitationQuestion question {
        "Approve this implementation plan?",
        "Plan",
        {{"Approve", "Start implementing the plan"}, {"Reject", "Go back and revise the plan"}},
        false,
    };
    if (plan) {
        log("ExitPlanMode: found plan (" + std::to_string(text::charCount(*plan)) + " chars)");
    } else {
        log("ExitPlanMode: no plan file found");
    }
    const std::string message = questionsJsonText({question}, plan);
    const RelayReply reply = relay(context, input, "question", "Review implementation plan", message);
    if (reply.interrupted()) return 0;
    if (reply.hasText()) {
        context.emit(permissionDecisionJson(resolveExitPlanModeResponse(reply.text)));
    } else {
        log("ExitPlanMode: no response, yielding to TUI");
    }
    return 0;
}

// Tries the cheapest source of a decision first: the bypass marker, then the remembered rules, and
// only then the user. The first two answer without contacting the application.
int handlePermissionRequestEvent(HookContext& context, const HookInput& input) {
    const Markers markers = context.markers();
    if (markers.hasBypass(input.sessionId)) {
        log("Bypass-perms mode active for session=" + input.sessionId + ", auto-allowing " + input.toolName);
        context.emit(permissionDecisionJson(PermissionResponse::allow()));
        return 0;
    }
    // The optional itself says whether a rule matched; the target inside it may be empty when the
    // rule was "*".
    if (const auto target = matchRememberedRules(markers, input.sessionId, input.toolName, input.toolInput)) {
        log("Auto-accept matched for " + input.toolName + " target=" + text::shortSummary(*target) +
            " session=" + input.sessionId);
        context.emit(permissionDecisionJson(PermissionResponse::allow()));
        return 0;
    }
    const auto [summary, details] = buildPermissionDetails(input.toolName, input.toolInput);
    std::optional<std::string> assistantContext;
    // The last assistant message goes along as context, so the user can see what led to the
    // request.
    if (input.transcriptPath) assistantContext = extractLastAssistantMessage(*input.transcriptPath);
    const std::optional<std::string> filePath = input.toolInput ? input.toolInput->filePath : std::nullopt;
    const std::string message =
        permissionMessage(input.toolName, summary, details,
                          permissionPayloadSuggestions(input.permissionSuggestions, input.toolName, filePath),
                          assistantContext);
    const RelayReply reply = relay(context, input, "permission", summary, message);
    if (reply.interrupted()) return 0;
    if (reply.hasText()) {
        // Does more than translate the reply: "always" stores rules and "bypass" creates the
        // marker, both before the decision is emitted.
        context.emit(permissionDecisionJson(resolvePermissionDecisionFromResponse(
            reply.text, markers, input.sessionId, input.toolName, input.permissionSuggestions, input.cwd)));
    } else {
        log("Permission dismissed, yielding to TUI for session=" + input.sessionId);
    }
    return 0;
}

int run(HookContext& context) {
    log("Hook started (claude)");
    const auto bytes = readAndLogStdin(context);
    const auto input = bytes ? HookInput::read(*bytes, context.unixTime()) : std::nullopt;
    // The code below dereferences `input` without a check, so this call has to return a status
    // whenever parsing gave nothing.
    if (const auto status = exitBeforeDispatch(context, input)) return *status;

    const std::string event = input->hookEventName.value_or("");
    if (event == "Notification") {
        log("Notification type: " + input->notificationType.value_or("nil") + ", skipping");
        return 0;
    }
    if (event == "PreToolUse") return handlePreAskUserQuestionToolUseEvent(context, *input);
    // The two special tools must be picked out before the general handler, whose bypass and
    // remembered rules would otherwise approve them without their own treatment.
    if (event == "PermissionRequest") {
        if (input->toolName == "AskUserQuestion") return handleAskUserQuestionPermission(context, *input);
        if (input->toolName == "ExitPlanMode") return handleExitPlanModePermission(context, *input);
        return handlePermissionRequestEvent(context, *input);
    }
    // A new prompt emits no decision; the session's agent is only dismissed through the relay.
    if (event == "UserPromptSubmit") {
        context.relay->dismissAgent(input->sessionId);
        return 0;
    }
    // An event without a name arrives here as "" and is also treated as a finished turn, after the
    // log line.
    if (event != "Stop") log("Unknown event, defaulting to Stop handler");
    return handleStopEvent(context, *input);
}

}  // namespace brontel::Claude
