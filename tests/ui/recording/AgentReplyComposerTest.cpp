/*
 * Exercises the rules that read a typed reply, the composer that submits it and the inline
 * dictation that writes into it. Composer and dictation run for real against a fake port, a
 * counting engine and a hand-moved clock. The draft in the fake port is the shared state: field
 * edits reach it through userEdited(), dictated text through handleUpdate(), and
 * followExternalDraftChange() carries dictated text back into the composer's own copy.
 * submitOrAdvance() then stores an answer when questions are pending, and either moves to the next
 * question or emits sendRequested. Composer tests call appear() first, and dictation starts before
 * its updates.
 */
#include "ui/recording/AgentReplyComposer.h"
#include "FakeAgentComposerPort.h"
#include "support/LogCapture.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/recording/AgentInlineDictation.h"
#include "ui/recording/AgentReplyRules.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace velm {
namespace {

using test::FakeAgentComposerPort;
using test::question;

// The member order matters: the dictation is given the animation handler and the scheduler, and
// the composer is given the port, the dictation and the engine's address. Each is built after what
// it is given and destroyed before it.
struct ComposerFixture {
    FakeAgentComposerPort agent;
    test::CountingStreamControl engine;
    test::ManualScheduler scheduler;
    RealtimeTextAnimationHandler animation;
    AgentInlineDictation dictation{animation, scheduler};
    AgentReplyComposer composer{agent, dictation, &engine};
};

// Typed numbers count from 1. With A, B, C the reply "3.1 3" yields C then A: commas, spaces and
// full stops separate, repeats collapse and the typed order stays. Numbers outside the list are
// dropped as long as a valid one remains, so "4, 2" gives B while "4" gives nothing. The long run
// of nines exceeds 64 bits and must count as out of range without spoiling the 1 beside it.
TEST(AgentReplyRules, ResolvesNumberedReplies)
{
    const auto abc = std::optional(question({"A", "B", "C"}));
    struct Case {
        const char* reply;
        // No value means the reply is not a choice; submitOrAdvance() then keeps non-blank text as
        // a freeform answer.
        std::optional<QStringList> labels;
    } cases[] = {
        {"2", QStringList{"B"}},
        {"2,2", QStringList{"B"}},
        {"1, 3", QStringList{"A", "C"}},
        {"3.1 3", QStringList{"C", "A"}},
        {"4", std::nullopt},
        {"0", std::nullopt},
        {"4, 2", QStringList{"B"}},
        {"2a", std::nullopt},
        {"b", std::nullopt},
        {"  \n ", std::nullopt},
        {"99999999999999999999999, 1", QStringList{"A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveOptionLabels(abc, QString::fromUtf8(c.reply)), c.labels) << c.reply;
    EXPECT_EQ(resolveOptionLabels(std::nullopt, QStringLiteral("1")), std::nullopt);
}

// Indexes count from 0 here, unlike the numbers a user types: with two questions, 1 is the last
// valid index and 2 is already past the end.
TEST(AgentReplyRules, CurrentQuestionOnlyInsideTheSet)
{
    ElicitationData set;
    set.questions = {question({"A"}), question({"B"})};
    EXPECT_TRUE(currentQuestion(set, 1).has_value());
    EXPECT_FALSE(currentQuestion(set, 2).has_value());
    EXPECT_FALSE(currentQuestion(set, -1).has_value());
    EXPECT_FALSE(currentQuestion(std::nullopt, 0).has_value());
}

// A present question settles the wording by itself, single or multiple choice; without one, the
// flag picks between the number hint and the plain prompt. File suffixes match regardless of case,
// as Shot.PNG shows, and an unknown suffix falls back to the same symbol as none at all.
TEST(AgentReplyRules, PlaceholderAndChipSymbols)
{
    EXPECT_EQ(composerPlaceholder(question({"A"}, true), false),
              "Reply with one or more numbers (e.g. 1,3) or type or dictate your answer.");
    EXPECT_EQ(composerPlaceholder(question({"A"}), false),
              "Reply with a number (e.g. 1) or type or dictate your answer.");
    EXPECT_EQ(composerPlaceholder(std::nullopt, true), "Reply with a number (e.g. 1) or type or dictate your answer.");
    EXPECT_EQ(composerPlaceholder(std::nullopt, false), "Type or dictate what you want changed.");
    EXPECT_EQ(attachmentSymbolName("/a/Shot.PNG"), "photo");
    EXPECT_EQ(attachmentSymbolName("/a/t.tsv"), "tablecells");
    EXPECT_EQ(attachmentSymbolName("/a/notes.md"), "doc.text");
    EXPECT_EQ(attachmentSymbolName("/a/main.cpp"), "chevron.left.forwardslash.chevron.right");
    EXPECT_EQ(attachmentSymbolName("/a/Makefile"), "doc");
    EXPECT_EQ(attachmentSymbolName("/a/archive.zip"), "doc");
}

TEST(AgentReplyRules, SplitPositionNeverHalvesACharacter)
{
    // Positions count UTF-16 units: a is 0, the pair takes 1 and 2, b is 3, and the size is 4.
    // Position 2 would cut the pair, so it moves back to 1, while 3 stands. Past the end, absent
    // and negative all mean the end.
    const QString text = QStringLiteral("a\U0001F600b"); // a, surrogate pair, b
    EXPECT_EQ(draftSplitPosition(text, 2), 1);
    EXPECT_EQ(draftSplitPosition(text, 3), 3);
    EXPECT_EQ(draftSplitPosition(text, 40), text.size());
    EXPECT_EQ(draftSplitPosition(text, std::nullopt), text.size());
    EXPECT_EQ(draftSplitPosition(text, -3), text.size());
}

// Each row is one submit without streaming. In "first of three" the draft "1" resolves to A, which
// is saved under question 0; the index moves to 1 and nothing is sent. In "last of three" the
// index stays at 2 and the signal goes out once.
TEST(AgentReplyComposer, SubmitOrAdvanceTable)
{
    ElicitationData single;
    single.questions = {question({"A", "B", "C"})};
    ElicitationData multi;
    multi.questions = {question({"A", "B", "C"}, true)};
    ElicitationData three;
    three.questions = {question({"A", "B"}), question({"C", "D"}), question({"E", "F"})};
    struct Case {
        const char* name;
        std::optional<ElicitationData> questions;
        bool permission;
        // Counts from 0. The row with index 5 has no current question to resolve the digit
        // against, so "1" is saved as text under key 5 and sent instead of advancing.
        int index;
        // Answers already stored, keyed by question index. They let a blank draft through: with C
        // stored for question 0, an empty reply sends C, whereas without it the submit does
        // nothing.
        QMap<int, QSet<QString>> existing;
        QString draft;
        bool sent;
        // No value skips the check for that row; it does not assert that nothing was saved.
        std::optional<QSet<QString>> savedAnswer;
        int indexAfter;
        // May be just part of the logged line, but it has to turn up exactly once, which pins down
        // the branch taken.
        const char* logLine;
    } cases[] = {
        {"digit",
         single,
         false,
         0,
         {},
         "2",
         true,
         QSet<QString>{"B"},
         0,
         "submitOrAdvance: resolved to 1 option label(s)"},
        {"repeated digit", single, false, 0, {}, "2,2", true, QSet<QString>{"B"}, 0, "resolved to 1 option label(s)"},
        {"out of range",
         single,
         false,
         0,
         {},
         "4",
         true,
         QSet<QString>{"4"},
         0,
         "submitOrAdvance: freeform text answer"},
        {"zero", single, false, 0, {}, "0", true, QSet<QString>{"0"}, 0, "freeform text answer"},
        {"letters", single, false, 0, {}, "maybe B", true, QSet<QString>{"maybe B"}, 0, "freeform text answer"},
        {"blank", single, false, 0, {}, " \n", false, std::nullopt, 0, "submitOrAdvance: nothing entered, returning"},
        {"blank with answer",
         single,
         false,
         0,
         {{0, {"C"}}},
         "",
         true,
         QSet<QString>{"C"},
         0,
         "submitOrAdvance: using 1 existing selection(s)"},
        {"multiple choice",
         multi,
         false,
         0,
         {},
         "1,3",
         true,
         QSet<QString>{"A", "C"},
         0,
         "resolved to 2 option label(s)"},
        {"first of three",
         three,
         false,
         0,
         {},
         "1",
         false,
         QSet<QString>{"A"},
         1,
         "submitOrAdvance: advancing to question 1"},
        {"second of three", three, false, 1, {}, "2", false, QSet<QString>{"D"}, 2, "advancing to question 2"},
        {"last of three",
         three,
         false,
         2,
         {},
         "1",
         true,
         QSet<QString>{"E"},
         2,
         "submitOrAdvance: last question, sending all answers"},
        {"index out of range", three, false, 5, {}, "1", true, QSet<QString>{"1"}, 5, "freeform text answer"},
        {"permission",
         std::nullopt,
         true,
         0,
         {},
         "1",
         true,
         std::nullopt,
         0,
         "submitOrAdvance: no elicitation, sending normally"},
        {"finished turn", std::nullopt, false, 0, {}, "make it blue", true, std::nullopt, 0, "sending normally"},
        {"finished turn blank",
         std::nullopt,
         false,
         0,
         {},
         "  ",
         false,
         std::nullopt,
         0,
         "submitOrAdvance: empty message, ignoring"},
    };
    // A new log and fixture for each row keep counts and answers from leaking into the next one.
    // The log is created first, so it outlives the composer.
    for (const Case& c : cases) {
        test::LogCapture log;
        ComposerFixture f;
        f.agent.questions = c.questions;
        f.agent.permission = c.permission;
        f.agent.questionIndex = c.index;
        f.agent.answers = c.existing;
        f.agent.draft = c.draft;
        f.composer.appear();
        // Attached after appear(), so only signals caused by the submit are counted.
        QSignalSpy sent(&f.composer, &AgentReplyComposer::sendRequested);
        f.composer.submitOrAdvance(false);
        EXPECT_EQ(sent.size(), c.sent ? 1 : 0) << c.name;
        if (c.savedAnswer) {
            EXPECT_EQ(f.agent.answers.value(c.index), *c.savedAnswer) << c.name;
        }
        EXPECT_EQ(f.agent.questionIndex, c.indexAfter) << c.name;
        EXPECT_EQ(log->count(QString::fromUtf8(c.logLine)), 1) << c.name << "\n"
                                                               << log->lines().join('\n').toStdString();
        // An answered question must leave both the port's draft and the composer's copy empty, or
        // the reply would still stand there for the next question.
        if (c.questions && c.savedAnswer) {
            EXPECT_TRUE(f.agent.draft.isEmpty()) << c.name;
            EXPECT_TRUE(f.composer.editedMessage().isEmpty()) << c.name;
        }
        // Once the index has moved, a selection left over from the previous question would apply
        // to the wrong options.
        if (c.indexAfter != c.index) {
            EXPECT_TRUE(f.agent.selected.isEmpty()) << c.name;
        }
        // Without questions nothing is stored as an answer, so the draft is the only place holding
        // the message and has to survive the submit unchanged.
        if (!c.questions && c.sent) {
            EXPECT_EQ(f.agent.draft, c.draft) << c.name;
        }
    }
}

TEST(AgentReplyComposer, NoReplyOrAnswerTextReachesTheLog)
{
    // Typed, dictated and chosen words, through every road that logs.
    const QString secret = QStringLiteral("Zorblax");
    test::LogCapture log;
    // With and without questions the submit takes different branches, each with its own log lines;
    // both passes write to the same log.
    for (const bool asQuestion : {true, false}) {
        ComposerFixture f;
        if (asQuestion) {
            ElicitationData set;
            set.questions = {question({secret + "A", secret + "B"}), question({"C"})};
            f.agent.questions = set;
            // The marker word is also planted as a stored answer to the second question, since
            // selections are logged too, by count.
            f.agent.answers = {{1, {secret}}};
        }
        f.agent.draft = secret + QStringLiteral(" one");
        f.composer.appear();
        f.composer.userEdited(secret + QStringLiteral(" two"), 3);
        f.dictation.start(f.agent, {}, 3);
        f.dictation.handleUpdate(secret, secret, f.agent);
        f.composer.followExternalDraftChange();
        f.composer.userEdited(secret + QStringLiteral(" three"), 5);
        f.composer.navigationKeyMoved(2);
        f.composer.submitOrAdvance(true);
        f.agent.draft = QStringLiteral("2");
        f.composer.followExternalDraftChange();
        f.composer.submitOrAdvance(false);
        // Nothing is typed before this repeat. In the question pass the previous submit emptied
        // the draft, so this one runs on the stored answer.
        f.composer.submitOrAdvance(false);
    }
    // Without this, a log that captured nothing would pass the next check.
    EXPECT_GT(log->size(), 5);
    EXPECT_EQ(log->count(secret), 0) << log->lines().join('\n').toStdString();
}

TEST(AgentReplyComposer, SubmitWhileStreamingFinalisesStopsAndSends)
{
    ComposerFixture f;
    f.agent.draft = QStringLiteral("Fix");
    f.composer.appear();
    f.dictation.start(f.agent, {}, std::nullopt);
    f.dictation.handleUpdate(QStringLiteral("the tests"), QString(), f.agent);
    QSignalSpy sent(&f.composer, &AgentReplyComposer::sendRequested);
    // The argument says dictation is still streaming. The spoken words have to be in the draft
    // before the signal goes out, or the message would be sent as "Fix" alone.
    f.composer.submitOrAdvance(true);
    EXPECT_EQ(f.engine.stops, 1);
    EXPECT_EQ(f.agent.draft, "Fix the tests");
    EXPECT_EQ(sent.size(), 1);
}

TEST(AgentReplyComposer, TypingClearsOptionFocusAndOnlyTypingReanchors)
{
    ComposerFixture f;
    f.composer.appear();
    // An edit of blanks alone does not count as typing, so the option focus stays at 2; the first
    // real text sets it to -1.
    f.composer.userEdited(QStringLiteral("  "), 2);
    EXPECT_EQ(f.agent.optionFocus, 2);
    f.composer.userEdited(QStringLiteral("ok"), 2);
    EXPECT_EQ(f.agent.optionFocus, -1);
    EXPECT_EQ(f.agent.draft, "ok");

    f.dictation.start(f.agent, {}, 2);
    f.dictation.handleUpdate(QStringLiteral("then"), QString(), f.agent);
    // The dictation writes to the port's draft only; this call brings the composer's own text
    // level with it, which is what lets the echo below be recognised.
    f.composer.followExternalDraftChange();
    EXPECT_EQ(f.composer.editedMessage(), "ok then");
    // The field echoing the dictation's own write is no edit.
    f.composer.userEdited(QStringLiteral("ok then"), 7);
    EXPECT_EQ(f.engine.clears, 0);
    f.composer.userEdited(QStringLiteral("ok then!"), 8);
    EXPECT_EQ(f.engine.clears, 1);
    // Re-anchoring takes the text up to the cursor as it stands, without the joining space that
    // start() appends.
    EXPECT_EQ(f.dictation.prefixText(), "ok then!");
}

// start() cuts the draft at the cursor, and a non-empty front part gets a joining space, even
// after a line break. For "one two" at 3 the parts are "one " and " two", so "hello" gives "one
// hello two". A cursor inside the surrogate pair moves before it.
TEST(AgentInlineDictation, SplitAndSpaceRules)
{
    struct Case {
        const char* name;
        QString draft;
        std::optional<qsizetype> cursor;
        QString prefix;
        QString result;
    } cases[] = {
        {"empty draft", "", std::nullopt, "", "hello"},
        {"after a word", "one two", 3, "one ", "one hello two"},
        {"after a line break", "one\n", 4, "one\n ", "one\n hello"},
        {"no position", "one", std::nullopt, "one ", "one hello"},
        {"past the end", "one", 99, "one ", "one hello"},
        {"inside a pair", QStringLiteral("a\U0001F600"), 2, "a ", QStringLiteral("a hello\U0001F600")},
    };
    for (const Case& c : cases) {
        ComposerFixture f;
        f.agent.draft = c.draft;
        f.dictation.start(f.agent, {}, c.cursor);
        EXPECT_EQ(f.dictation.prefixText(), c.prefix) << c.name;
        EXPECT_TRUE(f.agent.inlineActive) << c.name;
        f.dictation.handleUpdate(QStringLiteral("hello"), QString(), f.agent);
        EXPECT_EQ(f.agent.draft, c.result) << c.name;
    }
}

// The two texts of an update are joined by a space and replace what the previous update wrote. Two
// empty ones leave "x " with its joining space; a second empty update changes nothing and must not
// announce a change.
TEST(AgentInlineDictation, EmptyUpdatesTakeTheTextOut)
{
    ComposerFixture f;
    f.agent.draft = QStringLiteral("x");
    f.dictation.start(f.agent, {}, std::nullopt);
    f.dictation.handleUpdate(QStringLiteral("said"), QStringLiteral("so"), f.agent);
    EXPECT_EQ(f.agent.draft, "x said so");
    f.dictation.handleUpdate(QString(), QString(), f.agent);
    EXPECT_EQ(f.agent.draft, "x ");
    const int before = f.agent.announcements;
    f.dictation.handleUpdate(QString(), QString(), f.agent);
    EXPECT_EQ(f.agent.announcements, before);
}

TEST(AgentInlineDictation, ReanchorBurstRestartsOnceAndNeverWhileTracking)
{
    ComposerFixture f;
    f.agent.draft = QStringLiteral("abc");
    f.dictation.start(f.agent, {}, std::nullopt);
    f.dictation.reanchor(f.agent.draft, 1, f.engine);
    f.scheduler.advance(0.1);
    f.dictation.reanchor(f.agent.draft, 2, f.engine);
    f.scheduler.advance(0.149);
    EXPECT_EQ(f.engine.restarts, 0);
    f.scheduler.advance(0.002);
    EXPECT_EQ(f.engine.restarts, 1);
    EXPECT_EQ(f.engine.clears, 2);
    f.scheduler.advance(1);
    EXPECT_EQ(f.engine.restarts, 1);

    // Cursor tracking alone neither activates inline dictation nor touches the draft, so
    // re-anchoring clears the engine but has nothing to restart.
    ComposerFixture tracking;
    tracking.agent.draft = QStringLiteral("abc");
    tracking.dictation.startCursorTracking(tracking.agent, 1);
    EXPECT_FALSE(tracking.agent.inlineActive);
    EXPECT_EQ(tracking.agent.draft, "abc");
    tracking.dictation.reanchor(tracking.agent.draft, 2, tracking.engine);
    tracking.scheduler.advance(1);
    EXPECT_EQ(tracking.engine.clears, 1);
    EXPECT_EQ(tracking.engine.restarts, 0);
}

TEST(AgentInlineDictation, FinalisingWithNothingRevealedKeepsTheDraft)
{
    ComposerFixture f;
    f.agent.draft = QStringLiteral("keep me");
    f.dictation.start(f.agent, {}, std::nullopt);
    // Taken after start(), so that the comparison concerns finalising alone and not what starting
    // does to the draft.
    const QString afterStart = f.agent.draft;
    f.dictation.finalize(f.agent);
    EXPECT_EQ(f.agent.draft, afterStart);
}

TEST(AgentInlineDictation, UpdateFromBeforeAReanchorIsNotWrittenAgain)
{
    ComposerFixture f;
    f.agent.draft = QStringLiteral("start end");
    f.dictation.start(f.agent, {}, 5);
    // Cut at 5, the draft is "start " and " end", with the spoken words between them.
    f.dictation.handleUpdate(QStringLiteral("hello there"), QString(), f.agent);
    EXPECT_EQ(f.agent.draft, "start hello there end");
    // The user moves to the end; an update the engine sent before it forgot
    // its text arrives afterwards.
    f.dictation.reanchor(f.agent.draft, f.agent.draft.size(), f.engine);
    // The late update repeats words already in the draft. It is dropped whole, including the new
    // word "again"; otherwise "hello there" would appear twice.
    f.dictation.handleUpdate(QStringLiteral("hello there"), QStringLiteral("again"), f.agent);
    EXPECT_EQ(f.agent.draft, "start hello there end");
    // Fresh speech after the re-anchoring goes in at the new place.
    f.dictation.handleUpdate(QStringLiteral("more"), QString(), f.agent);
    // "endmore" has no space because re-anchoring, unlike start(), adds none.
    EXPECT_EQ(f.agent.draft, "start hello there endmore");
}

} // namespace
} // namespace velm
