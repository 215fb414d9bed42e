/*
 * Checks how a user's reply becomes the text for the waiting hook. Phrases and numbers are reduced
 * to words such as allow or deny, with numbers read against the permission's suggestions. The
 * prompt state then joins drafts, chosen answers, batch replies and attachments into one message.
 * The tests set its fields directly and compare the exact string, so JSON key order and spacing
 * count.
 */
#include "agent/AgentPromptState.h"
#include "agent/AgentReplyPhrases.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

PermissionData permissionWith(std::optional<QList<PermissionData::Suggestion>> suggestions)
{
    PermissionData data;
    data.toolName = "Bash";
    data.summary = "Run command?";
    data.details = "make";
    data.suggestions = std::move(suggestions);
    return data;
}

// Replies go by position from 1, and the behaviour decides the word sent: "3" picks bypass-perms,
// which goes out as "bypass".
const QList<PermissionData::Suggestion> kThree = {
    {"Allow once", QStringLiteral("allow"), {}, {}},
    {"Always allow make", QStringLiteral("always"), {}, {}},
    {"Allow everything", QStringLiteral("bypass-perms"), {}, {}},
};

TEST(AgentReplyPhrases, ReducesRepliesToWhatTheHookReads)
{
    struct Case {
        QString reply;
        std::optional<QList<PermissionData::Suggestion>> suggestions;
        QString expected;
    };
    // Case and outer spaces do not matter, but "Yes." with its full stop matches no phrase and
    // stays as typed, unlike the Japanese forms with their own punctuation. Numbers out of range,
    // or too large for an integer, also stay text.
    const Case cases[] = {
        {"Yes", {}, "allow"},
        {"  YES \n", {}, "allow"},
        {"Always Allow", {}, "always"},
        {"yolo", {}, "bypass"},
        {"no", {}, "deny"},
        {"Yes.", {}, "Yes."},
        {QString::fromUtf8("はい。"), {}, "allow"},
        {QString::fromUtf8("常に 許可"), {}, "always"},
        {QString::fromUtf8("許可しない"), {}, "deny"},
        {QString::fromUtf8("すべて許可！"), {}, "bypass"},
        // Numbers pick the choices the reply screen shows.
        {"2", kThree, "always"},
        {"+2", kThree, "always"},
        {QString::fromUtf8("２"), kThree, "always"},
        {"3", kThree, "bypass"},
        {"4", kThree, "4"},
        {"0", kThree, "0"},
        {"-1", kThree, "-1"},
        {"+-1", kThree, "+-1"},
        {"99999999999999999999", kThree, "99999999999999999999"},
        // Without suggestions the screen offers Yes and No and posts 1 or 2.
        {"1", {}, "allow"},
        {"2", {}, "deny"},
        {"3", {}, "3"},
        // A suggestion without a behaviour keeps the number as text.
        {"1", QList<PermissionData::Suggestion>{{"Maybe", {}, {}, {}}}, "1"},
        {"Use the Docs folder", {}, "Use the Docs folder"},
        {"   ", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentReplyPhrases::normalize(c.reply, permissionWith(c.suggestions)), c.expected)
            << c.reply.toStdString();
}

TEST(AgentPromptState, QuestionAnswersFillEveryQuestionInOrder)
{
    AgentPromptState state;
    state.elicitation = ElicitationData{
        {{"Which?", {}, {{"B", {}}, {"A", {}}}, {}}, {"Which ones?", {}, {{"x", {}}}, true}, {"Third?", {}, {}, {}}},
        {}};
    // The answers are inserted as b, a, é and come out sorted. Questions 0 and 2 have none and
    // give empty lists, which keeps each answer at its question's position.
    state.elicitationAnswers.insert(1, {"b", "a", QString::fromUtf8("é")});
    state.pendingMessage = "typed text is not sent";
    EXPECT_EQ(state.messageForSend(), QString::fromUtf8(R"({"answers":[[],["a","b","é"],[]]})"));

    AgentPromptState typed;
    typed.elicitation = state.elicitation;
    typed.pendingMessage = "  Postgres please ";
    // With no option chosen, the trimmed draft becomes the single answer, although there are three
    // questions.
    EXPECT_EQ(typed.messageForSend(), R"({"answers":[["Postgres please"]]})");
}

TEST(AgentPromptState, BatchRepliesTakeTheDraftForTheShownEntryOnly)
{
    AgentPromptState state;
    PermissionData first = permissionWith({});
    first.permissionId = "p1";
    PermissionData second = permissionWith({});
    second.permissionId = "p2";
    state.permissionBatch = QList<PermissionData>{first, second};
    // Index 1 shows p2, so the draft "no" becomes its "deny" while p1 keeps its stored reply.
    state.permissionIndex = 1;
    state.permissionReplies.insert("p1", "allow");
    state.pendingMessage = "no";
    EXPECT_EQ(state.messageForSend(), R"({"replies":{"p1":"allow","p2":"deny"}})");
    // A stored reply for the shown entry wins over the draft, which still says "no".
    state.permissionReplies.insert("p2", "always");
    EXPECT_EQ(state.messageForSend(), R"({"replies":{"p1":"allow","p2":"always"}})");
}

TEST(AgentPromptState, AnAnswerThatCannotBeEncodedIsTheEmptyAnswerNeverAnApproval)
{
    // 0xD800 is half of a surrogate pair and has no UTF-8 form on its own.
    const QString broken = QString("ok") + QChar(0xD800);
    AgentPromptState question;
    question.elicitation = ElicitationData{{{"Which?", {}, {{"A", {}}}, {}}}, {}};
    question.elicitationAnswers.insert(0, {broken});
    EXPECT_EQ(question.messageForSend(), QString());

    AgentPromptState batch;
    PermissionData entry = permissionWith({});
    entry.permissionId = "p1";
    batch.permissionBatch = QList<PermissionData>{entry};
    batch.permissionReplies.insert("p1", broken);
    EXPECT_EQ(batch.messageForSend(), QString());
}

TEST(AgentPromptState, AttachmentsComeBeforeTheReply)
{
    AgentPromptState state;
    state.attachments = {"/tmp/a.png", "/tmp/b.png"};
    state.pendingMessage = "look at these";
    EXPECT_EQ(state.messageForSend(), "/tmp/a.png\n/tmp/b.png\nlook at these");
    // Without a draft, no line break trails the last path.
    state.pendingMessage.clear();
    EXPECT_EQ(state.messageForSend(), "/tmp/a.png\n/tmp/b.png");
}

} // namespace
} // namespace velm
