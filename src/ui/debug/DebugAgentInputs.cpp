/*
 * Turns the editor texts and picker choices held in DebugAgentInputs into the draft reply,
 * permission and question payloads of a simulated agent session, and fills those same fields from
 * presets. Constant tables link enumerators to their texts and drive the list, title and parse
 * functions. The payload builders all test overlayState, so at most one of permission, question
 * and draft reply comes out filled. Raw editor text goes through the trimming and splitting
 * helpers first. The selected options are matched against a question payload, so that payload has
 * to be built before them.
 */
#include "ui/debug/DebugAgentInputs.h"

#include "ui/debug/DebugAgentSamples.h"
#include "util/Graphemes.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace velm {

namespace debugagent {

namespace {

// One text serves as both picker title and parse key, so texts must be unique within a table:
// fromText returns the first match. Rewording an entry also changes which raw strings are
// accepted.
template <typename Enum> struct Names {
    Enum value;
    const char* text;
};

// Table order is the order allDisplayStates returns, as with the tables below. A new enumerator
// needs a row here, or it is left out of the list and its title is empty.
constexpr Names<DebugAgentDisplayState> kDisplayStates[] = {{DebugAgentDisplayState::hidden, "Hidden"},
                                                            {DebugAgentDisplayState::agentPendingSend, "Agent Active"}};
constexpr Names<DebugAgentStatus> kStatuses[] = {{DebugAgentStatus::idle, "Idle"},
                                                 {DebugAgentStatus::completed, "Completed"},
                                                 {DebugAgentStatus::error, "Error"},
                                                 {DebugAgentStatus::permissionNeeded, "Permission Needed"},
                                                 {DebugAgentStatus::sending, "Sending"}};
constexpr Names<DebugAgentOverlayState> kOverlays[] = {
    {DebugAgentOverlayState::none, "None"},
    {DebugAgentOverlayState::permission, "Permission"},
    {DebugAgentOverlayState::elicitationSingle, "Question (Single)"},
    {DebugAgentOverlayState::elicitationMulti, "Question (Multi)"},
    {DebugAgentOverlayState::elicitationMultiStep, "Question (Multi-Step)"}};

// Presets carry a raw key that differs from the title, so they can't use the Names lookups. title,
// rawValue and presetFromRaw walk this table themselves.
struct PresetName {
    DebugAgentPreset value;
    const char* raw;
    const char* title;
};
constexpr PresetName kPresets[] = {{DebugAgentPreset::summaryShort, "summaryShort", "Summary: Short"},
                                   {DebugAgentPreset::summaryLong, "summaryLong", "Summary: Long"},
                                   {DebugAgentPreset::summaryCode, "summaryCode", "Summary: Code Block"},
                                   {DebugAgentPreset::permission, "permission", "Permission Request"},
                                   {DebugAgentPreset::questionSingle, "questionSingle", "Question: Single"},
                                   {DebugAgentPreset::questionMulti, "questionMulti", "Question: Multi"},
                                   {DebugAgentPreset::questionMultiStep, "questionMultiStep", "Question: Multi-Step"},
                                   {DebugAgentPreset::pendingShort, "pendingShort", "Pending Send: Short"},
                                   {DebugAgentPreset::pendingLong, "pendingLong", "Pending Send: Long"},
                                   {DebugAgentPreset::codeHighlight, "codeHighlight", "Code & Diff Highlight"},
                                   {DebugAgentPreset::plan, "plan", "Plan (Large Format)"},
                                   {DebugAgentPreset::bypassPermissions, "bypassPermissions", "Bypass Permissions"}};

// Enum appears only in the return type and can't be deduced, so callers have to name it. It also
// lets the preset table share this function, since only the value member is read.
template <typename Enum, typename Table> QList<Enum> valuesOf(const Table& table)
{
    QList<Enum> values;
    for (const auto& entry : table)
        values.append(entry.value);
    return values;
}

// A value without a row gives a null QString rather than an error.
template <typename Enum, typename Table> QString textOf(const Table& table, Enum value)
{
    for (const auto& entry : table) {
        if (entry.value == value)
            return QString::fromUtf8(entry.text);
    }
    return {};
}

// The match is exact and case-sensitive: "Idle" gives the idle status, while "idle" or "Idle "
// gives nullopt.
template <typename Enum, typename Table> std::optional<Enum> fromText(const Table& table, const QString& raw)
{
    for (const auto& entry : table) {
        if (raw == QString::fromUtf8(entry.text))
            return entry.value;
    }
    return std::nullopt;
}

bool isSplitCharacter(QChar character, Splitter splitter)
{
    const char16_t unit = character.unicode();
    // The range covers line feed, vertical tab, form feed and carriage return. CR LF therefore
    // splits twice, and the empty piece between the two is dropped by splitTrimmed, so it acts as
    // one break.
    if ((unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029)
        return true;
    return splitter == Splitter::commasAndLines && unit == u',';
}

} // namespace

QList<DebugAgentDisplayState> allDisplayStates()
{
    return valuesOf<DebugAgentDisplayState>(kDisplayStates);
}
QList<DebugAgentStatus> allStatuses()
{
    return valuesOf<DebugAgentStatus>(kStatuses);
}
QList<DebugAgentOverlayState> allOverlayStates()
{
    return valuesOf<DebugAgentOverlayState>(kOverlays);
}
QList<DebugAgentPreset> allPresets()
{
    return valuesOf<DebugAgentPreset>(kPresets);
}
QString title(DebugAgentDisplayState state)
{
    return textOf(kDisplayStates, state);
}
QString title(DebugAgentStatus status)
{
    return textOf(kStatuses, status);
}
QString title(DebugAgentOverlayState state)
{
    return textOf(kOverlays, state);
}
QString title(DebugAgentPreset preset)
{
    for (const PresetName& entry : kPresets) {
        if (entry.value == preset)
            return QString::fromUtf8(entry.title);
    }
    return {};
}
QString rawValue(DebugAgentPreset preset)
{
    for (const PresetName& entry : kPresets) {
        if (entry.value == preset)
            return QString::fromUtf8(entry.raw);
    }
    return {};
}
std::optional<DebugAgentDisplayState> displayStateFromRaw(const QString& raw)
{
    return fromText<DebugAgentDisplayState>(kDisplayStates, raw);
}
std::optional<DebugAgentStatus> statusFromRaw(const QString& raw)
{
    return fromText<DebugAgentStatus>(kStatuses, raw);
}
std::optional<DebugAgentOverlayState> overlayStateFromRaw(const QString& raw)
{
    return fromText<DebugAgentOverlayState>(kOverlays, raw);
}
// Matches the raw key and not the title: "plan" is found, "Plan (Large Format)" gives nullopt.
std::optional<DebugAgentPreset> presetFromRaw(const QString& raw)
{
    for (const PresetName& entry : kPresets) {
        if (raw == QString::fromUtf8(entry.raw))
            return entry.value;
    }
    return std::nullopt;
}

AgentStatus companionStatus(DebugAgentStatus status)
{
    // The switch has no default, so compilers that check enum switches can point out a newly added
    // status that has no case.
    switch (status) {
    case DebugAgentStatus::idle: return AgentStatus::idle;
    case DebugAgentStatus::completed: return AgentStatus::completed;
    case DebugAgentStatus::error: return AgentStatus::error;
    case DebugAgentStatus::permissionNeeded: return AgentStatus::permissionNeeded;
    case DebugAgentStatus::sending: return AgentStatus::sending;
    }
    // Reached only by a value outside the listed enumerators. It keeps every path returning a
    // status.
    return AgentStatus::completed;
}

QString trimmed(const QString& text, const QString& fallback)
{
    // QString::trimmed knows U+0085, U+2028 and U+2029 as white space too.
    const QString cut = text.trimmed();
    // The fallback is returned as given, without trimming.
    return cut.isEmpty() ? fallback : cut;
}

// For fields where blank means absent, such as the question header, instead of being replaced by a
// default text.
std::optional<QString> trimmedOrNil(const QString& text)
{
    const QString cut = text.trimmed();
    if (cut.isEmpty())
        return std::nullopt;
    return cut;
}

// Scans once and cuts a piece at each separator. With commasAndLines, "Chat surface, Tests" has
// its comma at index 12: the first piece is characters 0 to 11, start becomes 13, and the end of
// the text closes " Tests", which is trimmed to "Tests".
QStringList splitTrimmed(const QString& text, Splitter splitter)
{
    QStringList pieces;
    qsizetype start = 0;
    // The loop runs one step past the last character so that the end of the text closes the final
    // piece. Stopping at size() - 1 would lose text that has no trailing separator.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The bounds test must come first, because text[i] may not be read when i equals size().
        if (i < text.size() && !isSplitCharacter(text[i], splitter))
            continue;
        const QString piece = text.mid(start, i - start).trimmed();
        if (!piece.isEmpty())
            pieces.append(piece);
        // Moves on even when the piece was blank, so leading, doubled and trailing separators add
        // nothing.
        start = i + 1;
    }
    return pieces;
}

// Takes nothing from the editors, so each call gives equal data. Of the three questions only the
// second allows several answers, which lets one payload exercise both kinds of step.
ElicitationData multiStepElicitation()
{
    auto option = [](const char* label, const char* description) {
        return ElicitationOption{QString::fromUtf8(label), QString::fromUtf8(description)};
    };
    ElicitationQuestion auth{
        QStringLiteral("Which authentication method should we use for the new user management system? Consider "
                       "factors like scalability, security requirements, and integration with existing "
                       "infrastructure."),
        QStringLiteral("Auth"),
        {option("OAuth 2.0 (Recommended)",
                "Industry standard, supports SSO, federated identity providers, and token refresh flows"),
         option("JWT tokens",
                "Lightweight, stateless authentication with configurable expiry and custom claims support"),
         option("API keys", "Simple but less secure, best suited for server-to-server communication")},
        false};
    ElicitationQuestion features{
        QStringLiteral("Which features should be included in the initial release? We can always add more later, but "
                       "these will define the core authentication experience for users."),
        QStringLiteral("Features"),
        {option("Password reset",
                "Email-based password recovery flow with secure token generation and expiry handling"),
         option("Two-factor auth", "TOTP-based second factor with QR code setup, backup codes, and recovery options"),
         option("Session management", "View and revoke active sessions across devices with IP and user-agent tracking"),
         option("Audit logging", "Comprehensive tracking of login attempts, permission changes, and security events")},
        true};
    ElicitationQuestion storage{
        QStringLiteral("Where should we store user sessions? This will affect performance, reliability, and "
                       "operational complexity of the authentication system."),
        QStringLiteral("Storage"),
        {option("Redis", "Fast, in-memory with persistence options, supports TTL-based expiry and pub/sub for session "
                         "invalidation"),
         option("Database",
                "Use existing PostgreSQL with proper indexing, simpler ops but higher latency for session lookups")},
        false};
    return ElicitationData{{auth, features, storage}, std::nullopt};
}

const QStringList& knownAgentNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList kNames{
        QStringLiteral("claude-code"),     QStringLiteral("codex"), QStringLiteral("cursor"),
        QStringLiteral("opencode"),        QStringLiteral("pi"),    QStringLiteral("grok"),
        QStringLiteral("deepseek-harness")};
    return kNames;
}

QString agentDisplayName(const QString& agent)
{
    // Holds names the fallback below would spell differently, such as "opencode", which would
    // become "Opencode". The lookup is exact, so an identifier in other letter case goes to the
    // fallback.
    static const QHash<QString, QString> kDisplayNames{
        {QStringLiteral("opencode"), QStringLiteral("OpenCode")},
        {QStringLiteral("pi"), QStringLiteral("Pi")},
        {QStringLiteral("claude-code"), QStringLiteral("Claude Code")},
        {QStringLiteral("codex"), QStringLiteral("Codex")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("grok"), QStringLiteral("Grok")},
        {QStringLiteral("deepseek-harness"), QStringLiteral("DeepSeek Harness")}};
    if (const auto it = kDisplayNames.constFind(agent); it != kDisplayNames.constEnd())
        return *it;
    // Each word's first letter up, the rest down, as a title-cased name.
    QString name = agent.toLower();
    bool wordStart = true;
    // Edits the string in place and keeps separators as they are. "my-agent2 CLI" is lowered first
    // and ends as "My-Agent2 Cli": the hyphen and the space each start a new word, while the digit
    // counts as part of one.
    for (QChar& character : name) {
        if (character.isLetterOrNumber()) {
            if (wordStart)
                character = character.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return name;
}

QStringList agentNameOptions(const QString& typedName, const QStringList& sessionAgents)
{
    QStringList names = knownAgentNames();
    const QString typed = typedName.trimmed();
    if (!typed.isEmpty())
        names.append(typed);
    // Session agents are added as they come; only the typed name is trimmed.
    names.append(sessionAgents);
    // Keeps the first of equal identifiers, so a typed "codex" merges into the known one. The
    // comparison is case-sensitive: a typed "Codex" stays as a second entry, though both display
    // as "Codex".
    names.removeDuplicates();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorts by what the user reads, not by identifier. Entries whose display names compare equal
    // keep their earlier order, so a known name stays ahead of a typed or session one.
    std::stable_sort(names.begin(), names.end(), [&collator](const QString& first, const QString& second) {
        return collator.compare(agentDisplayName(first), agentDisplayName(second)) < 0;
    });
    return names;
}

} // namespace debugagent

using debugagent::Splitter;

// pendingMessage itself is left alone, so the draft is handed over again once the overlay goes
// back to none.
QString DebugAgentInputs::pendingMessageForApply() const
{
    return overlayState == DebugAgentOverlayState::none ? pendingMessage : QString();
}

std::optional<PermissionData> DebugAgentInputs::permissionPayload() const
{
    if (overlayState != DebugAgentOverlayState::permission)
        return std::nullopt;
    PermissionData permission;
    const QStringList lines = debugagent::splitTrimmed(permissionSuggestions, Splitter::lines);
    // With no usable line the suggestions member keeps its default from PermissionData instead of
    // being assigned an empty list.
    if (!lines.isEmpty()) {
        QList<PermissionData::Suggestion> suggestions;
        // Each line becomes one suggestion carrying just its text; the other three members stay
        // unset.
        for (const QString& line : lines)
            suggestions.append({line, std::nullopt, std::nullopt, std::nullopt});
        permission.suggestions = suggestions;
    }
    permission.toolName = debugagent::trimmed(permissionToolName, QStringLiteral("Bash"));
    permission.summary = debugagent::trimmed(permissionSummary, QStringLiteral("Run command?"));
    permission.details = debugagent::trimmed(permissionDetails, QStringLiteral("pwd"));
    return permission;
}

std::optional<ElicitationData> DebugAgentInputs::elicitationPayload() const
{
    // Checked first because the fixed set ignores the question editors, so blank options can't
    // suppress it.
    if (overlayState == DebugAgentOverlayState::elicitationMultiStep)
        return debugagent::multiStepElicitation();
    if (overlayState != DebugAgentOverlayState::elicitationSingle &&
        overlayState != DebugAgentOverlayState::elicitationMulti)
        return std::nullopt;
    QList<ElicitationOption> options;
    for (const QString& line : debugagent::splitTrimmed(elicitationOptions, Splitter::lines))
        options.append({line, std::nullopt});
    // A question without options yields no payload even though a question overlay is chosen, so
    // callers must handle nullopt here too.
    if (options.isEmpty())
        return std::nullopt;
    ElicitationQuestion question;
    question.question = debugagent::trimmed(elicitationQuestion, QStringLiteral("Which option should be selected?"));
    question.header = debugagent::trimmedOrNil(elicitationHeader);
    question.options = options;
    // The single and multi overlays read the same editors and differ only in this flag.
    question.multiSelect = overlayState == DebugAgentOverlayState::elicitationMulti;
    return ElicitationData{{question}, std::nullopt};
}

// Expects the result of elicitationPayload. A missing payload or one without questions gives an
// empty set.
QSet<QString> DebugAgentInputs::preselectedOptions(const std::optional<ElicitationData>& payload) const
{
    QSet<QString> selected;
    if (!payload || payload->questions.isEmpty())
        return selected;
    QSet<QString> labels;
    for (const ElicitationOption& option : payload->questions.first().options)
        labels.insert(option.label);
    for (const QString& piece : debugagent::splitTrimmed(elicitationSelectedOptions, Splitter::commasAndLines)) {
        // Labels match exactly, including letter case. With the questionMulti preset, "Chat
        // surface, Tests" selects two of the four options; a piece that names no option is
        // skipped, and the set absorbs repeats.
        if (labels.contains(piece))
            selected.insert(piece);
    }
    return selected;
}

// Works in two stages: shared defaults first, then the preset's own fields. Nothing is built or
// sent here; the payload functions read the fields afterwards.
void DebugAgentInputs::loadPreset(DebugAgentPreset preset)
{
    using debugagent::title;
    // These four are set before the switch so that an overlay, status or bypass flag from an
    // earlier preset can't leak into this one. Cases override them where needed, so the order
    // matters.
    bypassMode = false;
    displayState = DebugAgentDisplayState::agentPendingSend;
    agentStatus = DebugAgentStatus::completed;
    overlayState = DebugAgentOverlayState::none;
    switch (preset) {
    case DebugAgentPreset::summaryShort:
        summaryText = QStringLiteral("Short summary for visual verification.");
        // Every case either clears or writes pendingMessage, so no draft survives a preset change.
        // The agent title does carry over unless the case touches it.
        pendingMessage.clear();
        break;
    case DebugAgentPreset::summaryLong:
        agentTitle = QStringLiteral("Refactor chat surface layout");
        summaryText = debugagent::sampleLongSummary();
        pendingMessage.clear();
        break;
    case DebugAgentPreset::summaryCode:
        summaryText = debugagent::sampleCodeOutput();
        pendingMessage.clear();
        break;
    case DebugAgentPreset::permission:
        // Overrides the completed status set above; the other presets keep it.
        agentStatus = DebugAgentStatus::permissionNeeded;
        overlayState = DebugAgentOverlayState::permission;
        permissionToolName = QStringLiteral("Bash");
        permissionSummary = QStringLiteral("Run search command?");
        permissionDetails = QStringLiteral("rg -n \"agentPendingSend\" velmorandine/velmorandine");
        // The line break separates entries: permissionPayload turns this into two suggestions.
        permissionSuggestions = QStringLiteral("Allow (Recommended)\nDeny");
        pendingMessage.clear();
        break;
    case DebugAgentPreset::questionSingle:
        overlayState = DebugAgentOverlayState::elicitationSingle;
        elicitationHeader = QStringLiteral("Priority");
        elicitationQuestion = QStringLiteral("Which area should be fixed first?");
        elicitationOptions = QStringLiteral("Chat surface overflow\nPanel spacing\nRecording handoff");
        // Cleared so that a selection left from another preset doesn't preselect an option here.
        elicitationSelectedOptions.clear();
        pendingMessage.clear();
        break;
    case DebugAgentPreset::questionMulti:
        overlayState = DebugAgentOverlayState::elicitationMulti;
        elicitationHeader = QStringLiteral("Scope");
        elicitationQuestion = QStringLiteral("Select all areas to include in this pass");
        elicitationOptions = QStringLiteral("Chat surface\nRecording window\nDebug panel\nTests");
        elicitationSelectedOptions = QStringLiteral("Chat surface, Tests");
        pendingMessage.clear();
        break;
    // Leaves the question editors as they were, since elicitationPayload returns the fixed set for
    // this overlay.
    case DebugAgentPreset::questionMultiStep:
        overlayState = DebugAgentOverlayState::elicitationMultiStep;
        pendingMessage.clear();
        break;
    // Relies on the overlay being none from the shared defaults; with an overlay,
    // pendingMessageForApply would return an empty string.
    case DebugAgentPreset::pendingShort:
        summaryText = QStringLiteral("A concise summary for pending send.");
        pendingMessage = QStringLiteral("Please tighten spacing above the input and rerun UI checks.");
        break;
    case DebugAgentPreset::pendingLong:
        summaryText = QStringLiteral("Long context text for pending send state validation.");
        pendingMessage = debugagent::sampleLongPendingMessage();
        break;
    case DebugAgentPreset::codeHighlight:
        summaryText = debugagent::sampleCodeAndDiff();
        pendingMessage.clear();
        break;
    case DebugAgentPreset::plan:
        agentTitle = QStringLiteral("Refactor authentication system");
        summaryText = debugagent::samplePlan();
        pendingMessage.clear();
        break;
    // The one preset that turns bypassMode on, and the one that clears the agent title.
    case DebugAgentPreset::bypassPermissions:
        bypassMode = true;
        agentTitle.clear();
        summaryText = QStringLiteral("Running with bypass permissions active.");
        pendingMessage.clear();
        break;
    }
    // The using declaration above makes title reachable: the function is in debugagent while its
    // argument's type is in velm, so argument lookup alone wouldn't find it.
    agentActionFeedback = QStringLiteral("Loaded preset: ") + title(preset);
}

} // namespace velm
