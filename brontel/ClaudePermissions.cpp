/*
 * Builds what the user sees for a Claude Code permission request and carries out the answer. The
 * first half turns tool input and suggestions into summary, details and choices. The second half
 * resolves the reply: "always" stores rules twice, in a marker file for this session and tool,
 * which matchRememberedRules reads on later requests, and in the project's settings.local.json.
 * Both stores are read, merged and replaced as a whole while a folder lock object is held, so the
 * order of lock, read and write matters.
 */
#include "brontel/ClaudePermissions.h"

#include "brontel/AutoAcceptRules.h"
#include "brontel/Files.h"
#include "brontel/Log.h"
#include "brontel/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace brontel::Claude {
namespace {

using json::Json;

std::string changeListing(const std::string& text, const char* prefix) {
    // The cut to 500 characters comes before the split, so the added prefixes don't count towards
    // it. With "-", the text "a\nb" becomes "-a\n-b".
    std::vector<std::string> lines = text::split(text::prefixChars(text, 500), '\n');
    for (std::string& line : lines) line.insert(0, prefix);
    return text::join(lines, "\n");
}

// Used for log lines only; each item is shortened, so the output can't be read back as rules.
std::string printedList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& item : items) quoted.push_back("\"" + text::shortSummary(item) + "\"");
    return "[" + text::join(quoted, ", ") + "]";
}

bool hasSetModeSuggestion(const std::optional<std::vector<PermissionSuggestion>>& suggestions) {
    if (!suggestions) return false;
    for (const auto& suggestion : *suggestions) {
        if (suggestion.type == "setMode") return true;
    }
    return false;
}

// An empty array passes, so a settings file with an empty "allow" list can be extended.
bool isStringList(const Json& value) {
    if (!value.is_array()) return false;
    for (const Json& item : value) {
        if (!item.is_string()) return false;
    }
    return true;
}

// "permissions" absent or an object, and its "allow" absent or a list of strings.
bool hasExpectedShape(const Json& settings) {
    // A null counts as absent in both places, because persistAllowRules may replace it without
    // losing anything. Any other unexpected type makes that function leave the file alone.
    const auto permissions = settings.find("permissions");
    if (permissions == settings.end() || permissions->is_null()) return true;
    if (!permissions->is_object()) return false;
    const auto allow = permissions->find("allow");
    return allow == permissions->end() || allow->is_null() || isStringList(*allow);
}

mode_t currentUmask() {
    // The mask can be read only by setting it, so it is 0 for a moment and then put back. The
    // setting belongs to the whole process.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// Returns the question and the text below it. Tools known by name have their own question; others
// get the general one, with the first of file path, command and pattern that is present, else the
// tool name.
std::pair<std::string, std::string> buildPermissionDetails(const std::string& toolName,
                                                           const std::optional<ToolInputData>& toolInput) {
    const std::string fallback = "Permission needed for " + toolName;
    const ToolInputData empty;
    const ToolInputData& in = toolInput ? *toolInput : empty;
    const auto searchDetails = [&in] {
        if (!in.pattern) return std::string();
        return in.path ? *in.pattern + " in " + *in.path : *in.pattern;
    };
    if (toolName == "Bash") return {in.command ? "Run command?" : fallback, in.command.value_or("")};
    if (toolName == "Edit") {
        if (!in.filePath) return {fallback, ""};
        std::string details = *in.filePath;
        // The change is listed only when both texts are present; otherwise the details are just
        // the file path.
        if (in.oldString && in.newString) {
            details += "\n\n" + changeListing(*in.oldString, "-") + "\n" + changeListing(*in.newString, "+");
        }
        return {"Edit file?", details};
    }
    if (toolName == "Write") return {in.filePath ? "Write file?" : fallback, in.filePath.value_or("")};
    if (toolName == "Read") return {in.filePath ? "Read file?" : fallback, in.filePath.value_or("")};
    if (toolName == "Glob") return {"Search for files?", searchDetails()};
    if (toolName == "Grep") return {"Search file contents?", searchDetails()};
    if (toolName == "WebFetch") return {"Fetch URL?", in.url.value_or("")};
    if (toolName == "WebSearch") return {"Web search?", in.query.value_or("")};
    if (in.filePath) return {fallback, *in.filePath};
    if (in.command) return {fallback, *in.command};
    if (in.pattern) return {fallback, *in.pattern};
    return {fallback, toolName};
}

// Gives the short text for the button label from the first rule map that has something to show. It
// is for display and isn't used for matching.
std::optional<std::string> permissionRuleTarget(const std::optional<std::vector<RuleMap>>& rules) {
    if (!rules) return std::nullopt;
    const auto nonEmpty = [](const RuleMap& map, const char* key) -> std::optional<std::string> {
        const auto it = map.find(key);
        if (it == map.end() || it->second.empty()) return std::nullopt;
        return it->second;
    };
    for (const RuleMap& map : *rules) {
        if (auto content = nonEmpty(map, "ruleContent")) {
            std::string stripped = content->starts_with("//") ? content->substr(1) : *content;
            std::vector<std::string> pieces;
            for (std::string& piece : text::split(stripped, '/')) {
                if (!piece.empty()) pieces.push_back(std::move(piece));
            }
            // Content made only of slashes has no pieces: "//" is shown as "/".
            if (pieces.empty()) return stripped;
            if (pieces.size() == 1) return pieces[0];
            const std::string tail = pieces[pieces.size() - 2] + "/" + pieces.back();
            // Only the last two pieces are shown: the ellipsis says that more came before.
            if (pieces.size() > 2) return "\u2026/" + tail;
            // With exactly two pieces nothing was cut, so the leading "/" is restored if there was
            // one: "/src/a" stays "/src/a" and "src/a" stays "src/a".
            return stripped.front() == '/' ? "/" + tail : tail;
        }
        if (auto value = nonEmpty(map, "value")) return value;
        if (auto path = nonEmpty(map, "path")) return path;
        // Last resort for a map with none of the known keys filled: any value that isn't empty.
        for (const auto& [key, value] : map) {
            if (!value.empty()) return value;
        }
    }
    return std::nullopt;
}

// Builds the four choices in a fixed order. Only the second one depends on the suggestions.
Json permissionPayloadSuggestions(const std::optional<std::vector<PermissionSuggestion>>& suggestions,
                                  const std::string& toolName, const std::optional<std::string>& /*filePath*/) {
    Json always = {{"label", "Always allow " + toolName}, {"behavior", "always"}, {"tool", toolName}, {"setMode", true}};
    if (suggestions) {
        // The first suggestion that fits settles the "always" choice and ends the search; if none
        // fits, the default above remains.
        for (const PermissionSuggestion& suggestion : *suggestions) {
            if (suggestion.type == "setMode") {
                always = {{"label", "Allow all " + toolName + " this session"},
                          {"behavior", "always"},
                          {"tool", toolName},
                          {"setMode", true}};
                break;
            }
            if (suggestion.behavior && text::lowerForMatch(*suggestion.behavior) == "allow" && suggestion.rules &&
                !suggestion.rules->empty()) {
                const auto target = permissionRuleTarget(suggestion.rules);
                // The rules travel with the choice unshortened, while the label shows only their
                // short form, or a plain "Always allow" when there is nothing to show.
                always = {{"label", target ? "Always allow in " + *target : std::string("Always allow")},
                          {"behavior", "always"},
                          {"tool", toolName},
                          {"rules", *suggestion.rules}};
                break;
            }
        }
    }
    return Json::array({
        {{"label", "Yes"}, {"behavior", "allow"}, {"tool", toolName}},
        always,
        {{"label", "Bypass permissions for this session"}, {"behavior", "bypass-perms"}, {"tool", toolName}},
        {{"label", "No"}, {"behavior", "deny"}, {"tool", toolName}},
    });
}

std::string permissionMessage(const std::string& toolName, const std::string& summary, const std::string& details,
                              const Json& suggestions, const std::optional<std::string>& context) {
    Json message = {{"toolName", toolName}, {"summary", summary}, {"details", details}, {"suggestions", suggestions}};
    // An empty context is left out like an absent one, so the key is present only with text.
    if (context && !context->empty()) message["context"] = *context;
    return json::compact(message);
}

// Picks the one text that rules are compared with. The first field present wins, even an empty
// one. An input with only a pattern or a path gives "", which no rule but "*" accepts.
std::string rememberedRuleTarget(const std::optional<ToolInputData>& toolInput) {
    if (!toolInput) return {};
    if (toolInput->filePath) return *toolInput->filePath;
    if (toolInput->command) return *toolInput->command;
    if (toolInput->url) return *toolInput->url;
    if (toolInput->query) return *toolInput->query;
    return {};
}

std::optional<std::string> matchRememberedRules(const Markers& markers, const std::string& sessionId,
                                                const std::string& toolName,
                                                const std::optional<ToolInputData>& toolInput) {
    const auto file = markers.autoAcceptRulesFile(sessionId, toolName);
    // Without a rule file name or readable content nothing is remembered, and the caller goes on
    // to ask the user.
    if (!file) return std::nullopt;
    const auto content = files::readUtf8(*file);
    if (!content) return std::nullopt;
    std::vector<std::string> rules;
    // Rules are stored one to a line. Blank lines are skipped; writeAlwaysAllowFlag leaves one
    // when it appends an empty rule text.
    for (std::string& line : text::split(*content, '\n')) {
        if (!line.empty()) rules.push_back(std::move(line));
    }
    std::string target = rememberedRuleTarget(toolInput);
    if (!matchesAutoAcceptRules(rules, target, toolName)) return std::nullopt;
    return target;
}

// Collects the rule contents of all suggestions in their order. Maps without content add nothing,
// so the result may be empty.
std::vector<std::string> extractAutoAcceptRules(const std::optional<std::vector<PermissionSuggestion>>& suggestions) {
    std::vector<std::string> rules;
    if (!suggestions) return rules;
    for (const PermissionSuggestion& suggestion : *suggestions) {
        if (!suggestion.rules) continue;
        for (const RuleMap& map : *suggestion.rules) {
            const auto it = map.find("ruleContent");
            if (it != map.end() && !it->second.empty()) rules.push_back(it->second);
        }
    }
    return rules;
}

void writeAlwaysAllowFlag(const Markers& markers, const std::string& sessionId, const std::string& toolName,
                          const std::optional<std::vector<PermissionSuggestion>>& suggestions, bool isSetMode) {
    const auto file = markers.autoAcceptRulesFile(sessionId, toolName);
    if (!file) {
        log("Always-allow: no rule file for this session and tool");
        return;
    }
    // A set-mode answer covers the whole tool, which the file expresses as the single rule "*".
    const std::vector<std::string> newRules =
        isSetMode ? std::vector<std::string> {"*"} : extractAutoAcceptRules(suggestions);
    const std::string newText = text::join(newRules, "\n");
    // Two answers at once must not lose each other's rules.
    files::FolderLock lock(markers.folder());
    // Must be read after the lock is taken: a copy read earlier could lack a rule that another
    // process has added since, and the write would drop it.
    const auto existing = files::readUtf8(*file);
    std::string result = newText;
    if (existing && !existing->empty()) {
        // "*" covers everything, so it replaces the list in either direction: "a" with "b" gives
        // two lines, "a" with "*" gives "*", and "*" with "b" stays "*".
        result = (*existing == "*" || newText == "*") ? std::string("*") : *existing + "\n" + newText;
    }
    std::string error;
    if (!files::writeAtomic(*file, result, 0600, &error)) {
        log("Always-allow: failed to write " + file->string() + ": " + error);
        return;
    }
    log("Always-allow: wrote rules to " + file->string() + ": " + printedList(newRules));
}

std::vector<std::string> buildSettingsAllowRules(const std::optional<std::vector<PermissionSuggestion>>& suggestions,
                                                 const std::string& toolName, bool isSetMode) {
    // A bare tool name in the settings plays the part that "*" plays in the marker file.
    if (isSetMode) return {toolName};
    std::vector<std::string> rules;
    if (!suggestions) return rules;
    for (const PermissionSuggestion& suggestion : *suggestions) {
        if (!suggestion.rules) continue;
        for (const RuleMap& map : *suggestion.rules) {
            const auto name = map.find("toolName");
            // A rule may name a tool other than the requested one; the requested tool stands in
            // only when the name is missing or empty.
            const std::string tool = name != map.end() && !name->second.empty() ? name->second : toolName;
            const auto content = map.find("ruleContent");
            // The tool "Bash" with the content "npm test" gives "Bash(npm test)"; without content
            // it gives "Bash".
            rules.push_back(content != map.end() && !content->second.empty() ? tool + "(" + content->second + ")"
                                                                             : tool);
        }
    }
    return rules;
}

// Adds the rules to the project's settings and keeps all other settings. Every failure is logged
// and ends the function, and since nothing is returned, the permission decision doesn't depend on
// it.
void persistAllowRules(const std::string& cwd, const std::vector<std::string>& rules) {
    if (cwd.empty() || rules.empty()) {
        log("Always-allow: skipping settings.local.json persist (empty cwd or rules)");
        return;
    }
    // The rules belong to the event's own project: an existing folder of this
    // user named by an absolute path. A relative cwd would resolve against
    // brontel's own working folder, and a missing one is never created.
    const std::filesystem::path project(cwd);
    struct stat projectStat {};
    if (!project.is_absolute() || ::stat(project.c_str(), &projectStat) != 0 || !S_ISDIR(projectStat.st_mode) ||
        projectStat.st_uid != ::geteuid()) {
        log("Always-allow: not persisting rules: cwd is not an existing project folder of this user: " + cwd);
        return;
    }
    const std::filesystem::path folder = project / ".claude";
    const std::filesystem::path file = folder / "settings.local.json";
    // Creates only this one level. EEXIST is the usual case, when the folder is already there, and
    // doesn't count as a failure.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        log("Always-allow: cannot create " + folder.string() + ": " + std::strerror(errno));
        return;
    }
    // The folder lock serialises concurrent answers; the file itself is
    // replaced by rename, so it cannot carry the lock.
    files::FolderLock lock(folder);
    if (!lock.locked()) {
        log("Always-allow: cannot lock " + folder.string());
        return;
    }
    Json settings = Json::object();
    // The mode for a new file, as an ordinary create would give it: a umask of 022 gives 0644.
    mode_t mode = 0666 & ~currentUmask();
    if (files::exists(file)) {
        const auto content = files::readFile(file);
        // A file that exists but can't be read or parsed ends the function, since starting from an
        // empty object would erase the user's settings.
        auto parsed = content ? json::parseObject(*content) : std::nullopt;
        const bool shapeOk = parsed && hasExpectedShape(*parsed);
        if (!shapeOk) {
            log("Always-allow: " + file.string() + " is not a settings object of the expected shape; left unchanged");
            return;
        }
        settings = std::move(*parsed);
        struct stat st {};
        // The write replaces the file, so its permission bits must be carried over: a file with
        // mode 0600 keeps 0600.
        if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
    }
    // A missing key is inserted as null and then becomes an object. After the shape check, only
    // absent or null values can be replaced here and for "allow" below. Both references point into
    // `settings`, so the rules pushed below end up in the text that is written.
    Json& permissions = settings["permissions"];
    if (!permissions.is_object()) permissions = Json::object();
    Json& allow = permissions["allow"];
    if (!allow.is_array()) allow = Json::array();
    for (const std::string& rule : rules) {
        // Answering "always" again adds no second copy, and a rule that occurs twice in `rules` is
        // added once.
        if (std::find(allow.begin(), allow.end(), Json(rule)) == allow.end()) allow.push_back(rule);
    }
    std::string error;
    if (!files::writeAtomic(file, json::pretty(settings), mode, &error)) {
        log("Always-allow: failed to write " + file.string() + ": " + error);
        return;
    }
    log("Always-allow: persisted " + printedList(rules) + " to " + file.string());
}

// Allows on "allow", "always" and "bypass", and denies on everything else. The stored rules and
// the marker are side effects: if storing them fails, this request is still allowed.
PermissionResponse resolvePermissionDecisionFromResponse(
    const std::string& response, const Markers& markers, const std::string& sessionId, const std::string& toolName,
    const std::optional<std::vector<PermissionSuggestion>>& permissionSuggestions, const std::string& cwd) {
    const std::string trimmed = text::trim(response);
    const std::string word = text::lowerForMatch(trimmed);
    if (word == "allow") return PermissionResponse::allow();
    if (word == "always") {
        // Computed once for both stores, so that the session file and the project settings cover
        // the same scope, either the whole tool or the suggested rules.
        const bool setMode = hasSetModeSuggestion(permissionSuggestions);
        writeAlwaysAllowFlag(markers, sessionId, toolName, permissionSuggestions, setMode);
        persistAllowRules(cwd, buildSettingsAllowRules(permissionSuggestions, toolName, setMode));
        return PermissionResponse::allow();
    }
    if (word == "bypass") {
        // This request is allowed either way; later ones ask again without a marker.
        if (markers.createBypass(sessionId)) log("Bypass-perms mode enabled (word-match) for session=" + sessionId);
        return PermissionResponse::allow();
    }
    if (word == "deny") return PermissionResponse::deny();
    // Any other text is a denial with that text as its message; it is trimmed but keeps its upper
    // and lower case.
    return PermissionResponse::deny(trimmed);
}

}  // namespace brontel::Claude
